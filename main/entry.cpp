#include "entry.hpp"

#include <cxxabi.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <iostream>
#include <memory>
#include <new>
#include <typeinfo>

#include <joinery/tree.hpp>

namespace joinery::demo {
namespace {

void flush_everything() {
  // A stream that cannot be flushed is skipped: there is nowhere left to
  // report it.
  std::cout.flush();
  std::cerr.flush();
  std::fflush(nullptr);
}

int report(const std::string& description) {
  flush_everything();
  std::fprintf(stderr, "Fatal error: exception %s\n", description.c_str());
  std::fflush(stderr);
  return 2;
}

std::string demangled(const char* name) {
  int status = 0;
  std::unique_ptr<char, void (*)(void*)> readable(abi::__cxa_demangle(name, nullptr, nullptr, &status), std::free);
  return status == 0 && readable ? readable.get() : name;
}

}  // namespace

std::string describe_foreign(const std::exception& e) {
  if (dynamic_cast<const std::bad_alloc*>(&e) != nullptr) return "Out_of_memory";
  return demangled(typeid(e).name()) + "(\"" + e.what() + "\")";
}

int run_reporting(const std::function<void()>& run) {
  // A reader that closes its end of a pipe early would otherwise end the
  // process by SIGPIPE, silently and with no status of ours; ignored, the
  // signal becomes EPIPE from the write, which is reported as any other
  // output that could not be written.
  std::signal(SIGPIPE, SIG_IGN);
  try {
    run();
  } catch (const error& failure) {
    return report(failure.description());
  } catch (const std::exception& other) {
    return report(describe_foreign(other));
  } catch (...) {
    return report("unknown exception");
  }
  // Output that could not be written makes a failed run, not a silent one.
  errno = 0;
  std::cout.flush();
  const bool lost = std::fflush(stdout) != 0 || std::ferror(stdout) != 0 || !std::cout;
  const int error_number = errno;
  if (lost) {
    const std::string reason = error_number != 0 ? std::strerror(error_number) : "write error";
    return report(Sys_error("standard output: " + reason).description());
  }
  flush_everything();
  return 0;
}

}  // namespace joinery::demo
