#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "picture/svg.hpp"

namespace joinery::pictures::escape_test {
namespace {

using namespace std::string_view_literals;

// U+FFFD, which stands in for every byte that cannot be written as it is.
const std::string r = "\xEF\xBF\xBD";

struct escape_row {
  const char* name;
  // A view carries its own length, so the "\0"sv row really passes one nul byte; built from a
  // plain literal, it would be empty.
  std::string_view text;
  std::string expected;
};

TEST(Escaping, Rows) {
  // Ill-formed input costs one replacement per byte, so the overlong E0 9F BF gives three, while a
  // well-formed sequence that XML forbids, such as EF BF BE, gives one in all. Decoding resumes at
  // the next byte: in C3 C3 A9 only the first lead is replaced and the rest is kept as U+00E9.
  // Some literals are split because a hex escape takes in every hex digit after it, so the A
  // following \x82 would otherwise join the escape.
  const escape_row rows[] = {
      {"plain text", "monospace", "monospace"},
      {"empty", "", ""},
      {"less than", "<", "&lt;"},
      {"greater than", ">", "&gt;"},
      {"double quote", "\"", "&quot;"},
      {"ampersand", "&", "&amp;"},
      {"apostrophe", "'", "'"},
      {"negative key", "-3", "-3"},
      {"mixed markup", "a<b & \"c\" 'd'>", "a&lt;b &amp; &quot;c&quot; 'd'&gt;"},
      {"tab, line feed, carriage return", "\t\n\r", "\t\n\r"},
      {"nul", "\0"sv, r},
      {"other controls", "\x01x\x1F", r + "x" + r},
      {"delete is copied", "\x7F", "\x7F"},
      // Well-formed UTF-8, at the edges of each length.
      {"U+0080", "\xC2\x80", "\xC2\x80"},
      {"U+00E9", "\xC3\xA9", "\xC3\xA9"},
      {"U+07FF", "\xDF\xBF", "\xDF\xBF"},
      {"U+0800", "\xE0\xA0\x80", "\xE0\xA0\x80"},
      {"U+20AC", "\xE2\x82\xAC", "\xE2\x82\xAC"},
      {"U+D7FF", "\xED\x9F\xBF", "\xED\x9F\xBF"},
      {"U+E000", "\xEE\x80\x80", "\xEE\x80\x80"},
      {"U+FFFD", "\xEF\xBF\xBD", "\xEF\xBF\xBD"},
      // Well-formed, but not characters of XML: one replacement each.
      {"U+FFFE", "\xEF\xBF\xBE", r},
      {"U+FFFF",
       "a\xEF\xBF\xBF"
       "b",
       "a" + r + "b"},
      {"U+10000", "\xF0\x90\x80\x80", "\xF0\x90\x80\x80"},
      {"U+1F600", "\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
      {"U+10FFFF", "\xF4\x8F\xBF\xBF", "\xF4\x8F\xBF\xBF"},
      // Overlong forms.
      {"overlong nul", "\xC0\x80", r + r},
      {"overlong C1", "\xC1\xBF", r + r},
      {"overlong three bytes", "\xE0\x9F\xBF", r + r + r},
      {"overlong four bytes", "\xF0\x8F\xBF\xBF", r + r + r + r},
      // Surrogates and code points past U+10FFFF.
      {"high surrogate", "\xED\xA0\x80", r + r + r},
      {"low surrogate", "\xED\xBF\xBF", r + r + r},
      {"U+110000", "\xF4\x90\x80\x80", r + r + r + r},
      {"lead F5", "\xF5\x80\x80\x80", r + r + r + r},
      {"byte FE", "\xFE", r},
      {"byte FF", "\xFF", r},
      // Stray and truncated sequences.
      {"lone continuation", "\x80", r},
      {"continuation after a full sequence", "\xC3\xA9\xA9", "\xC3\xA9" + r},
      {"two-byte lead at the end", "a\xC3", "a" + r},
      {"three-byte sequence cut at the end", "\xE2\x82", r + r},
      {"three-byte sequence cut by ASCII",
       "\xE2\x82"
       "A",
       r + r + "A"},
      {"four-byte sequence cut at the end", "\xF0\x9F\x98", r + r + r},
      {"lead followed by a lead", "\xC3\xC3\xA9", r + "\xC3\xA9"},
      {"mixed",
       "a\xC3\xA9<\x80"
       "b",
       "a\xC3\xA9&lt;" + r + "b"},
  };
  // The row name goes into the message because the texts themselves may hold unprintable bytes.
  for (const escape_row& row : rows) EXPECT_EQ(xml_escaped(row.text), row.expected) << row.name;
}

}  // namespace
}  // namespace joinery::pictures::escape_test
