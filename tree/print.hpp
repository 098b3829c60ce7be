// A tree as text, its keys in ascending order between braces: {1, 2, 3},
// and {} for the empty tree; a map likewise with its entries, {1: a, 2: b}.
// By operator<< for keys (and values) that have one, and for trees by
// std::format where the standard library has it, for keys it formats.
#pragma once

#include <ostream>
#include <version>

#if defined(__cpp_lib_format)
#include <format>
#endif

#include "map.hpp"
#include "set.hpp"

namespace joinery {

template <class CharT, class Traits, class Key, class Compare, class Storage>
requires requires(std::basic_ostream<CharT, Traits>& out, const Key& key) { out << key; }
std::basic_ostream<CharT, Traits>& operator<<(std::basic_ostream<CharT, Traits>& out,
                                              const tree<Key, Compare, Storage>& t) {
  out << '{';
  bool first = true;
  for (const Key& key : t) {
    if (!first) out << ", ";
    first = false;
    out << key;
  }
  return out << '}';
}

template <class CharT, class Traits, class Key, class Value, class Compare, class Storage>
requires requires(std::basic_ostream<CharT, Traits>& out, const Key& key, const Value& value) {
  out << key;
  out << value;
}
std::basic_ostream<CharT, Traits>& operator<<(std::basic_ostream<CharT, Traits>& out,
                                              const map<Key, Value, Compare, Storage>& m) {
  out << '{';
  bool first = true;
  for (const auto& [key, value] : m) {
    if (!first) out << ", ";
    first = false;
    out << key << ": " << value;
  }
  return out << '}';
}

}  // namespace joinery

#if defined(__cpp_lib_format)
template <class Key, class Compare, class Storage, class CharT>
requires std::formattable<Key, CharT>
struct std::formatter<joinery::tree<Key, Compare, Storage>, CharT> {
  // Only the plain form, "{}".
  constexpr auto parse(std::basic_format_parse_context<CharT>& context) {
    auto at = context.begin();
    if (at != context.end() && *at != '}') throw std::format_error("a joinery tree takes no format specification");
    return at;
  }
  template <class Context>
  auto format(const joinery::tree<Key, Compare, Storage>& t, Context& context) const {
    auto out = context.out();
    *out++ = CharT('{');
    bool first = true;
    for (const Key& key : t) {
      if (!first) {
        *out++ = CharT(',');
        *out++ = CharT(' ');
      }
      first = false;
      out = std::format_to(out, "{}", key);
    }
    *out++ = CharT('}');
    return out;
  }
};
#endif
