// Sets of your own key type: any type with a three-way comparison, or any
// type with a comparison object of your own. The key printer says how a key
// is written on its node.
#include <compare>
#include <iostream>
#include <string>

#include <joinery/draw.hpp>
#include <joinery/tree.hpp>

// A cell of a grid; the defaulted <=> orders cells row by row, as it
// compares the members in declaration order.
struct cell {
  int row;
  int column;
  friend auto operator<=>(const cell&, const cell&) = default;
};

// Shorter words first; words of one length in alphabetical order.
struct shortest_first {
  std::strong_ordering operator()(const std::string& a, const std::string& b) const {
    if (const auto by_length = a.size() <=> b.size(); by_length != 0) return by_length;
    return a.compare(b) <=> 0;  // not a <=> b, which libc++ 14 lacks for strings
  }
};

int main() {
  joinery::tree<cell> cells;
  for (const cell c : {cell{1, 2}, cell{0, 3}, cell{1, 0}, cell{2, 2}, cell{0, 1}}) cells = joinery::add(c, cells);
  std::cout << "holds 1,0: " << (joinery::mem(cell{1, 0}, cells) ? "yes" : "no") << "\n";
  const auto cell_printer = [](const cell& c) { return std::to_string(c.row) + "," + std::to_string(c.column); };
  joinery::drawing::draw(cell_printer, "cells.svg", cells);

  joinery::tree<std::string, shortest_first> words;
  for (const char* word : {"tree", "a", "join", "of", "balanced", "the"}) words = joinery::add(word, words);
  std::string in_order;
  for (const std::string& word : joinery::elements(words)) in_order += (in_order.empty() ? "" : " ") + word;
  std::cout << "shortest first: " << in_order << "\n";
  joinery::drawing::draw([](const std::string& word) { return word; }, "words.svg", words);
}
