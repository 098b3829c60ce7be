#include "comparison.hpp"

#include <cstddef>
#include <utility>

namespace joinery::tool {

namespace {

constexpr std::size_t schemes = std::size(every_balance);

// What one scheme's run of one statement makes, or draws, by name.
template <class Key>
class collected final : public steps<Key> {
 public:
  explicit collected(steps<Key>* also) : also_(also) {}

  void assigned(const statement<Key>& s, const std::vector<named_set<Key>>& results,
                const scheme_set<Key>& before) override {
    for (const named_set<Key>& r : results) sets.push_back(r);
    if (also_ != nullptr) also_->assigned(s, results, before);
  }
  void traced(const statement<Key>&, const std::string&, const std::vector<join_call<Key>>&) override {}
  void drawn(const statement<Key>& s, const scheme_set<Key>& t) override {
    sets.push_back({s.operands[0], t});
    if (also_ != nullptr) also_->drawn(s, t);
  }

  std::vector<named_set<Key>> sets;

 private:
  steps<Key>* also_;
};

// Statements longer than this are cut short in the page's headings.
constexpr std::size_t longest_heading = 120;

}  // namespace

template <class Key>
comparison<Key>::comparison(html_page& page, const std::string& script_file,
                            std::function<drawing::style(balance)> style_of)
    : page_(&page), script_file_(script_file), style_of_(std::move(style_of)) {}

template <class Key>
void comparison<Key>::run(const script<Key>& s, balance own, steps<Key>& files, progress& report) {
  std::vector<interpreter<Key>> runs;
  runs.reserve(schemes);
  for (const balance b : every_balance) runs.emplace_back(operations_of<Key>(b), false, report);
  for (std::size_t i = 0; i < s.statements.size(); ++i) {
    std::vector<shown> sets;
    for (std::size_t j = 0; j < schemes; ++j) {
      collected<Key> made(every_balance[j] == own ? &files : nullptr);
      runs[j].run_statement(s, i, made);
      // Every scheme makes the same sets of a statement, in the same order.
      if (j == 0) {
        for (const named_set<Key>& r : made.sets) sets.push_back({r.name, {}});
      }
      for (std::size_t k = 0; k < made.sets.size(); ++k) sets[k].under.push_back(std::move(made.sets[k].set));
    }
    if (!sets.empty()) row(s.statements[i], sets);
  }
}

template <class Key>
void comparison<Key>::row(const statement<Key>& s, const std::vector<shown>& sets) {
  const std::string text = s.text.size() <= longest_heading ? s.text : s.text.substr(0, longest_heading) + "...";
  page_->heading(html_text(script_file_) + ":" + std::to_string(s.at.line) + ": <code>" + html_text(text) + "</code>");
  for (const shown& set : sets) {
    std::vector<figure_part> parts;
    for (std::size_t j = 0; j < schemes; ++j) {
      const scheme_set<Key>& t = set.under[j];
      const std::string title(balance_title(every_balance[j]));
      const drawing::style look = style_of_(every_balance[j]);
      parts.push_back(
          {set.name + " under " + title, [&t, look](pictures::byte_sink& sink) { t.draw(sink, look); },
           "<b>" + html_text(title) + "</b>: " + (t ? "height " + std::to_string(t.height()) : std::string("empty"))});
    }
    const std::size_t n = set.under.front().size();
    page_->figure(parts, html_text(set.name) + ": " +
                             (n == 0 ? std::string("empty") : std::to_string(n) + (n == 1 ? " key" : " keys")) +
                             ", under each scheme");
  }
}

template class comparison<std::int64_t>;
template class comparison<std::string>;

}  // namespace joinery::tool
