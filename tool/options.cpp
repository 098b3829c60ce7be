#include "options.hpp"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string_view>
#include <system_error>
#include <utility>

#include <joinery/draw.hpp>
#include <joinery/picture.hpp>
#include <joinery/version.hpp>

#include "outputs.hpp"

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

// The number a word writes in decimal, with an optional "+" and an
// exponent, or none. strtod in the "C" locale that the tool never leaves,
// so the point is always ".".
std::optional<double> plain_number(const std::string& text) {
  // strtod would also take leading blanks, a minus sign (refused by the
  // rules below as it is), hexadecimal, and "inf" or "nan".
  const std::size_t digits_from = !text.empty() && (text[0] == '+' || text[0] == '-') ? 1 : 0;
  const bool plain = digits_from < text.size() &&
                     ((text[digits_from] >= '0' && text[digits_from] <= '9') || text[digits_from] == '.') &&
                     text.find_first_of("xX") == std::string::npos;
  if (!plain) return std::nullopt;
  char* end = nullptr;
  errno = 0;
  const double number = std::strtod(text.c_str(), &end);
  if (end != text.c_str() + text.size() || errno == ERANGE) return std::nullopt;
  return number;
}

// Sets the member of the style by the library's own rule for it, refusing
// the value at its place with the option's name and the rule; a word that
// writes no number is tried as a NaN, which every rule refuses.
template <class Value>
void set_checked(drawing::style& s, Value drawing::style::*member, Value value, const argument& given,
                 std::string_view flag) {
  drawing::style tried = s;
  tried.*member = std::move(value);
  try {
    drawing::check_style(tried);
  } catch (const drawing::style_error& refused) {
    throw on_command_line(given.at).error(std::string(flag) + " takes " + refused.rule() + ", not " +
                                          shown(given.text));
  }
  s = tried;
}

double number_or_nan(const std::string& text) {
  return plain_number(text).value_or(std::numeric_limits<double>::quiet_NaN());
}

template <double drawing::style::*Member>
void set_number(drawing::style& s, const argument& given, std::string_view flag) {
  set_checked(s, Member, number_or_nan(given.text), given, flag);
}

void set_fit_width(drawing::style& s, const argument& given, std::string_view flag) {
  set_checked(s, &drawing::style::fit_width_mm, std::optional<double>(number_or_nan(given.text)), given, flag);
}

// A colour as written, "#RRGGBB" or "#RGB": sRGB bytes, kept as the colour
// the writer writes as those bytes.
template <pictures::color drawing::style::*Member>
void set_colour(drawing::style& s, const argument& given, std::string_view flag) {
  const std::string& text = given.text;
  bool good = (text.size() == 7 || text.size() == 4) && text.front() == '#';
  for (std::size_t i = 1; good && i < text.size(); ++i) good = hex_digit(text[i]);
  if (!good) {
    throw on_command_line(given.at).error(std::string(flag) + " takes a colour as #RRGGBB or #RGB, not " + shown(text));
  }
  const auto level = [&](std::size_t i) {
    const int byte =
        text.size() == 4 ? hex_value(text[1 + i]) * 17 : hex_value(text[1 + 2 * i]) * 16 + hex_value(text[2 + 2 * i]);
    return byte / 255.0;
  };
  s.*Member = pictures::srgb(level(0), level(1), level(2));
}

void set_spread(drawing::style& s, const argument&, std::string_view) { s.spacing_fits_labels = true; }

// A word that writes no whole number is tried as 0, which the rule refuses.
void set_fold_depth(drawing::style& s, const argument& given, std::string_view flag) {
  std::size_t rows = 0;
  const char* const end = given.text.data() + given.text.size();
  const auto [stop, fault] = std::from_chars(given.text.data(), end, rows);
  if (fault != std::errc{} || stop != end) rows = 0;
  set_checked(s, &drawing::style::fold_depth, std::optional<std::size_t>(rows), given, flag);
}

void set_plain_discs(drawing::style& s, const argument&, std::string_view) { s.colour_discs = false; }

template <double drawing::style::*Member>
std::string number_default(const drawing::style& s) {
  return pictures::g_text(s.*Member);
}

template <pictures::color drawing::style::*Member>
std::string colour_default(const drawing::style& s) {
  return std::string(pictures::hex_text(s.*Member).view());
}

// The drawing options, each setting the member of the style it names: the
// one list that reading and --help both go by.
struct style_option {
  std::string_view flag;
  std::string_view value;  // the value's name in --help; empty for an option that takes none
  std::string_view needs;  // what a missing value is called
  std::string_view member;
  std::string_view does;
  void (*set)(drawing::style&, const argument&, std::string_view flag);
  std::string (*default_of)(const drawing::style&);  // null: no default to show
};

constexpr style_option style_options[] = {
    {"--scale", "MM", "a number of millimetres", "millimetres_per_unit", "millimetres per layout unit",
     set_number<&drawing::style::millimetres_per_unit>, number_default<&drawing::style::millimetres_per_unit>},
    {"--radius", "R", "a number", "radius", "of a node's disc", set_number<&drawing::style::radius>,
     number_default<&drawing::style::radius>},
    {"--font-size", "S", "a number", "font_size", "of the labels", set_number<&drawing::style::font_size>,
     number_default<&drawing::style::font_size>},
    {"--stroke-width", "W", "a number", "stroke_width", "of rings and edges", set_number<&drawing::style::stroke_width>,
     number_default<&drawing::style::stroke_width>},
    {"--fill", "COLOUR", "a COLOUR", "fill", "of the discs", set_colour<&drawing::style::fill>,
     colour_default<&drawing::style::fill>},
    {"--ink", "COLOUR", "a COLOUR", "ink", "of rings, edges and labels", set_colour<&drawing::style::ink>,
     colour_default<&drawing::style::ink>},
    {"--background", "COLOUR", "a COLOUR", "background", "of the ground", set_colour<&drawing::style::background>,
     colour_default<&drawing::style::background>},
    {"--shared-fill", "COLOUR", "a COLOUR", "shared_fill", "of records versions share",
     set_colour<&drawing::style::shared_fill>, colour_default<&drawing::style::shared_fill>},
    {"--red-fill", "COLOUR", "a COLOUR", "red_fill", "of red-black trees' red discs",
     set_colour<&drawing::style::red_fill>, colour_default<&drawing::style::red_fill>},
    {"--black-fill", "COLOUR", "a COLOUR", "black_fill", "of their black discs",
     set_colour<&drawing::style::black_fill>, colour_default<&drawing::style::black_fill>},
    {"--plain-discs", "", "", "colour_discs", "off, red-black records drawn without their colours", set_plain_discs,
     nullptr},
    {"--annotation-size", "S", "a number", "annotation_size", "of what --annotate writes",
     set_number<&drawing::style::annotation_size>, number_default<&drawing::style::annotation_size>},
    {"--spread-labels", "", "", "spacing_fits_labels", "no two labels overlap", set_spread, nullptr},
    {"--fit", "WIDTH", "a WIDTH in millimetres", "fit_width_mm", "the document's width, in millimetres", set_fit_width,
     nullptr},
    {"--depth", "N", "a number of rows", "fold_depth", "rows drawn, the rest folded into marks", set_fold_depth,
     nullptr},
};

// What --annotate takes, and what each writes beside the discs; "scheme"
// stands for what each scheme keeps.
struct annotation_word {
  std::string_view word;
  drawing::annotation annotate;
};

constexpr annotation_word annotation_words[] = {
    {"none", drawing::annotation::none},         {"height", drawing::annotation::height},
    {"size", drawing::annotation::size},         {"weight", drawing::annotation::weight},
    {"priority", drawing::annotation::priority}, {"black-height", drawing::annotation::black_height},
};
constexpr std::string_view kept_word = "scheme";

const style_option* style_option_named(const std::string& flag) {
  for (const style_option& o : style_options) {
    if (o.flag == flag) return &o;
  }
  return nullptr;
}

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

  argument value_of(const std::string& flag, const argument& word, std::optional<argument>& attached,
                    std::string_view what) {
    if (attached) return *attached;
    if (at_ == words_.size()) throw on_command_line(word.at).error(flag + " needs " + std::string(what));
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
    const auto takes_nothing = [&] {
      if (attached) throw on_command_line(attached->at).error(flag + " takes no value");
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
      trace_at_ = word.at;
    } else if (flag == "--balance") {
      if (balance_at_) throw on_command_line(word.at).error(flag + " is given twice");
      const argument named = value_of(flag, word, attached, "a scheme");
      const std::optional<balance> b = balance_named(named.text);
      if (!b) {
        throw on_command_line(named.at).error(flag + " takes avl, weight, red-black or treap, not " +
                                              shown(named.text));
      }
      o.scheme = *b;
      balance_at_ = word.at;
    } else if (flag == "--compare") {
      takes_nothing();
      o.compare = true;
      compare_at_ = word.at;
    } else if (flag == "--annotate") {
      const argument what = value_of(flag, word, attached, "what to write beside the discs");
      annotate(o, what, flag);
    } else if (flag == "-h" || flag == "--help") {
      takes_nothing();
      if (!o.help) o.asked_at = word.at;
      o.help = true;
    } else if (flag == "-V" || flag == "--version") {
      takes_nothing();
      if (!o.help && !o.version) o.asked_at = word.at;
      o.version = true;
    } else if (const style_option* drawing_option = style_option_named(flag)) {
      if (drawing_option->value.empty()) {
        takes_nothing();
        drawing_option->set(o.style, word, flag);
      } else {
        drawing_option->set(o.style, value_of(flag, word, attached, drawing_option->needs), flag);
      }
    } else {
      throw on_command_line(word.at).error("unknown option " + shown(flag) + " (see --help)");
    }
  }

  static void annotate(options& o, const argument& what, const std::string& flag) {
    o.annotate_kept = what.text == kept_word;
    if (o.annotate_kept) {
      o.style.annotate = drawing::annotation::none;
      return;
    }
    for (const annotation_word& a : annotation_words) {
      if (a.word == what.text) {
        o.style.annotate = a.annotate;
        return;
      }
    }
    std::string words;
    for (const annotation_word& a : annotation_words) words += std::string(a.word) + ", ";
    throw on_command_line(what.at).error(flag + " takes " + words + "or " + std::string(kept_word) + ", not " +
                                         shown(what.text));
  }

  void check(const options& o) const {
    if (o.help || o.version) return;
    if (o.compare && !o.html)
      throw on_command_line(compare_at_).error("--compare draws onto the page: it needs --html");
    if (o.compare && o.trace) {
      throw on_command_line(compare_at_)
          .error("--compare cannot be given with --trace, which follows one scheme's joins");
    }
    if (o.script && !o.keys.empty()) {
      throw on_command_line(o.keys.front().at).error("keys cannot be given with -f: the script makes the sets");
    }
    if (o.trace && !o.html) throw on_command_line(trace_at_).error("--trace draws onto the page: it needs --html");
    if (o.output && o.html && target::same_file_key(o.output->text) == target::same_file_key(o.html->text)) {
      const target both{o.html->text, on_command_line(o.html->at)};
      throw both.asked_at.error("the page and the picture cannot both go to " + both.shown_name());
    }
    for (const std::optional<argument>* file : {&o.output, &o.script, &o.html}) {
      if (*file && (*file)->text.empty()) throw on_command_line((*file)->at).error("expected a file name, found ''");
    }
  }

  std::vector<argument> words_;
  std::size_t at_ = 0;
  place trace_at_;
  place compare_at_;
  std::optional<place> balance_at_;
};

}  // namespace

drawing::style tool_style() {
  drawing::style s;
  s.label_width = drawing::label_measure::display_columns;
  return s;
}

options parse_options(int argc, const char* const* argv) { return reader(argc, argv).read(); }

drawing::style style_under(const options& o, balance b) {
  drawing::style s = o.style;
  if (o.annotate_kept) s.annotate = kept_by(b);
  return s;
}

std::string version_text() { return std::string("joinery-draw ") + version_string + "\n"; }

std::string help_text() {
  std::string text = R"help(Usage: joinery-draw [OPTION]... [KEY]...
       joinery-draw [OPTION]... -f SCRIPT
Draws persistent sets as SVG pictures: the set of the KEYs inserted in
that order with add (whitespace-separated on standard input when no KEY is
given), or the sets a SCRIPT makes, as AVL trees or under another
balancing scheme.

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
      --balance NAME   run under the balancing scheme NAME: avl (the
                       default), weight (weight-balanced), red-black or
                       treap
      --compare        on the page, draw every set under every scheme side
                       by side, with its height (the pictures that draw
                       writes are drawn under --balance)
      --annotate WHAT  write beside every disc the height, size or weight
                       of its subtree, the priority or black-height that
                       its record keeps, or, with scheme, what each scheme
                       keeps (AVL heights, weights, black heights and
                       priorities); none, the default, writes nothing
  -h, --help           show this text
  -V, --version        show the version

)help";
  text +=
      "Drawing options, each setting the member of the library's drawing::style\n"
      "that it names, whose default is in brackets (sizes are in layout units,\n"
      "where rows are 15 apart):\n";
  const drawing::style defaults = tool_style();
  for (const style_option& o : style_options) {
    std::string line = "      " + std::string(o.flag) + (o.value.empty() ? "" : " " + std::string(o.value));
    line.resize(std::max<std::size_t>(line.size() + 1, 29), ' ');
    line += std::string(o.member);
    if (o.default_of != nullptr) line += " (" + o.default_of(defaults) + ")";
    line += ": " + std::string(o.does);
    text += line + "\n";
  }
  text += R"help(A COLOUR is #RRGGBB or #RGB. Labels are centred by the columns that their
characters take on display, two for a wide one (label_width is
display_columns), which for ASCII keys is their bytes.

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
  return text;
}

}  // namespace joinery::tool
