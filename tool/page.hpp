// The HTML page of a run: the HTML log's header and footer, as
// start_html_log and stop_html_log write them, and between them a legend of
// the colours and a captioned figure for every statement (and, with
// --trace, for every join of an operation). Each picture is the SVG
// document itself, inline as a data URL, drawn straight onto the page; a
// figure's pictures are scaled down together to the page's width, and a
// click on them shows them at their full size (and another fits them
// again). The page is pure ASCII (other characters as references), as its
// header names no encoding.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <joinery/draw.hpp>

#include "balance.hpp"

namespace joinery::tool {

// Text for the page: escaped for HTML, non-ASCII as character references.
[[nodiscard]] std::string html_text(std::string_view text);

// A piece of a figure: a picture, drawn onto the sink it is given, or a word.
struct figure_part {
  figure_part(std::string word_, std::function<void(pictures::byte_sink&)> draw_ = {}, std::string label_html_ = {})
      : word(std::move(word_)), draw(std::move(draw_)), label_html(std::move(label_html_)) {}

  std::string word;                                // the word, or the picture's alternative text
  std::function<void(pictures::byte_sink&)> draw;  // empty for a word
  std::string label_html;                          // written over the picture, if any
};

// The legend of a page whose pictures show versions side by side in the
// style `s`, of sets of the scheme `b`: what the fill colours mean, and
// the discs' colours and the numbers beside them where `s` shows them.
[[nodiscard]] std::string versions_legend(const drawing::style& s, balance b);
// The legend of a page that compares the schemes, their sets drawn in the
// style `s`; `kept` when each scheme's pictures write beside their discs
// what it keeps.
[[nodiscard]] std::string comparison_legend(const drawing::style& s, bool kept);

class html_page {
 public:
  // Writes the header and the legend, given as HTML, onto `out`, which must
  // outlive the page.
  html_page(pictures::byte_sink& out, const std::string& legend_html);
  html_page(const html_page&) = delete;
  html_page& operator=(const html_page&) = delete;

  // A heading: a statement as written, with its line.
  void heading(const std::string& html);
  // One row of parts and its caption, given as HTML.
  void figure(const std::vector<figure_part>& parts, const std::string& caption_html);
  // A paragraph, given as HTML.
  void paragraph(const std::string& html);
  // Writes the footer and hands all of the page to its sink.
  void finish();

 private:
  friend class base64_sink;
  void put(std::string_view html);
  void hand_on_past(std::size_t size);

  pictures::byte_sink* out_;
  std::string pending_;
};

}  // namespace joinery::tool
