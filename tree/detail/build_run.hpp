// A build's records placed together, by a storage policy that can.
#pragma once

#include <cstddef>

namespace joinery::detail {

// While alive, the records of a tree made on this thread are one build's
// (of about `count` records), for a storage policy that places them
// together (storage.hpp's sized_run): `outermost` for the run of the whole
// build, not of one worker's part of it. Nothing, for a policy that does
// not.
template <class Tree>
class build_run {
  using storage = typename Tree::storage_type;
  using record = typename Tree::record;

 public:
  build_run(std::size_t count, bool outermost) : run_(count, outermost) {}

 private:
  struct no_run {
    no_run(std::size_t, bool) noexcept {}
  };
  template <class Storage>
  static auto run_of(int) -> typename Storage::template sized_run<record>;
  template <class Storage>
  static auto run_of(long) -> no_run;
  decltype(run_of<storage>(0)) run_;
};

}  // namespace joinery::detail
