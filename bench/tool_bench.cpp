// joinery-draw as a process, beside the library and beside Graphviz.
//
//   tool_1e6/ours       joinery-draw -o FILE < KEYS, for 10^6 random int64 keys,
//                       one a line: reading, parsing, inserting with add, drawing
//   tool_1e6/std        the library doing the same from keys in memory: the set
//                       built with add in the same order, then draw(decimal, FILE, t)
//   tool_1e6_draw/ours  the same process run
//   tool_1e6_draw/std   draw(decimal, FILE, t) alone, of the set built beforehand
//   dot_1e4/ours        joinery-draw -o FILE < KEYS, for 10^4 random keys
//   dot_1e4/std         dot -Tsvg of the same tree, as Graphviz needs it drawn:
//                       an invisible node beside every only child keeps left and
//                       right; its `target_speedup` is how many times slower
//                       than ours dot must be at least
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "draw/draw.hpp"
#include "measure.hpp"
#include "tree/tree.hpp"

extern char** environ;

namespace {

using key_tree = joinery::tree<std::int64_t>;

std::filesystem::path scratch(const std::string& what) {
  return std::filesystem::temp_directory_path() / ("joinery-tool-bench-" + std::to_string(::getpid()) + "-" + what);
}

struct input {
  std::vector<std::int64_t> keys;
  std::filesystem::path file;  // the keys, one a line
};

// Made once per size, outside every measurement.
const input& keys_of(std::size_t n) {
  static std::map<std::size_t, input> made;
  auto [at, fresh] = made.try_emplace(n);
  if (fresh) {
    at->second.keys = joinery::bench::key_stream(20'260'101).take(n);
    at->second.file = scratch("keys-" + std::to_string(n) + ".txt");
    std::ofstream out(at->second.file);
    for (const std::int64_t k : at->second.keys) out << k << '\n';
  }
  return at->second;
}

key_tree added(const std::vector<std::int64_t>& keys) {
  key_tree t;
  for (const std::int64_t k : keys) t = joinery::add(k, std::move(t));
  return t;
}

// Runs a program with standard input from `in` (or /dev/null); whether it
// exited 0.
bool run(const std::vector<std::string>& command, const std::filesystem::path& in = "/dev/null") {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, in.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  std::vector<char*> argv;
  for (const std::string& word : command) argv.push_back(const_cast<char*>(word.c_str()));
  argv.push_back(nullptr);
  pid_t child = 0;
  const int failed = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (failed != 0) return false;
  int status = 0;
  return waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void tool(benchmark::State& state, std::size_t n, double target) {
  const input& in = keys_of(n);
  const std::filesystem::path out = scratch("tool.svg");
  for (auto _ : state) {
    if (!run({JOINERY_TOOL, "-o", out.string()}, in.file)) state.SkipWithError("joinery-draw failed");
  }
  std::filesystem::remove(out);
  state.counters["target"] = target;
}

void library_build_and_draw(benchmark::State& state, std::size_t n) {
  const input& in = keys_of(n);
  const std::filesystem::path out = scratch("library.svg");
  for (auto _ : state) {
    const key_tree t = added(in.keys);
    joinery::drawing::draw([](std::int64_t k) { return std::to_string(k); }, out.string(), t);
  }
  std::filesystem::remove(out);
}

void library_draw(benchmark::State& state, std::size_t n) {
  const key_tree t = added(keys_of(n).keys);
  const std::filesystem::path out = scratch("draw.svg");
  for (auto _ : state) joinery::drawing::draw([](std::int64_t k) { return std::to_string(k); }, out.string(), t);
  std::filesystem::remove(out);
}

// The tree in the DOT language, each only child with an invisible sibling
// on its other side so that dot keeps it left or right of its parent.
std::filesystem::path dot_file(std::size_t n) {
  const std::filesystem::path file = scratch("tree-" + std::to_string(n) + ".dot");
  const key_tree t = added(keys_of(n).keys);
  std::ofstream out(file);
  out << "digraph tree {\n  graph [ordering=out];\n  node [shape=circle];\n";
  std::vector<const key_tree::record*> stack = {t.get()};
  std::size_t invisible = 0;
  const auto name = [](const key_tree::record* r) { return "n" + std::to_string(r->key).replace(0, r->key < 0, "m"); };
  while (!stack.empty()) {
    const key_tree::record* r = stack.back();
    stack.pop_back();
    out << "  " << name(r) << " [label=\"" << r->key << "\"];\n";
    for (const key_tree* child : {&r->left, &r->right}) {
      if (*child) {
        out << "  " << name(r) << " -> " << name(child->get()) << ";\n";
        stack.push_back(child->get());
      } else if (r->left || r->right) {
        out << "  i" << invisible << " [style=invis];\n  " << name(r) << " -> i" << invisible << " [style=invis];\n";
        ++invisible;
      }
    }
  }
  out << "}\n";
  return file;
}

void dot(benchmark::State& state, std::size_t n) {
  const std::filesystem::path in = dot_file(n);
  const std::filesystem::path out = scratch("dot.svg");
  for (auto _ : state) {
    if (!run({"dot", "-Tsvg", in.string(), "-o", out.string()}))
      state.SkipWithError("dot failed (is Graphviz installed?)");
  }
  std::filesystem::remove(out);
  std::filesystem::remove(in);
}

}  // namespace

int main(int argc, char** argv) {
  using joinery::bench::million;
  const auto registered = [](const std::string& name, auto body, int iterations) {
    benchmark::RegisterBenchmark(name.c_str(), body)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(iterations);
  };
  registered(
      "tool_1e6/ours", [](benchmark::State& s) { tool(s, million, 1.3); }, 2);
  registered(
      "tool_1e6/std", [](benchmark::State& s) { library_build_and_draw(s, million); }, 2);
  registered(
      "tool_1e6_draw/ours", [](benchmark::State& s) { tool(s, million, 1.3); }, 2);
  registered(
      "tool_1e6_draw/std", [](benchmark::State& s) { library_draw(s, million); }, 2);
  registered(
      "dot_1e4/ours",
      [](benchmark::State& s) {
        tool(s, 10'000, 0);
        s.counters.erase("target");
        s.counters["target_speedup"] = 500;
      },
      10);
  registered(
      "dot_1e4/std", [](benchmark::State& s) { dot(s, 10'000); }, 1);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  for (const std::size_t n : {million, std::size_t{10'000}}) std::filesystem::remove(keys_of(n).file);
  return 0;
}
