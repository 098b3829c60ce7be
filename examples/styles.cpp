// A set drawn in a style of its own, and two versions of it side by side:
// the records the second shares with the first, rather than copies, are
// filled in the style's colour for shared records.
#include <iostream>
#include <string>

#include <joinery/draw.hpp>
#include <joinery/set.hpp>

int main() {
  const joinery::set<std::string> fruit{"pear", "strawberry", "fig", "apple", "blackcurrant"};
  const auto name = [](const std::string& word) { return word; };

  joinery::drawing::style page;
  page.spacing_fits_labels = true;  // neighbours stand apart by their labels' widths
  page.fit_width_mm = 160;          // the document is 160 mm wide
  joinery::drawing::draw(name, "fruit.svg", fruit, page);

  // The file's bytes, as a string.
  const std::string svg = joinery::drawing::draw_to_string(name, fruit, page);
  std::cout << "fruit.svg holds " << svg.size() << " bytes\n";

  // Before and after an insertion.
  joinery::drawing::draw_versions(name, "versions.svg", {fruit, fruit.insert("kiwi")}, page);
  std::cout << "wrote fruit.svg and versions.svg\n";
}
