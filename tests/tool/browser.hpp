// Headless Chromium for the tests that look at pictures as a person does:
// it is found on PATH (or named by JOINERY_CHROMIUM), started with a fresh
// profile and without its background traffic, and asked for a screenshot,
// decoded here, or for the document as its scripts leave it.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#ifdef JOINERY_HAVE_PNG
#include <png.h>
#endif

#include "scratch.hpp"

namespace joinery::tool::testing {

// The browser's path, or nothing when none is installed.
inline std::optional<std::string> find_chromium() {
  if (const char* named = std::getenv("JOINERY_CHROMIUM"); named != nullptr && *named != '\0') return named;
  const char* path = std::getenv("PATH");
  std::string dirs = path != nullptr ? path : "/usr/bin:/bin";
  std::size_t from = 0;
  while (from <= dirs.size()) {
    const std::size_t to = std::min(dirs.find(':', from), dirs.size());
    for (const char* name : {"chromium", "chromium-browser"}) {
      const std::filesystem::path candidate = std::filesystem::path(dirs.substr(from, to - from)) / name;
      if (::access(candidate.c_str(), X_OK) == 0) return candidate.string();
    }
    from = to + 1;
  }
  return std::nullopt;
}

inline constexpr bool can_decode_png =
#ifdef JOINERY_HAVE_PNG
    true;
#else
    false;
#endif

// An RGB screenshot, one byte a component, rows top to bottom.
struct image {
  int width = 0;
  int height = 0;
  std::vector<unsigned char> rgb;

  [[nodiscard]] int gray(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return -1;
    const std::size_t at =
        3 * (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x));
    return (rgb[at] + rgb[at + 1] + rgb[at + 2]) / 3;
  }
};

class chromium {
 public:
  chromium(std::string program, const std::filesystem::path& scratch)
      : program_(std::move(program)), scratch_(scratch) {}

  // What a window of `width` x `height` CSS pixels shows of `file`, at one
  // device pixel per CSS pixel.
  [[nodiscard]] image screenshot(const std::filesystem::path& file, int width, int height) const {
    const std::filesystem::path png = scratch_ / "screenshot.png";
    std::filesystem::remove(png);
    run({"--hide-scrollbars", "--force-device-scale-factor=1",
         "--window-size=" + std::to_string(width) + "," + std::to_string(height), "--screenshot=" + png.string(),
         url(file)},
        "/dev/null");
    return decode(png);
  }

  // The document after its load, as text; laid out as the screenshot of the
  // same window is, without scroll bars.
  [[nodiscard]] std::string dom(const std::filesystem::path& file, int width, int height) const {
    const std::filesystem::path out = scratch_ / "dom.html";
    run({"--hide-scrollbars", "--force-device-scale-factor=1",
         "--window-size=" + std::to_string(width) + "," + std::to_string(height), "--dump-dom", url(file)},
        out.string());
    return joinery::testing::read_file(out);
  }

 private:
  static std::string url(const std::filesystem::path& file) {
    return "file://" + std::filesystem::absolute(file).string();
  }

  void run(const std::vector<std::string>& arguments, const std::string& out) const {
    const std::filesystem::path profile = scratch_ / "profile";
    std::filesystem::remove_all(profile);
    std::string command = "'" + program_ + "'";
    for (const char* flag : {"--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                             "--disable-background-networking", "--disable-component-update", "--disable-sync"}) {
      command += std::string(" ") + flag;
    }
    // Chromium refuses to start as root with its sandbox on.
    if (::geteuid() == 0) command += " --no-sandbox";
    command += " '--user-data-dir=" + profile.string() + "'";
    for (const std::string& a : arguments) command += " '" + a + "'";
    command += " >'" + out + "' 2>'" + (scratch_ / "chromium.log").string() + "'";
    (void)std::system(command.c_str());
  }

  static image decode(const std::filesystem::path& png) {
    image result;
#ifdef JOINERY_HAVE_PNG
    png_image read{};
    read.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&read, png.c_str()) == 0) return result;
    read.format = PNG_FORMAT_RGB;
    result.rgb.resize(PNG_IMAGE_SIZE(read));
    if (png_image_finish_read(&read, nullptr, result.rgb.data(), 0, nullptr) == 0) return {};
    result.width = static_cast<int>(read.width);
    result.height = static_cast<int>(read.height);
#else
    (void)png;
#endif
    return result;
  }

  std::string program_;
  std::filesystem::path scratch_;
};

}  // namespace joinery::tool::testing
