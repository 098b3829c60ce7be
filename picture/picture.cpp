#include "picture.hpp"

#include <cassert>
#include <new>

#include "detail/pool.hpp"

namespace joinery::pictures {

namespace {

// Nodes live in pool blocks: a drawing makes and drops them at a high rate.
template <class Node, class... Parts>
Node* make(Parts&&... parts) {
  void* block = detail::pool_allocate(sizeof(Node));
  try {
    return ::new (block) Node(std::forward<Parts>(parts)...);
  } catch (...) {
    detail::pool_free(block, sizeof(Node));
    throw;
  }
}

template <class Node>
void destroy(Node* node) noexcept {
  node->~Node();
  detail::pool_free(node, sizeof(Node));
}

}  // namespace

picture solid(color c) { return picture(make<solid_node>(c)); }

picture cut_path(area cut, path shape, picture paint) {
  assert(paint.node_ != nullptr);
  return picture(make<cut_path_node>(std::move(cut), std::move(shape), std::move(paint)));
}

picture cut_text(area cut, font face, std::string text, picture paint) {
  assert(paint.node_ != nullptr);
  return picture(make<cut_text_node>(std::move(cut), std::move(face), std::move(text), std::move(paint)));
}

picture cut_text(font face, std::string text, picture paint) {
  return cut_text(fill_rule::nonzero, std::move(face), std::move(text), std::move(paint));
}

picture blend(picture top, picture bottom) {
  assert(top.node_ != nullptr && bottom.node_ != nullptr);
  return picture(make<blend_node>(std::move(top), std::move(bottom)));
}

picture moved(vector by, picture inner) {
  assert(inner.node_ != nullptr);
  return picture(make<moved_node>(by, std::move(inner)));
}

// Deleting a node whose children were still held by its members would run
// their destructors inside its own, one stack frame per level of nesting.
// Instead each dying node hands its children over before it is deleted: a
// child that dies with it is deleted at once when it is a solid, and
// otherwise becomes the next node to take apart, so the loop needs constant
// stack depth. Only a blend can have a second child die with it; that child
// has to wait, and the blend itself, whose members have just been emptied,
// holds it: its bottom member the waiting child, its top member the blend
// that held the previous one. The waiting list thus lives in nodes that are
// dying anyway, and releasing never allocates, however many nodes wait.
void picture::release(picture_node* node) noexcept {
  if (!detail::count_down(node->count_)) return;
  blend_node* waiting = nullptr;
  while (true) {
    picture_node* next = nullptr;
    // Returns the child when it died and waits to be taken apart.
    const auto take = [](picture& child) noexcept -> picture_node* {
      picture_node* c = std::exchange(child.node_, nullptr);
      if (!detail::count_down(c->count_)) return nullptr;
      if (c->kind() != picture_kind::solid) return c;
      destroy(static_cast<solid_node*>(c));
      return nullptr;
    };
    switch (node->kind()) {
      case picture_kind::solid:
        destroy(static_cast<solid_node*>(node));
        break;
      case picture_kind::cut_path: {
        auto* cut = static_cast<cut_path_node*>(node);
        next = take(cut->paint_);
        destroy(cut);
        break;
      }
      case picture_kind::cut_text: {
        auto* cut = static_cast<cut_text_node*>(node);
        next = take(cut->paint_);
        destroy(cut);
        break;
      }
      case picture_kind::blend: {
        auto* stack = static_cast<blend_node*>(node);
        next = take(stack->top_);
        picture_node* bottom = take(stack->bottom_);
        if (next == nullptr) {
          next = bottom;
        } else if (bottom != nullptr) {
          stack->bottom_.node_ = bottom;
          stack->top_.node_ = waiting;
          waiting = stack;
          break;
        }
        destroy(stack);
        break;
      }
      case picture_kind::moved: {
        auto* move = static_cast<moved_node*>(node);
        next = take(move->inner_);
        destroy(move);
        break;
      }
    }
    if (next == nullptr) {
      if (waiting == nullptr) return;
      blend_node* holder = waiting;
      waiting = static_cast<blend_node*>(std::exchange(holder->top_.node_, nullptr));
      next = std::exchange(holder->bottom_.node_, nullptr);
      destroy(holder);
    }
    node = next;
  }
}

}  // namespace joinery::pictures
