#include "page.hpp"

#include <cstdint>

#include <joinery/picture.hpp>

namespace joinery::tool {

namespace {

// The page's text is handed on in pieces of about this size.
constexpr std::size_t hand_on_at = 1 << 16;

void append_base64(std::string& out, const unsigned char* bytes, std::size_t n) {
  static constexpr char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::size_t i = 0;
  for (; i + 3 <= n; i += 3) {
    const std::uint32_t v = static_cast<std::uint32_t>(bytes[i]) << 16 | static_cast<std::uint32_t>(bytes[i + 1]) << 8 |
                            static_cast<std::uint32_t>(bytes[i + 2]);
    out += digits[v >> 18];
    out += digits[(v >> 12) & 63];
    out += digits[(v >> 6) & 63];
    out += digits[v & 63];
  }
  if (i < n) {
    const std::uint32_t v =
        static_cast<std::uint32_t>(bytes[i]) << 16 | (i + 1 < n ? static_cast<std::uint32_t>(bytes[i + 1]) << 8 : 0u);
    out += digits[v >> 18];
    out += digits[(v >> 12) & 63];
    out += i + 1 < n ? digits[(v >> 6) & 63] : '=';
    out += '=';
  }
}

// The code point of the well-formed UTF-8 sequence at the start of `s`.
std::uint32_t code_point(std::string_view s, std::size_t& length) {
  const auto b = [&](std::size_t i) { return static_cast<std::uint32_t>(static_cast<unsigned char>(s[i])); };
  if (b(0) < 0xE0) {
    length = 2;
    return (b(0) & 0x1F) << 6 | (b(1) & 0x3F);
  }
  if (b(0) < 0xF0) {
    length = 3;
    return (b(0) & 0x0F) << 12 | (b(1) & 0x3F) << 6 | (b(2) & 0x3F);
  }
  length = 4;
  return (b(0) & 0x07) << 18 | (b(1) & 0x3F) << 12 | (b(2) & 0x3F) << 6 | (b(3) & 0x3F);
}

// A disc of the colour `fill`, ringed in `ink`, as the legend shows it.
std::string swatch(const pictures::color& fill, const pictures::color& ink) {
  return "<span style=\"display:inline-block;width:1em;height:1em;border-radius:50%;border:1px solid " +
         std::string(pictures::hex_text(ink).view()) + ";background:" + std::string(pictures::hex_text(fill).view()) +
         ";vertical-align:middle\"></span>";
}

constexpr std::string_view scaled_to_page =
    "Pictures are scaled to the width of the page: click one for its full size.";

// What the discs of red-black records show, and on a page of versions,
// how a shared one is marked.
std::string colours_legend(const drawing::style& s, bool versions) {
  return "Under red-black balance, " + swatch(s.red_fill, s.ink) + " red and " + swatch(s.black_fill, s.ink) +
         " black records" + (versions ? "; one that versions share is ringed in the shared colour." : ".");
}

// What the number beside each disc is.
std::string_view annotation_words(drawing::annotation a) {
  switch (a) {
    case drawing::annotation::height:
      return "the height of its subtree";
    case drawing::annotation::size:
      return "the number of keys in its subtree";
    case drawing::annotation::weight:
      return "its subtree's weight, one more than its keys";
    case drawing::annotation::priority:
      return "a treap record's priority, in thousandths of the largest";
    case drawing::annotation::black_height:
      return "a red-black record's black height";
    case drawing::annotation::none:
      break;
  }
  return "nothing";
}

// Scales the row's pictures to the page's width, or shows them at their
// full size: a row as wide as its content scrolls in its figure instead.
constexpr std::string_view zoom_on_click =
    "var full=this.style.width!=='max-content';this.style.width=full?'max-content':'';"
    "this.style.cursor=full?'zoom-out':'zoom-in'";

}  // namespace

// A picture on its way into the page: its document in base64, 3 bytes to
// 4 digits, the up to 2 bytes left of a write held for the next one.
class base64_sink final : public pictures::byte_sink {
 public:
  explicit base64_sink(html_page& page) : page_(&page) {}

  void write(std::string_view bytes) override {
    held_ += bytes;
    const std::size_t whole = held_.size() / 3 * 3;
    append_base64(page_->pending_, reinterpret_cast<const unsigned char*>(held_.data()), whole);
    held_.erase(0, whole);
    page_->hand_on_past(hand_on_at);
  }

  void finish() {
    append_base64(page_->pending_, reinterpret_cast<const unsigned char*>(held_.data()), held_.size());
    held_.clear();
  }

 private:
  html_page* page_;
  std::string held_;
};

std::string html_text(std::string_view text) {
  // The document's escaping first: entities, and every byte that is no
  // character made U+FFFD, so that what is left is well-formed UTF-8.
  const std::string escaped = pictures::xml_escaped(text);
  std::string out;
  out.reserve(escaped.size());
  for (std::size_t i = 0; i < escaped.size();) {
    if (static_cast<unsigned char>(escaped[i]) < 0x80) {
      out += escaped[i++];
      continue;
    }
    std::size_t length = 0;
    const std::uint32_t c = code_point(std::string_view(escaped).substr(i), length);
    out += "&#" + std::to_string(c) + ";";
    i += length;
  }
  return out;
}

std::string versions_legend(const drawing::style& s, balance b) {
  std::string legend =
      "Where a statement changes a set, its picture shows the set it changed on the left and the new one on the "
      "right: " +
      swatch(s.shared_fill, s.ink) + " the records the two share, which the new one did not copy, and " +
      swatch(s.fill, s.ink) + " those of one alone.";
  if (b == balance::red_black && s.colour_discs) legend += " " + colours_legend(s, true);
  if (s.annotate != drawing::annotation::none) {
    legend += " Beside each disc, " + std::string(annotation_words(s.annotate)) + ".";
  }
  return legend + " " + std::string(scaled_to_page);
}

std::string comparison_legend(const drawing::style& s, bool kept) {
  std::string legend =
      "Each statement runs under every balancing scheme, and every set it makes is drawn under each, left to right: "
      "AVL, weight-balanced, red-black and treap, with its height.";
  if (s.colour_discs) legend += " " + colours_legend(s, false);
  if (kept) {
    legend +=
        " Beside each disc, what its scheme keeps: under AVL, the height of its subtree; weight-balanced, its "
        "subtree's weight, one more than its keys; red-black, its black height; treap, its priority, in "
        "thousandths of the largest.";
  } else if (s.annotate != drawing::annotation::none) {
    legend += " Beside each disc, " + std::string(annotation_words(s.annotate)) + ".";
  }
  return legend + " " + std::string(scaled_to_page);
}

html_page::html_page(pictures::byte_sink& out, const std::string& legend_html) : out_(&out) {
  put(drawing::html_log_header);
  put("<p id=\"legend\" style=\"text-align:center\">" + legend_html + "</p>\n");
}

void html_page::heading(const std::string& html) { put("<h3>" + html + "</h3>\n"); }

void html_page::paragraph(const std::string& html) { put("<p>" + html + "</p>\n"); }

void html_page::figure(const std::vector<figure_part>& parts, const std::string& caption_html) {
  // One row, however many parts: a join's inputs and result side by side,
  // shrunk together when they are wider than the page.
  put("<div class=\"img\" style=\"overflow-x:auto\"><figure style=\"margin:1em 0\"><div title=\"click for the full "
      "size\" style=\"display:flex;align-items:center;justify-content:center;cursor:zoom-in\" onclick=\"" +
      std::string(zoom_on_click) + "\">");
  for (const figure_part& part : parts) {
    if (!part.draw) {
      put("<span style=\"font:bold 150% monospace;margin:0 1em;flex:none\">" + html_text(part.word) + "</span>");
      continue;
    }
    // A labelled picture hangs under its label from the top of the row, the
    // two shrunk together, so that the labels of a row stand level.
    const bool labelled = !part.label_html.empty();
    if (labelled) {
      put("<div style=\"display:flex;flex-direction:column;align-items:center;align-self:flex-start;flex:0 1 auto;"
          "min-width:0;margin:0 0.5em\"><span class=\"label\">" +
          part.label_html + "</span>");
    }
    put("<img alt=\"" + html_text(part.word) +
        "\" style=\"flex:0 1 auto;min-width:0;max-width:100%;height:auto\" src=\"data:image/svg+xml;base64,");
    base64_sink encoded(*this);
    part.draw(encoded);
    encoded.finish();
    put("\">");
    if (labelled) put("</div>");
  }
  put("</div><figcaption>" + caption_html + "</figcaption></figure></div>\n");
}

void html_page::finish() {
  put(drawing::html_log_footer);
  out_->write(pending_);
  pending_.clear();
}

void html_page::put(std::string_view html) {
  pending_ += html;
  hand_on_past(hand_on_at);
}

void html_page::hand_on_past(std::size_t size) {
  if (pending_.size() < size) return;
  out_->write(pending_);
  pending_.clear();
}

}  // namespace joinery::tool
