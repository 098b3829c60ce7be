// The script language: named sets and the operations on them, one
// statement a line.
//
//   line       = [ statement ] [ "#" comment ]
//   statement  = NAME "=" expression
//              | NAME NAME "=" "split" NAME KEY          keys below KEY, keys above it
//              | NAME NAME "=" "partition" NAME test     keys that pass, keys that fail
//              | "draw" NAME [ FILE ]
//   expression = "[" { KEY } "]"                         the keys inserted in order with add
//              | "node" shape                            the tree as written, balanced or not
//              | "add" NAME KEY { KEY }  |  "remove" NAME KEY { KEY }
//              | "union" NAME NAME  |  "inter" NAME NAME  |  "diff" NAME NAME
//              | NAME                                    the same set under another name
//   shape      = "." | KEY | "(" shape KEY shape ")"     "." is the empty tree
//   test       = "even" | "odd" | "below" KEY
//
// A NAME is a letter or "_" and then letters, digits and "_", and none of
// the words above; it is set before it is read. KEYs are integers, or any
// word (quoted where it holds blanks or punctuation) under --strings. The
// whole script is read, and every name, key and shape checked, before any
// statement runs, so that a script with an error writes nothing.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <joinery/tree.hpp>

#include "error.hpp"

namespace joinery::tool {

enum class operation { keys, shape, add, remove, union_, inter, diff, copy, split, partition, draw };

enum class test_kind { even, odd, below };

template <class Key>
struct statement {
  operation op = operation::keys;
  place at;                           // where the statement starts
  std::string text;                   // the statement as written, without its comment
  std::vector<std::string> results;   // the names it sets: two for split and partition
  std::vector<std::string> operands;  // the names it reads, in the order written
  std::vector<Key> keys;              // the list, the keys added or removed, the split key, the bound of below
  tree<Key> shape;                    // node: the tree as written
  test_kind test = test_kind::even;   // partition
  std::optional<std::string> file;    // draw: the file named, if any
  place file_at;
};

template <class Key>
struct script {
  std::string file;  // the name errors give
  std::vector<statement<Key>> statements;
};

// Reads and checks a whole script; raises the first error found.
template <class Key>
[[nodiscard]] script<Key> parse_script(std::string_view text, std::string file);

extern template script<std::int64_t> parse_script(std::string_view, std::string);
extern template script<std::string> parse_script(std::string_view, std::string);

// The name of an operation as the script writes it.
[[nodiscard]] std::string_view operation_name(operation op) noexcept;

}  // namespace joinery::tool
