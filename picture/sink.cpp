/*
 * Turns a stream's silent write failures into exceptions.
 */
#include "sink.hpp"

#include <ios>
#include <ostream>

namespace joinery::pictures {

void ostream_sink::write(std::string_view bytes) {
  out_->write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // A stream that had already failed before this call throws too.
  if (!*out_) throw std::ios_base::failure("cannot write to the output stream");
}

}  // namespace joinery::pictures
