/// \file
/// A tree as text, its keys in ascending order between braces: `{1, 2, 3}`,
/// and `{}` for the empty tree; a map likewise with its entries,
/// `{1: a, 2: b}`. By `operator<<` for keys (and values) that have one, and
/// for trees by `std::format` where the standard library has it, for keys
/// it formats. O(n). Keys are written unquoted, as their own `<<` (or
/// `{}`) writes them, so keys whose text holds ", " or braces give text
/// that reads ambiguously.
#pragma once

#include <ostream>
#include <version>

#if defined(__cpp_lib_format)
#include <format>
#endif

#include "map.hpp"
#include "set.hpp"

namespace joinery {

/// Writes `t` to `out` as `{k1, k2, ...}`, each key by its own `<<`.
/// Returns `out`; errors are the stream's, reported as it is set to report
/// them.
template <class CharT, class Traits, class Key, class Compare, class Storage, class Balance>
requires requires(std::basic_ostream<CharT, Traits>& out, const Key& key) { out << key; }
std::basic_ostream<CharT, Traits>& operator<<(std::basic_ostream<CharT, Traits>& out,
                                              const tree<Key, Compare, Storage, Balance>& t) {
  out << '{';
  bool first = true;
  for (const Key& key : t) {
    if (!first) out << ", ";
    first = false;
    out << key;
  }
  return out << '}';
}

/// Writes `m` to `out` as `{k1: v1, k2: v2, ...}`, each key and value by its
/// own `<<`. Returns `out`; errors are the stream's.
template <class CharT, class Traits, class Key, class Value, class Compare, class Storage, class Balance>
requires requires(std::basic_ostream<CharT, Traits>& out, const Key& key, const Value& value) {
  out << key;
  out << value;
}
std::basic_ostream<CharT, Traits>& operator<<(std::basic_ostream<CharT, Traits>& out,
                                              const map<Key, Value, Compare, Storage, Balance>& m) {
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
/// `std::format("{}", t)`: the tree as `{k1, k2, ...}`, each key formatted
/// by its own `{}`. Only the plain form is accepted.
///
/// \headerfile print.hpp <joinery/tree.hpp>
template <class Key, class Compare, class Storage, class Balance, class CharT>
requires std::formattable<Key, CharT>
struct std::formatter<joinery::tree<Key, Compare, Storage, Balance>, CharT> {
  /// Accepts only the plain form, "{}". \throws std::format_error when
  /// anything stands between the braces.
  constexpr auto parse(std::basic_format_parse_context<CharT>& context) {
    auto at = context.begin();
    if (at != context.end() && *at != '}')
      throw std::format_error("a joinery tree is formatted only as {}, with nothing between the braces");
    return at;
  }
  /// Writes `t` to the context's output. O(n).
  template <class Context>
  auto format(const joinery::tree<Key, Compare, Storage, Balance>& t, Context& context) const {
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
