#include "html_page.hpp"

#include <cerrno>
#include <cstdint>
#include <cstring>

#include <joinery/draw.hpp>
#include <joinery/picture.hpp>
#include <joinery/tree.hpp>

#include "output.hpp"

namespace joinery::tool {

namespace {

constexpr std::size_t flush_at = 1 << 16;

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

// The file, once the header is written into it.
const std::string& started(const std::string& file) {
  drawing::start_html_log(file);
  return file;
}

}  // namespace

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

html_page::html_page(const std::string& file) : file_(started(file)), out_(file_, drawing::output_file::mode::append) {}

void html_page::heading(const std::string& html) { put("<h3>" + html + "</h3>\n"); }

void html_page::paragraph(const std::string& html) { put("<p>" + html + "</p>\n"); }

void html_page::figure(const std::vector<figure_part>& parts, const std::string& caption_html) {
  // One row, however wide: a join's inputs and result side by side.
  put("<div class=\"img\" style=\"white-space:nowrap\"><figure>");
  for (const figure_part& part : parts) {
    if (part.svg_file.empty()) {
      put("<span style=\"font:bold 150% monospace;margin:0 1em\">" + html_text(part.word) + "</span>");
    } else {
      put_svg(part.svg_file, part.word);
    }
  }
  put("<figcaption>" + caption_html + "</figcaption></figure></div>\n");
}

void html_page::finish() {
  out_.close();
  drawing::stop_html_log(file_);
}

void html_page::put(std::string_view html) {
  // Figures are small, and written as they come; a picture's data goes
  // out as it is encoded (put_svg).
  out_.write(html);
}

void html_page::put_svg(const std::string& file, const std::string& alt) {
  put("<img alt=\"" + html_text(alt) + "\" style=\"vertical-align:middle\" src=\"data:image/svg+xml;base64,");
  input_file svg(file);
  if (svg.open_error() != 0) throw Sys_error(file + ": " + std::strerror(svg.open_error()));
  // Base64 takes 3 bytes at a time: the up to 2 bytes left of a block go in
  // front of the next one.
  std::string encoded;
  std::string held;
  const int error_number = svg.read_blocks([&](std::string_view block) {
    held += block;
    const std::size_t whole = held.size() / 3 * 3;
    append_base64(encoded, reinterpret_cast<const unsigned char*>(held.data()), whole);
    held.erase(0, whole);
    if (encoded.size() >= flush_at) {
      out_.write(encoded);
      encoded.clear();
    }
  });
  if (error_number != 0) throw Sys_error(file + ": " + std::strerror(error_number));
  append_base64(encoded, reinterpret_cast<const unsigned char*>(held.data()), held.size());
  out_.write(encoded);
  put("\">");
}

}  // namespace joinery::tool
