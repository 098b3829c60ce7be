// The balancing schemes that joinery-draw runs a script under, by the names
// its command line and its page give them.
#pragma once

#include <optional>
#include <string_view>

#include <joinery/draw.hpp>

namespace joinery::tool {

enum class balance { avl, weight_balanced, red_black, treap };

// Every scheme, in the order a comparison shows them.
inline constexpr balance every_balance[] = {balance::avl, balance::weight_balanced, balance::red_black, balance::treap};

// The scheme's name as --balance takes it ("avl", "weight", "red-black",
// "treap"), and as the page writes it ("AVL", "weight-balanced", ...).
[[nodiscard]] std::string_view balance_option(balance b) noexcept;
[[nodiscard]] std::string_view balance_title(balance b) noexcept;
// The scheme that --balance names `word`, if any.
[[nodiscard]] std::optional<balance> balance_named(std::string_view word) noexcept;

// What each scheme keeps in its records, as a drawing writes it beside the
// discs: AVL heights, weights, black heights, treap priorities.
[[nodiscard]] drawing::annotation kept_by(balance b) noexcept;

}  // namespace joinery::tool
