#include "picture.hpp"

namespace joinery::tool {

void check_drawing_options(const drawing_options& style) {
  // WIRING (drawing options): nothing to refuse once the library draws with them.
  if (style.first_given) {
    throw origin{command_line_name, style.first_given->second}.error(
        style.first_given->first + ": this build's drawing library draws only its default style");
  }
}

}  // namespace joinery::tool
