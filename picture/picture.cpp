#include "picture/picture.hpp"

#include <cassert>
#include <new>

#include "picture/pool.hpp"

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
// child that dies with it is deleted at once when it has no children itself,
// becomes the next node to take apart when it is the first to die, and waits
// otherwise. The loop therefore needs constant stack depth. Few nodes wait
// at once: none for chains and for nests whose other side is shared or
// childless, and one for a drawing's node, whose label and disc die
// together. So the first few wait in a small array here, and only a nest
// that keeps more waiting at once takes a vector.
void picture::release(picture_node* node) noexcept {
  if (!detail::count_down(node->count_)) return;
  constexpr std::size_t nearby = 8;
  picture_node* near[nearby];
  std::size_t near_count = 0;
  std::vector<picture_node*> waiting;
  while (true) {
    picture_node* next = nullptr;
    auto take = [&](picture& child) {
      picture_node* c = std::exchange(child.node_, nullptr);
      if (!detail::count_down(c->count_)) return;
      if (c->kind() == picture_kind::solid) {
        destroy(static_cast<solid_node*>(c));
      } else if (next == nullptr) {
        next = c;
      } else if (near_count < nearby) {
        near[near_count++] = c;
      } else {
        waiting.push_back(c);
      }
    };
    switch (node->kind()) {
      case picture_kind::solid:
        destroy(static_cast<solid_node*>(node));
        break;
      case picture_kind::cut_path: {
        auto* cut = static_cast<cut_path_node*>(node);
        take(cut->paint_);
        destroy(cut);
        break;
      }
      case picture_kind::cut_text: {
        auto* cut = static_cast<cut_text_node*>(node);
        take(cut->paint_);
        destroy(cut);
        break;
      }
      case picture_kind::blend: {
        auto* stack = static_cast<blend_node*>(node);
        take(stack->top_);
        take(stack->bottom_);
        destroy(stack);
        break;
      }
      case picture_kind::moved: {
        auto* move = static_cast<moved_node*>(node);
        take(move->inner_);
        destroy(move);
        break;
      }
    }
    if (next == nullptr) {
      if (!waiting.empty()) {
        next = waiting.back();
        waiting.pop_back();
      } else if (near_count > 0) {
        next = near[--near_count];
      } else {
        return;
      }
    }
    node = next;
  }
}

}  // namespace joinery::pictures
