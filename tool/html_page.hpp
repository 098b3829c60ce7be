// The HTML page of a run: the HTML log's header and footer, as
// start_html_log and stop_html_log write them, and between them a
// captioned figure for every statement (and, with --trace, for every join
// of an operation). Each picture is the SVG document itself, inline as a
// data URL, so the page is one self-contained file; the page is pure
// ASCII (other characters as references), as its header names no
// encoding.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "../draw/file.hpp"

namespace joinery::tool {

// Text for the page: escaped for HTML, non-ASCII as character references.
[[nodiscard]] std::string html_text(std::string_view text);

// A piece of a figure: a picture read from an SVG file, or a word.
struct figure_part {
  std::string svg_file;  // empty for a word
  std::string word;      // the word, or the picture's alternative text
};

class html_page {
 public:
  // Writes the header into `file`, created or emptied.
  explicit html_page(const std::string& file);

  // A heading: a statement as written, with its line.
  void heading(const std::string& html);
  // One row of parts and its caption, both given as HTML.
  void figure(const std::vector<figure_part>& parts, const std::string& caption_html);
  // A paragraph, given as HTML.
  void paragraph(const std::string& html);
  // Writes the footer; the page is then complete.
  void finish();

 private:
  void put(std::string_view html);
  void put_svg(const std::string& file, const std::string& alt);

  std::string file_;
  drawing::output_file out_;
};

}  // namespace joinery::tool
