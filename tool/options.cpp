/*
 * Turns the argument vector into an options struct, and supplies the help and version texts. The
 * words are first given columns, then walked once: each is kept as a key or applied as an option,
 * which may consume the next word as its value. Combinations are checked only after the last word,
 * so the order of options does not matter to them. Whatever is wrong is thrown at the place of the
 * word concerned. Keys stay plain text here, since --strings may come after them.
 */
#include "options.hpp"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <string_view>

#include <joinery/version.hpp>

namespace joinery::tool {

namespace {

origin on_command_line(place at) { return {command_line_name, at}; }

bool hex_digit(char c) noexcept { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// The byte must already have passed hex_digit: whatever is neither a digit nor a lower-case letter
// is taken for "A" to "F".
int hex_value(char c) noexcept {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return c - 'A' + 10;
}

// A number of millimetres or layout units: finite, and above zero (or, for
// a stroke, zero too). strtod in the "C" locale that the tool never
// leaves, so the point is always ".".
double read_size(const argument& value, const std::string& flag, bool zero_allowed) {
  const std::string& text = value.text;
  char* end = nullptr;
  // strtod sets errno on a range error but does not clear it on success, so an old ERANGE would
  // refuse a good number.
  errno = 0;
  // strtod would also take leading blanks, a sign, and hexadecimal.
  const bool plain = !text.empty() && ((text[0] >= '0' && text[0] <= '9') || text[0] == '.') &&
                     text.find_first_of("xX") == std::string::npos;
  const double number = plain ? std::strtod(text.c_str(), &end) : 0.0;
  // The end must be the end of the text: "3mm" stops at the "m", and "." converts nothing. When
  // `plain` is false strtod was not called and `end` is still null.
  const bool whole = plain && end == text.c_str() + text.size();
  // "1e400" is a well-formed number but overflows, which ERANGE and the isfinite test catch.
  if (!whole || errno == ERANGE || !std::isfinite(number) || number < 0 || (number == 0 && !zero_allowed)) {
    throw on_command_line(value.at).error(flag + " takes a number " + (zero_allowed ? "of 0 or more" : "above 0") +
                                          ", not " + shown(text));
  }
  return number;
}

colour read_colour(const argument& value, const std::string& flag) {
  const std::string& text = value.text;
  bool good = (text.size() == 7 || text.size() == 4) && text.front() == '#';
  // Begins at 1 to step over the "#"; a wrong length has already made `good` false, and the loop
  // then does not run.
  for (std::size_t i = 1; good && i < text.size(); ++i) good = hex_digit(text[i]);
  if (!good) throw on_command_line(value.at).error(flag + " takes a colour as #RRGGBB or #RGB, not " + shown(text));
  const auto component = [&](std::size_t i) {
    // One digit stands for itself doubled, and 17 is 16 + 1: in "#F80" the F gives 15 * 17 = 255
    // and the 8 gives 136, which is 0x88.
    if (text.size() == 4) return static_cast<std::uint8_t>(hex_value(text[1 + i]) * 17);
    // Component i has its digits at 1 + 2i and 2 + 2i: in "#1A2B3C" component 1 is "2B", 2 * 16 +
    // 11 = 43.
    return static_cast<std::uint8_t>(hex_value(text[1 + 2 * i]) * 16 + hex_value(text[2 + 2 * i]));
  };
  return {component(0), component(1), component(2)};
}

// Good for one read(): `at_` moves forward through the words and is not set back.
class reader {
 public:
  // Columns count bytes from 1, with one for the space between words: "-o a.svg 5" has its words
  // at 1, 4 and 10.
  reader(int argc, const char* const* argv) {
    long column = 1;
    for (int i = 1; i < argc; ++i) {
      words_.push_back({argv[i], {1, column}});
      column += static_cast<long>(words_.back().text.size()) + 1;
    }
  }

  options read() {
    options o;
    bool only_keys = false;
    while (at_ < words_.size()) {
      const argument word = words_[at_++];
      const std::string& w = word.text;
      // "-5" and "-" are keys as they stand. A string key such as "-x" has to follow "--", after
      // which every word is a key, a second "--" included.
      if (only_keys || !option_like(w)) {
        o.keys.push_back(word);
        continue;
      }
      if (w == "--") {
        only_keys = true;
        continue;
      }
      // --name=value is --name value.
      std::string flag = w;
      std::optional<argument> attached;
      // Only long options are split, and at the first "=": "--output=a=b" has the value "a=b",
      // while "-o=x" stays whole and is refused as unknown.
      if (const std::size_t equals = w.find('='); w.rfind("--", 0) == 0 && equals != std::string::npos) {
        flag = w.substr(0, equals);
        // The value's own column: for "--fill=#FFF" at column 10 the "=" is at index 6, so the
        // value stands at 10 + 6 + 1 = 17.
        attached = argument{w.substr(equals + 1), {1, word.at.column + static_cast<long>(equals) + 1}};
      }
      apply(o, flag, word, attached);
    }
    check(o);
    return o;
  }

 private:
  // A word that starts with "-" and is no number, nor "-" alone.
  static bool option_like(const std::string& w) { return w.size() > 1 && w[0] == '-' && !(w[1] >= '0' && w[1] <= '9'); }

  // An attached value wins; otherwise the next word is consumed, so that read() does not meet it
  // again as a key. It is taken whatever it looks like, which is what lets "-o -" name standard
  // output. `what` completes the message when the words have run out.
  argument value_of(const std::string& flag, const argument& word, std::optional<argument>& attached,
                    const char* what) {
    if (attached) return *attached;
    if (at_ == words_.size()) throw on_command_line(word.at).error(flag + " needs " + what);
    return words_[at_++];
  }

  // For the options that name files. The value is fetched before this runs, so a second "-o" at
  // the very end is reported as lacking its FILE and not as given twice. Drawing options do not
  // pass through here: the last one given counts.
  void once(std::optional<argument>& slot, const std::string& flag, const argument& word, argument value) {
    if (slot) throw on_command_line(word.at).error(flag + " is given twice");
    slot = std::move(value);
  }

  void apply(options& o, const std::string& flag, const argument& word, std::optional<argument>& attached) {
    // Refuses "--trace=yes" and the like, at the value's place.
    const auto takes_nothing = [&] {
      if (attached) throw on_command_line(attached->at).error(flag + " takes no value");
    };
    // Called after the value was read, and keeps only the first drawing option met.
    const auto styled = [&] {
      if (!o.style.first_given) o.style.first_given = {flag, word.at};
    };
    if (flag == "-o" || flag == "--output") {
      once(o.output, flag, word, value_of(flag, word, attached, "a FILE"));
    } else if (flag == "-f" || flag == "--script") {
      once(o.script, flag, word, value_of(flag, word, attached, "a SCRIPT"));
    } else if (flag == "--html") {
      once(o.html, flag, word, value_of(flag, word, attached, "a FILE"));
    } else if (flag == "--strings") {
      takes_nothing();
      o.strings = true;
    } else if (flag == "--trace") {
      takes_nothing();
      o.trace = true;
      // Remembered because a missing --html can be told only at the end, in check().
      trace_at_ = word.at;
    } else if (flag == "-h" || flag == "--help") {
      takes_nothing();
      // The place of --help wins over that of --version in either order: --version does not touch
      // it once help is set, and the first --help overwrites what --version left. Repeats change
      // nothing.
      if (!o.help) o.asked_at = word.at;
      o.help = true;
    } else if (flag == "-V" || flag == "--version") {
      takes_nothing();
      if (!o.help && !o.version) o.asked_at = word.at;
      o.version = true;
    } else if (flag == "--scale") {
      o.style.millimetres_per_unit = read_size(value_of(flag, word, attached, "a number of millimetres"), flag, false);
      styled();
    } else if (flag == "--radius") {
      o.style.radius = read_size(value_of(flag, word, attached, "a number"), flag, false);
      styled();
    } else if (flag == "--font-size") {
      o.style.font_size = read_size(value_of(flag, word, attached, "a number"), flag, false);
      styled();
    } else if (flag == "--stroke-width") {
      // The one size that may be 0.
      o.style.stroke_width = read_size(value_of(flag, word, attached, "a number"), flag, true);
      styled();
    } else if (flag == "--fit") {
      o.style.fit_width_mm = read_size(value_of(flag, word, attached, "a WIDTH in millimetres"), flag, false);
      styled();
    } else if (flag == "--spread-labels") {
      takes_nothing();
      o.style.spacing_fits_labels = true;
      styled();
    } else if (flag == "--fill" || flag == "--ink" || flag == "--background" || flag == "--shared-fill") {
      // One branch serves four options: the conditional below yields the chosen field itself, so
      // it can be assigned to. Its last case rests on the test above, and a fifth colour has to be
      // added in both.
      const colour c = read_colour(value_of(flag, word, attached, "a COLOUR"), flag);
      (flag == "--fill"         ? o.style.fill
       : flag == "--ink"        ? o.style.ink
       : flag == "--background" ? o.style.background
                                : o.style.shared_fill) = c;
      styled();
    } else {
      throw on_command_line(word.at).error("unknown option " + shown(flag) + " (see --help)");
    }
  }

  void check(const options& o) const {
    // With --help or --version the combinations no longer matter, so "--help --trace" is accepted.
    // An unknown option or a bad value is still refused, since apply() raises it while reading.
    if (o.help || o.version) return;
    if (o.script && !o.keys.empty()) {
      throw on_command_line(o.keys.front().at).error("keys cannot be given with -f: the script makes the sets");
    }
    if (o.trace && !o.html) throw on_command_line(trace_at_).error("--trace draws onto the page: it needs --html");
    if (o.output && o.html && o.output->text == "-" && o.html->text == "-") {
      throw on_command_line(o.html->at).error("the page and the picture cannot both go to standard output");
    }
    // Pointers spare copying the arguments. An empty name comes from "--output=" or from an empty
    // word in quotes.
    for (const std::optional<argument>* file : {&o.output, &o.script, &o.html}) {
      if (*file && (*file)->text.empty()) throw on_command_line((*file)->at).error("expected a file name, found ''");
    }
  }

  // The words after the program's name, with their places.
  std::vector<argument> words_;
  // Index of the next unread word, moved on by both read() and value_of().
  std::size_t at_ = 0;
  place trace_at_;
};

}  // namespace

options parse_options(int argc, const char* const* argv) { return reader(argc, argv).read(); }

std::string version_text() { return std::string("joinery-draw ") + version_string + "\n"; }

// The raw string needs its own delimiter, because the grammar holds a ")" followed by a quote,
// which would end a plain one. The defaults are written out by hand, so a change of option,
// default or grammar has to be repeated here.
std::string help_text() {
  return R"help(Usage: joinery-draw [OPTION]... [KEY]...
       joinery-draw [OPTION]... -f SCRIPT
Draws persistent AVL sets as SVG pictures: the set of the KEYs inserted in
that order with add (whitespace-separated on standard input when no KEY is
given), or the sets a SCRIPT makes.

  -o, --output FILE    write the picture into FILE ("-": standard output,
                       where it goes by default unless --html is given)
  -f, --script SCRIPT  run SCRIPT ("-": standard input)
      --strings        keys are strings, ordered byte by byte (by default
                       they are 64-bit integers)
      --html FILE      write one HTML page with a captioned picture of
                       every statement ("-": standard output)
      --trace          on the page, draw every join that each union, inter,
                       diff, add, remove and split makes, those of its
                       splits included
  -h, --help           show this text
  -V, --version        show the version

Drawing options (the default is the library's drawing; sizes are in layout
units, where rows are 15 apart, unless said otherwise):
      --scale MM             millimetres per layout unit (3)
      --radius R             radius of a node's disc (3.75)
      --font-size S          size of the labels (3.75)
      --stroke-width W       width of rings and edges (0.46875)
      --fill COLOUR          discs (#E6E6E6); COLOUR is #RRGGBB or #RGB
      --ink COLOUR           rings, edges and labels (#000000)
      --background COLOUR    the ground (#FFFFFF)
      --shared-fill COLOUR   records that two versions share
      --spread-labels        space nodes so that no two labels overlap
      --fit WIDTH            make the document WIDTH millimetres wide

A script has one statement a line; "#" starts a comment:

  line       = [ statement ] [ "#" comment ]
  statement  = NAME "=" expression
             | NAME NAME "=" "split" NAME KEY         keys below KEY, keys above it
             | NAME NAME "=" "partition" NAME test    keys that pass, keys that fail
             | "draw" NAME [ FILE ]
  expression = "[" { KEY } "]"                        the keys inserted in order with add
             | "node" shape                           the tree as written, balanced or not
             | "add" NAME KEY { KEY }  |  "remove" NAME KEY { KEY }
             | "union" NAME NAME  |  "inter" NAME NAME  |  "diff" NAME NAME
             | NAME                                   the same set under another name
  shape      = "." | KEY | "(" shape KEY shape ")"    "." is the empty tree
  test       = "even" | "odd" | "below" KEY

A NAME is a letter or "_" and then letters, digits and "_", and none of
the words above; it must be set before it is read. A KEY is an integer, or
under --strings any word, between double quotes where it holds blanks or
any of ( ) [ ] = # " (with \" and \\ inside); at most 100 bytes. The keys
of a shape increase from left to right, e.g. node ((1 2 3) 4 (. 5 6)).
"draw NAME FILE" writes FILE; without FILE the picture goes where -o says
(standard output by default, or only onto the page with --html). Files
are written whole or not at all: under a temporary name, then renamed.

Errors are one line, FILE:LINE:COLUMN: message, where FILE is the script,
<command line> or <stdin>; the exit status is then 2, else 0.
)help";
}

}  // namespace joinery::tool
