// The playground's interface to JavaScript: plain C functions over one run
// at a time. Each returns the address of its answer, which stays valid
// until the next call, and playground_size() gives its length in bytes: an
// SVG document, or JSON. A failure is answered as JSON too,
// {"error": {...}}, never thrown into the page.
#include <emscripten/emscripten.h>

#include <charconv>
#include <cstdint>
#include <exception>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>

#include <joinery/version.hpp>

#include "../tool/balance.hpp"
#include "../tool/error.hpp"
#include "json.hpp"
#include "run.hpp"

namespace {

std::unique_ptr<joinery::web::run> current;
std::string answer;

std::string error_json(const joinery::tool::tool_error& e) {
  return "{\"error\":{\"file\":" + joinery::web::json_string(e.file()) +
         ",\"line\":" + joinery::web::json_number(static_cast<long long>(e.at().line)) +
         ",\"column\":" + joinery::web::json_number(static_cast<long long>(e.at().column)) +
         ",\"message\":" + joinery::web::json_string(e.message()) + ",\"text\":" + joinery::web::json_string(e.line()) +
         "}}";
}

std::string error_json(const std::string& message) {
  return "{\"error\":{\"message\":" + joinery::web::json_string(message) +
         ",\"text\":" + joinery::web::json_string(message) + "}}";
}

// Runs `make`, whose string becomes the answer; a failure becomes its JSON.
template <class Make>
const char* answered(Make&& make) {
  try {
    answer = make();
  } catch (const joinery::tool::tool_error& e) {
    answer = error_json(e);
  } catch (const std::bad_alloc&) {
    answer = error_json("out of memory");
  } catch (const std::exception& e) {
    answer = error_json(e.what());
  }
  return answer.c_str();
}

joinery::web::fold fold_of(int depth, const char* opened, const char* annotate) {
  joinery::web::fold f;
  f.annotate = annotate;
  f.depth = depth > 0 ? static_cast<std::size_t>(depth) : 0;
  const std::string_view listed = opened;
  for (std::size_t at = 0; at < listed.size();) {
    std::size_t end = listed.find(',', at);
    if (end == std::string_view::npos) end = listed.size();
    std::uintptr_t id = 0;
    const auto [stop, fault] = std::from_chars(listed.data() + at, listed.data() + end, id);
    if (fault != std::errc{} || stop != listed.data() + end) throw std::invalid_argument("a bad record identity");
    f.opened.push_back(id);
    at = end + 1;
  }
  return f;
}

joinery::web::run& the_run() {
  if (!current) throw std::out_of_range("nothing has run");
  return *current;
}

}  // namespace

extern "C" {

// {"version": "0.2.0", "schemes": [{"name": "avl", "title": "AVL"}, ...]}:
// the balancing schemes by the names --balance takes, in the order a
// comparison shows them.
EMSCRIPTEN_KEEPALIVE const char* playground_about() {
  return answered([] {
    std::string schemes;
    for (const joinery::tool::balance b : joinery::tool::every_balance) {
      schemes += std::string(schemes.empty() ? "" : ",") +
                 "{\"name\":" + joinery::web::json_string(std::string(joinery::tool::balance_option(b))) +
                 ",\"title\":" + joinery::web::json_string(std::string(joinery::tool::balance_title(b))) + "}";
    }
    return std::string("{\"version\":") + joinery::web::json_string(JOINERY_VERSION_STRING) + ",\"schemes\":[" +
           schemes + "]}";
  });
}

// Runs `text` under the scheme `balance`, or under every scheme when
// `compare` is set, dropping the run before; answers its outline, or the
// script's error (and then nothing has run).
EMSCRIPTEN_KEEPALIVE const char* playground_run(const char* text, int keys_only, int strings, int trace,
                                                const char* balance, int compare) {
  return answered([&] {
    current.reset();
    joinery::web::request r;
    r.text = text;
    r.keys_only = keys_only != 0;
    r.strings = strings != 0;
    r.trace = trace != 0;
    r.balance = balance;
    r.compare = compare != 0;
    current = joinery::web::start(r);
    return current->outline();
  });
}

// A step's picture and its layout, folded `depth` rows down (0: not
// folded), with the marks of the records listed in `opened` (decimal
// identities, as the layout gives them, separated by commas) opened, and
// what `annotate` names (a word --annotate takes, or empty for nothing)
// written beside the discs.
EMSCRIPTEN_KEEPALIVE const char* playground_picture(int step, int index, int depth, const char* opened,
                                                    const char* annotate) {
  return answered([&] {
    return the_run().picture(static_cast<std::size_t>(step), static_cast<std::size_t>(index),
                             fold_of(depth, opened, annotate));
  });
}

EMSCRIPTEN_KEEPALIVE const char* playground_layout(int step, int index, int depth, const char* opened,
                                                   const char* annotate) {
  return answered([&] {
    return the_run().layout(static_cast<std::size_t>(step), static_cast<std::size_t>(index),
                            fold_of(depth, opened, annotate));
  });
}

EMSCRIPTEN_KEEPALIVE const char* playground_join(int step, int trace, int index) {
  return answered([&] {
    return the_run().join(static_cast<std::size_t>(step), static_cast<std::size_t>(trace),
                          static_cast<std::size_t>(index));
  });
}

EMSCRIPTEN_KEEPALIVE const char* playground_join_picture(int step, int trace, int index, int part, int depth,
                                                         const char* annotate) {
  return answered([&] {
    return the_run().join_picture(static_cast<std::size_t>(step), static_cast<std::size_t>(trace),
                                  static_cast<std::size_t>(index), part, fold_of(depth, "", annotate));
  });
}

EMSCRIPTEN_KEEPALIVE int playground_size() { return static_cast<int>(answer.size()); }

}  // extern "C"
