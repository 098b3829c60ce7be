// One run of a script for the playground. The tool's parser reads the
// script and the tool's interpreter runs it; every step is kept (the sets
// each statement made, the version each came from and, with the trace,
// every join of its operations), and its pictures are drawn when the page
// asks for them, by the library's drawing in its default style: the very
// bytes that joinery-draw writes for the same script.
//
// A script runs under one balancing scheme, as joinery-draw --balance runs
// it, or under all four side by side, as joinery-draw --compare shows it.
// Steps are the statements, in order. Under one scheme, a statement that
// sets names has one picture per name it sets, the new set beside the set
// it changed with the records they share marked (or the new set alone, when
// it changed none), and `draw NAME [FILE]` has the one picture of its set;
// compared, each of those sets has four pictures, its version under each
// scheme alone, in the order AVL, weight-balanced, red-black, treap.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace joinery::web {

// What the page asks to run.
struct request {
  std::string text;             // a script, or the keys of one set
  bool keys_only = false;       // `text` is whitespace-separated keys, inserted in order into the set "set"
  bool strings = false;         // the keys are strings, as with --strings
  bool trace = true;            // keep every join of add, remove, union, inter, diff and split (under one scheme)
  std::string balance = "avl";  // the scheme, as --balance names it
  bool compare = false;         // every set under every scheme, as --compare shows them; no trace
};

// The name that errors give the page's text: "script:2:13: unknown name 'c'".
inline constexpr const char* script_name = "script";
inline constexpr const char* keys_name = "keys";

// How a picture is drawn: folded so many rows down (0: not folded), with
// the marks of the records in `opened` opened, and with what --annotate
// takes written beside the discs (empty: nothing).
struct fold {
  std::size_t depth = 0;
  std::vector<std::uintptr_t> opened;
  std::string annotate;
};

class run {
 public:
  virtual ~run() = default;

  // The steps as JSON: each statement's line and text, its pictures (the
  // set's name, its scheme, a caption, the file a draw names, the number of
  // nodes and of versions) and its traced operations (what each was, how
  // many joins it made).
  [[nodiscard]] virtual std::string outline() const = 0;

  // The SVG document of a step's picture, drawn as `f` says: every node
  // drawn when its depth is 0, else the folded picture that
  // `joinery-draw --depth N` draws, with the marks of the records in
  // `f.opened` (record identities, as the layout gives them) opened; and
  // what `joinery-draw --annotate` writes beside the discs.
  [[nodiscard]] virtual std::string picture(std::size_t step, std::size_t index, const fold& f) const = 0;

  // Where that picture puts each node, as JSON: the view box in layout
  // units, and for each node, version by version and each in pre-order,
  // its record (an identity that stays the same while the run lasts, so
  // that a record two pictures hold can be followed from one to the
  // other), its version, its place, its height and size, whether another
  // version shares it, its label, for a mark the size it folds (else 0),
  // the colour of its disc (0 the fill, 1 red, 2 black) and what is
  // written beside it.
  [[nodiscard]] virtual std::string layout(std::size_t step, std::size_t index, const fold& f) const = 0;

  // One join of a traced operation: its key and the summaries of its left
  // tree, right tree and result, as JSON; and the picture of one of the
  // three (part 0, 1 or 2), folded and annotated as `f` says (no mark
  // opened), an empty string for an empty tree.
  [[nodiscard]] virtual std::string join(std::size_t step, std::size_t trace, std::size_t index) const = 0;
  [[nodiscard]] virtual std::string join_picture(std::size_t step, std::size_t trace, std::size_t index, int part,
                                                 const fold& f) const = 0;
};

// Reads and runs the request. A fault of the script raises the tool's
// error, "script:LINE:COLUMN: message", before anything runs, and a scheme
// or an annotation that joinery-draw would refuse, its error at
// "<command line>"; an index out of range, std::out_of_range.
[[nodiscard]] std::unique_ptr<run> start(const request& r);

}  // namespace joinery::web
