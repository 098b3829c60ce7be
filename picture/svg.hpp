/// \file
/// The SVG writer: one picture as one SVG 1.1 document, byte for byte the same
/// for the same picture, size and view.
///
/// The document is an XML declaration line and one line of markup. The writer
/// streams: it walks the picture with an explicit work stack (so nesting depth
/// costs heap, not stack) and offers its pending text to the sink whenever
/// more than `svg_pending_limit` bytes have accumulated, checked after the
/// head and after each definition, use element, text element and group start
/// tag, and hands all of it over at the end (see `byte_sink::write_some`).
/// Memory is that buffer plus the table of written paths: a path that recurs,
/// compared by value, is defined once and referenced by its identifier. The
/// table keeps a compact copy of each defined path (a drawing's circle or edge
/// takes 24 bytes, plus 8 to 16 bytes of index) and a lookup costs constant
/// time, so writing is linear in the size of the picture.
///
/// Every cut must be of a `solid`: a cut of anything else throws
/// `std::invalid_argument` when the writer reaches it. Failures of the sink
/// reach the caller unchanged; the sink may then have received part of the
/// document. Allocation failures raise `std::bad_alloc`.
#pragma once

#include <cstddef>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>

#include "escape.hpp"  // xml_escaped, the escaping of texts in the document
#include "geometry.hpp"
#include "picture.hpp"
#include "sink.hpp"

namespace joinery::pictures {

/// The most bytes the writer lets pend before it offers them to its sink, at
/// the next point where it checks.
inline constexpr std::size_t svg_pending_limit = 65000;

namespace detail {
class svg_writer;
}

/// Writes one document a layer at a time, bottom layer first. Adding layers
/// L1, ..., Ln and then finishing writes exactly what `render_svg` writes for
/// blend(Ln, ... blend(L2, L1)): the same definitions and identifiers, handed
/// to the sink at the same points. A layer may be dropped as soon as `add`
/// returns, since the writer keeps a compact copy of each path it has defined
/// (24 bytes for a drawing's circle), so a picture too large to hold whole can
/// be written piece by piece.
///
/// The sink must outlive the writer. After a failure has passed through
/// `add` or `finish`, the document is incomplete and the writer may only be
/// destroyed.
class svg_layer_writer {
 public:
  /// Writes the document head, `size_mm` wide and high in millimetres,
  /// showing the box `view` of picture space stretched over it.
  /// `expected_paths`, when known, is about how many distinct paths the
  /// layers will hold; the table of written paths is then made that large at
  /// once instead of growing, up to some four million paths and as far as
  /// memory allows. It changes nothing written, and any value may be given.
  svg_layer_writer(byte_sink& sink, size size_mm, box view, std::size_t expected_paths = 0);
  /// Not copied: one writer writes one document.
  svg_layer_writer(const svg_layer_writer&) = delete;
  /// Not assigned: one writer writes one document.
  svg_layer_writer& operator=(const svg_layer_writer&) = delete;
  /// Drops whatever is not yet handed to the sink, without writing the
  /// document end.
  ~svg_layer_writer();

  /// Writes `layer` over everything written so far: the writer holds the
  /// last few layers back (sharing them), so a layer is written at a later
  /// `add` or at `finish`. Writing a layer takes time linear in its size; a
  /// cut of anything but a `solid` raises `std::invalid_argument` when its
  /// layer is written, and whatever the sink throws passes on.
  void add(const picture& layer);
  /// Writes the document end and hands all pending text to the sink, with
  /// `byte_sink::write`. Call it once, after the last layer.
  void finish();

 private:
  std::unique_ptr<detail::svg_writer> writer_;
};

/// Writes the document of `p`, `size_mm` wide and high in millimetres,
/// showing the box `view` of picture space stretched over it, into `sink`.
/// Time is linear in the size of `p`. A cut of anything but a `solid` raises
/// `std::invalid_argument`, and whatever the sink throws passes on; the sink
/// may then hold part of the document.
void render_svg(byte_sink& sink, size size_mm, box view, const picture& p);
/// The same onto the stream `out`, without flushing it; throws
/// `std::ios_base::failure` when the stream is found failed after a write,
/// and may then have written part of the document.
void render_svg(std::ostream& out, size size_mm, box view, const picture& p);
/// The whole document as a string; a cut of anything but a `solid` raises
/// `std::invalid_argument`.
[[nodiscard]] std::string svg_document(size size_mm, box view, const picture& p);

}  // namespace joinery::pictures
