// The SVG writer's text path: pictures of text cuts whose texts and font
// families are any bytes, in any font, beside a few paths and moves, and
// trees drawn with such labels. Every document must be well-formed for an
// XML reader, and give back each text as the writer promises to keep it:
// the bytes of well-formed UTF-8 as they are, every other byte, and every
// control byte but tab, line feed and carriage return, as U+FFFD (as the
// reader normalises line ends, and white space in attributes). The same
// picture must come out byte for byte alike whole, through a sink that
// takes what it is handed a piece at a time, and a layer at a time.
#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <joinery/draw.hpp>
#include <joinery/picture.hpp>
#include <joinery/set.hpp>

#include "harness.hpp"
#include "xml.hpp"

namespace joinery::fuzzing {
namespace {

namespace pic = joinery::pictures;

constexpr std::string_view replacement = "\xEF\xBF\xBD";

// The length of the well-formed UTF-8 sequence at the start of `s`, 0 when
// there is none, and its code point.
std::size_t utf8_sequence(std::string_view s, char32_t& code) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  const unsigned char lead = byte(0);
  std::size_t n = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    n = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    n = 3;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    n = 4;
  } else {
    return 0;
  }
  if (s.size() < n) return 0;
  code = lead & (0x7F >> n);
  for (std::size_t i = 1; i < n; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return 0;
    code = code << 6 | (byte(i) & 0x3F);
  }
  // Overlong forms, surrogates and code points past U+10FFFF are no UTF-8.
  const char32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
  if (code < least[n] || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF) return 0;
  return n;
}

// What a reader gives back of `text` written as element content, or, with
// `attribute`, as an attribute value.
std::string read_back(std::string_view text, bool attribute) {
  std::string kept;
  for (std::size_t i = 0; i < text.size();) {
    const auto b = static_cast<unsigned char>(text[i]);
    if (b < 0x80) {
      if (b < 0x20 && b != '\t' && b != '\n' && b != '\r') {
        kept += replacement;
      } else {
        kept += static_cast<char>(b);
      }
      ++i;
      continue;
    }
    char32_t code = 0;
    const std::size_t n = utf8_sequence(text.substr(i), code);
    if (n == 0) {
      kept += replacement;
      ++i;
    } else {
      kept += code == 0xFFFE || code == 0xFFFF ? replacement : text.substr(i, n);
      i += n;
    }
  }
  // Line ends become line feeds, and in an attribute every white space a
  // blank.
  std::string read;
  for (std::size_t i = 0; i < kept.size(); ++i) {
    char c = kept[i];
    if (c == '\r') {
      if (i + 1 < kept.size() && kept[i + 1] == '\n') ++i;
      c = '\n';
    }
    if (attribute && (c == '\n' || c == '\t')) c = ' ';
    read += c;
  }
  return read;
}

// Takes a first part of what it is handed, as long as the input says.
class piecemeal_sink final : public pic::byte_sink {
 public:
  piecemeal_sink(std::string& out, std::vector<std::uint8_t> takes) : out_(&out), takes_(std::move(takes)) {}
  void write(std::string_view bytes) override { out_->append(bytes); }
  std::size_t write_some(std::string_view bytes) override {
    const std::uint8_t take = takes_.empty() ? 255 : takes_[next_++ % takes_.size()];
    const std::size_t n = take == 255 ? bytes.size() : bytes.size() * take / 255;
    out_->append(bytes.substr(0, n));
    return n;
  }

 private:
  std::string* out_;
  std::vector<std::uint8_t> takes_;
  std::size_t next_ = 0;
};

class svg_run {
 public:
  explicit svg_run(input& in) : in_(in) {}

  void run() {
    const std::size_t layers = in_.below(17);
    for (std::size_t i = 0; i < layers && !in_.spent(); ++i) layers_.push_back(layer());
    std::vector<std::uint8_t> takes;
    for (std::size_t i = in_.below(8); i > 0; --i) takes.push_back(in_.byte());
    const pic::size size_mm{number(), number()};
    const pic::box view{{number(), number()}, {number(), number()}};

    pic::picture whole = pic::solid(pic::color{});
    bool first = true;
    for (const pic::picture& l : layers_) {
      whole = first ? l : pic::blend(l, whole);
      first = false;
    }
    std::string document;
    try {
      document = pic::svg_document(size_mm, view, whole);
    } catch (const std::invalid_argument&) {
      require(painted_otherwise_, "the writer refused a picture whose cuts are all of a solid");
      return;
    }
    require(!painted_otherwise_, "the writer wrote a cut of something other than a solid");

    std::string piecewise;
    piecemeal_sink sink(piecewise, takes);
    pic::render_svg(sink, size_mm, view, whole);
    require(piecewise == document, "a sink taking pieces got another document");
    if (!layers_.empty()) {
      std::string layered;
      pic::string_sink to(layered);
      pic::svg_layer_writer writer(to, size_mm, view);
      for (const pic::picture& l : layers_) writer.add(l);
      writer.finish();
      require(layered == document, "the layer writer wrote another document");
    }
    read(document, texts_, families_, false);
    drawn_tree();
  }

 private:
  double number() {
    switch (in_.below(4)) {
      case 0:
        return 0.0;
      case 1:
        return static_cast<double>(in_.between<int>(-1000, 1000)) / 8;
      case 2:
        return static_cast<double>(in_.between<int>(1, 4000));
      default: {
        // Any double: NaNs, infinities and subnormals included.
        std::uint64_t bits = 0;
        for (int i = 0; i < 8; ++i) bits = bits << 8 | in_.byte();
        return std::bit_cast<double>(bits);
      }
    }
  }

  pic::color colour() { return {in_.byte() / 255.0, in_.byte() / 255.0, in_.byte() / 255.0, in_.byte() / 255.0}; }

  pic::area cut() {
    if (in_.below(4) != 0) return static_cast<pic::fill_rule>(in_.below(2));
    pic::outline o;
    o.width = number();
    o.cap = static_cast<pic::line_cap>(in_.below(3));
    o.join = static_cast<pic::line_join>(in_.below(3));
    if (in_.flag()) o.dashes = pic::dash_pattern{number(), {number(), number()}};
    return o;
  }

  // A solid mostly; now and then something the writer must refuse.
  pic::picture paint() {
    if (in_.below(16) != 0) return pic::solid(colour());
    painted_otherwise_ = true;
    return pic::blend(pic::solid(colour()), pic::solid(colour()));
  }

  // Fonts are kept and reused, as a drawing reuses its one label font.
  pic::font face() {
    if (!fonts_.empty() && in_.flag()) return fonts_[in_.below(fonts_.size())];
    const std::string family(in_.text(24));
    static constexpr pic::font_weight weights[] = {
        pic::font_weight::thin,   pic::font_weight::extra_light, pic::font_weight::light,
        pic::font_weight::normal, pic::font_weight::medium,      pic::font_weight::semi_bold,
        pic::font_weight::bold,   pic::font_weight::extra_bold,  pic::font_weight::black};
    // Every read in a statement of its own: the order of arguments is the
    // compiler's, and an input must mean the same to every build.
    const auto slant = static_cast<pic::font_slant>(in_.below(3));
    const pic::font_weight weight = weights[in_.below(9)];
    const double points = number();
    fonts_.emplace_back(family, slant, weight, points);
    return fonts_.back();
  }

  // One cut: of text mostly, or of a path.
  pic::picture element() {
    if (in_.below(4) == 0) {
      pic::path p = pic::path_start(pic::empty_path, {number(), number()});
      if (in_.flag()) {
        const pic::point centre{number(), number()};
        p = pic::path_circle(p, centre, number());
      } else {
        p = pic::path_line(p, {number(), number()});
      }
      const pic::area a = cut();
      return pic::cut_path(a, p, paint());
    }
    pic::font f = face();
    std::string text(in_.text(160));
    texts_.push_back(text);
    families_.push_back(f.family());
    if (in_.flag()) return pic::cut_text(f, std::move(text), paint());
    const pic::area a = cut();
    return pic::cut_text(a, f, std::move(text), paint());
  }

  // A few cuts, the first written first, moved now and then.
  pic::picture layer() {
    pic::picture p = element();
    for (std::size_t n = in_.below(4); n > 0; --n) p = pic::blend(element(), p);
    if (in_.flag()) p = pic::moved({number(), number()}, p);
    return p;
  }

  // Reads a document back: well-formed, with `texts` in order (in any order
  // with `any_order`) and their font families, unless none are given.
  static void read(const std::string& document, const std::vector<std::string>& texts,
                   const std::vector<std::string>& families, bool any_order) {
    if (!xml_available()) return;
    const xml_reading got = read_xml(document);
    require(got.well_formed, "a document that is not well-formed: " + got.error);
    require(got.texts.size() == texts.size(), "a document with " + std::to_string(got.texts.size()) +
                                                  " text elements, not " + std::to_string(texts.size()));
    std::vector<std::string> want_texts;
    std::vector<std::string> want_families;
    for (std::size_t i = 0; i < texts.size(); ++i) want_texts.push_back(read_back(texts[i], false));
    for (const std::string& f : families) want_families.push_back(read_back(f, true));
    std::vector<std::string> got_texts = got.texts;
    std::vector<std::string> got_families = got.font_families;
    if (any_order) {
      std::sort(want_texts.begin(), want_texts.end());
      std::sort(got_texts.begin(), got_texts.end());
      std::sort(want_families.begin(), want_families.end());
      std::sort(got_families.begin(), got_families.end());
    }
    for (std::size_t i = 0; i < texts.size(); ++i) {
      require(got_texts[i] == want_texts[i], "a text read back otherwise than written");
      if (!families.empty()) require(got_families[i] == want_families[i], "a font family read back otherwise");
    }
  }

  // A tree whose labels are the texts read, drawn as the drawing draws it.
  void drawn_tree() {
    const std::size_t n = std::min<std::size_t>(texts_.size(), 40);
    std::vector<int> keys(n);
    for (std::size_t i = 0; i < n; ++i) keys[i] = static_cast<int>(i);
    const tree<int> t(keys.begin(), keys.end());
    drawing::style s;
    s.spacing_fits_labels = in_.flag();
    const std::string document =
        drawing::draw_to_string([&](int k) { return texts_[static_cast<std::size_t>(k)]; }, t, s);
    const std::vector<std::string> labels(texts_.begin(), texts_.begin() + static_cast<std::ptrdiff_t>(n));
    read(document, labels, {}, true);
  }

  input& in_;
  std::vector<pic::picture> layers_;
  std::vector<pic::font> fonts_;
  std::vector<std::string> texts_;
  std::vector<std::string> families_;
  bool painted_otherwise_ = false;
};

}  // namespace
}  // namespace joinery::fuzzing

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (!joinery::fuzzing::xml_available()) {
    // Said once, for the replay to report itself skipped.
    static const bool said = [] {
      std::printf("the documents cannot be read without libxml2: their well-formedness is not checked\n");
      return true;
    }();
    (void)said;
  }
  joinery::fuzzing::input in(data, size);
  joinery::fuzzing::svg_run(in).run();
  return 0;
}
