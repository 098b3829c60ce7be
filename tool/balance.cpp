#include "balance.hpp"

namespace joinery::tool {

std::string_view balance_option(balance b) noexcept {
  switch (b) {
    case balance::avl:
      return "avl";
    case balance::weight_balanced:
      return "weight";
    case balance::red_black:
      return "red-black";
    case balance::treap:
      return "treap";
  }
  return "avl";
}

std::string_view balance_title(balance b) noexcept {
  switch (b) {
    case balance::avl:
      return "AVL";
    case balance::weight_balanced:
      return "weight-balanced";
    case balance::red_black:
      return "red-black";
    case balance::treap:
      return "treap";
  }
  return "AVL";
}

std::optional<balance> balance_named(std::string_view word) noexcept {
  for (const balance b : every_balance) {
    if (balance_option(b) == word) return b;
  }
  return std::nullopt;
}

drawing::annotation kept_by(balance b) noexcept {
  switch (b) {
    case balance::avl:
      return drawing::annotation::height;
    case balance::weight_balanced:
      return drawing::annotation::weight;
    case balance::red_black:
      return drawing::annotation::black_height;
    case balance::treap:
      return drawing::annotation::priority;
  }
  return drawing::annotation::none;
}

}  // namespace joinery::tool
