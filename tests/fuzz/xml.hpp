// What an XML reader (libxml2) makes of a document: whether it is
// well-formed, and the texts it holds, for the targets that write SVG.
// Where libxml2 was not found the reading cannot be made, and `available`
// says so.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace joinery::fuzzing {

struct xml_reading {
  bool well_formed = false;
  std::string error;                       // the reader's complaint, when not well-formed
  std::vector<std::string> texts;          // the content of each text element, in document order
  std::vector<std::string> font_families;  // the font-family attribute of each, as the reader gives it
};

// Whether documents can be read here.
[[nodiscard]] bool xml_available() noexcept;

// Reads `document`; without libxml2, reports it not well-formed, with the
// error saying why.
[[nodiscard]] xml_reading read_xml(std::string_view document);

}  // namespace joinery::fuzzing
