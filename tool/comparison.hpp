// A page that compares the balancing schemes (--compare): each statement
// runs under every scheme in turn, and every set it makes, or draws, is
// shown under each side by side, labelled with its scheme and its height,
// so that a reader sees how the same union or insertion comes out under
// each. The pictures that draw statements write go where they would without
// the comparison, drawn under the run's own scheme (--balance).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "interpreter.hpp"
#include "page.hpp"
#include "script.hpp"

namespace joinery::tool {

template <class Key>
class comparison {
 public:
  // Rows go onto `page`, which must outlive the comparison; each scheme's
  // sets are drawn in its style from `style_of`.
  comparison(html_page& page, const std::string& script_file, std::function<drawing::style(balance)> style_of);

  // Runs `s` under every scheme, statement by statement; the run under
  // `own` also hands what it does to `files`.
  void run(const script<Key>& s, balance own, steps<Key>& files, progress& report);

 private:
  struct shown {
    std::string name;
    std::vector<scheme_set<Key>> under;  // by scheme, in the order of every_balance
  };
  void row(const statement<Key>& s, const std::vector<shown>& sets);

  html_page* page_;
  std::string script_file_;
  std::function<drawing::style(balance)> style_of_;
};

extern template class comparison<std::int64_t>;
extern template class comparison<std::string>;

}  // namespace joinery::tool
