#include "script.hpp"

#include <array>
#include <cstdint>
#include <set>
#include <utility>

#include "keys.hpp"
#include "lexer.hpp"

namespace joinery::tool {

namespace {

// Words that cannot name a set. An operation that expression() handles has to be listed here:
// otherwise a set could be given that name, and "x = NAME" would be read as the operation and not
// as a copy.
constexpr std::array<std::string_view, 12> keywords = {"draw", "node",  "add",       "remove", "union", "inter",
                                                       "diff", "split", "partition", "even",   "odd",   "below"};

bool keyword(std::string_view word) {
  for (const std::string_view k : keywords) {
    if (word == k) return true;
  }
  return false;
}

// Takes ASCII letters, digits and '_' whatever the locale: "a_1" passes, "1a" and the empty word
// do not.
bool name_like(std::string_view word) {
  const auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; };
  const auto digit = [](char c) { return c >= '0' && c <= '9'; };
  if (word.empty() || !letter(word.front())) return false;
  for (const char c : word) {
    if (!letter(c) && !digit(c)) return false;
  }
  return true;
}

// What an error message calls a token.
std::string described(const token& t) {
  switch (t.kind) {
    case token_kind::end_of_line:
    case token_kind::end:
      return "the end of the line";
    default:
      return shown(t.text);
  }
}

template <class Key>
class parser {
 public:
  parser(std::string_view text, std::string file) : words_(text, std::move(file)) {}

  // A line end met here belongs to a blank line, because the one that closes a statement was
  // already taken with it. When the text's end closed the last statement, the lexer is asked once
  // more and has to answer with the end again.
  script<Key> parse() {
    script<Key> result;
    result.file = words_.file();
    for (;;) {
      token first = words_.next();
      if (first.kind == token_kind::end) break;
      if (first.kind == token_kind::end_of_line) continue;
      result.statements.push_back(statement_from(std::move(first)));
    }
    return result;
  }

 private:
  [[nodiscard]] tool_error error_at(const token& t, const std::string& message) const {
    return words_.at(t.at).error(message);
  }

  // Notes the last token before a line end, which is where the statement's text stops. Tokens
  // inside a statement must be read through here, or the text kept for headings would be cut off
  // early.
  token next() {
    token t = words_.next();
    if (t.kind != token_kind::end_of_line && t.kind != token_kind::end) text_end_ = t;
    return t;
  }

  statement<Key> statement_from(token first) {
    statement<Key> s;
    s.at = first.at;
    text_end_ = first;
    const token second = next();
    if (first.kind == token_kind::word && first.text == "draw" && second.kind != token_kind::equals) {
      s.op = operation::draw;
      s.operands.push_back(known_name(second));
      token file = next();
      if (file.is_word()) {
        s.file = std::string(file.word());
        s.file_at = file.at;
        if (s.file->empty()) throw error_at(file, "expected a file name, found an empty one");
        if (s.file->find('\0') != std::string::npos) {
          throw error_at(file, "a file name cannot hold a NUL byte: " + shown(*s.file));
        }
        file = next();
      }
      end_of_statement(file);
    } else {
      s.results.push_back(new_name(first));
      token equals = second;
      if (second.kind != token_kind::equals) {
        s.results.push_back(new_name(second));
        if (s.results[0] == s.results[1]) throw error_at(second, "the two names are the same: " + shown(second.text));
        equals = next();
        if (equals.kind != token_kind::equals) throw error_at(equals, "expected '=', found " + described(equals));
      }
      expression(s, equals);
    }
    s.text = std::string(words_.span(first, text_end_));
    for (const std::string& name : s.results) defined_.insert(name);
    return s;
  }

  // The result names must already be in the statement, since their number is checked against the
  // operation. That check follows the operands, so a bad key is reported before a wrong number of
  // names.
  void expression(statement<Key>& s, const token& equals) {
    const token head = next();
    if (head.kind == token_kind::open_bracket) {
      s.op = operation::keys;
      // "[]" is accepted and leaves the keys empty. A list may not run over a line end, and the
      // error for that points at the '[' and not at the end of the line.
      for (token t = next(); t.kind != token_kind::close_bracket; t = next()) {
        if (!t.is_word()) {
          if (t.kind == token_kind::end_of_line || t.kind == token_kind::end) {
            throw error_at(head, "unbalanced bracket: '[' is never closed");
          }
          throw error_at(t, "expected a key or ']', found " + described(t));
        }
        s.keys.push_back(key(t));
      }
      one_result(s, equals);
      end_of_statement(next());
      return;
    }
    if (head.kind != token_kind::word)
      throw error_at(head, "expected an operation or a name, found " + described(head));
    const std::string_view op = head.text;
    if (op == "node") {
      s.op = operation::shape;
      // Reads exactly one shape and nothing after it, so the shared check at the bottom sees the
      // next token.
      s.shape = shape();
      one_result(s, equals);
    } else if (op == "add" || op == "remove") {
      s.op = op == "add" ? operation::add : operation::remove;
      s.operands.push_back(known_name(next()));
      token t = next();
      if (!t.is_word()) throw error_at(t, "expected a key, found " + described(t));
      // At least one key is needed, and the loop runs until a token is no word. That token is
      // already the one after the statement, so this branch checks it and returns; the shared
      // check below would read on into the next line.
      for (; t.is_word(); t = next()) s.keys.push_back(key(t));
      one_result(s, equals);
      end_of_statement(t);
      return;
    } else if (op == "union" || op == "inter" || op == "diff") {
      s.op = op == "union" ? operation::union_ : op == "inter" ? operation::inter : operation::diff;
      s.operands.push_back(known_name(next()));
      s.operands.push_back(known_name(next()));
      one_result(s, equals);
    } else if (op == "split") {
      s.op = operation::split;
      s.operands.push_back(known_name(next()));
      const token k = next();
      if (!k.is_word()) throw error_at(k, "expected the key to split at, found " + described(k));
      s.keys.push_back(key(k));
      two_results(s, head);
    } else if (op == "partition") {
      s.op = operation::partition;
      s.operands.push_back(known_name(next()));
      test(s);
      // Any other word is taken for a set to copy, and known_name refuses it if no such set was
      // made. Keywords such as "even" or "draw" fall through to the error below.
      two_results(s, head);
    } else if (!keyword(op)) {
      s.op = operation::copy;
      s.operands.push_back(known_name(head));
      one_result(s, equals);
    } else {
      throw error_at(head, shown(op) + " is no operation that makes a set");
    }
    end_of_statement(next());
  }

  // Reads the test of a partition. The even and odd tests leave the keys empty, while below stores
  // its bound as the statement's key.
  void test(statement<Key>& s) {
    const token t = next();
    if (t.kind == token_kind::word && (t.text == "even" || t.text == "odd")) {
      if constexpr (!integer_keys<Key>) {
        throw error_at(t, shown(t.text) + " needs integer keys, and --strings makes them strings");
      }
      s.test = t.text == "even" ? test_kind::even : test_kind::odd;
      return;
    }
    if (t.kind == token_kind::word && t.text == "below") {
      s.test = test_kind::below;
      const token k = next();
      if (!k.is_word()) throw error_at(k, "expected the bound of below, found " + described(k));
      s.keys.push_back(key(k));
      return;
    }
    throw error_at(t, "expected a test (even, odd or below KEY), found " + described(t));
  }

  // For "a b = union x y" the error points at the '=', just after the name too many.
  void one_result(const statement<Key>& s, const token& equals) const {
    if (s.results.size() != 1) {
      throw error_at(
          equals, "two names take a split or a partition, and " + std::string(operation_name(s.op)) + " makes one set");
    }
  }

  // For "a = split s 5" the error points at the word split, whose need for two names is not met.
  void two_results(const statement<Key>& s, const token& head) const {
    if (s.results.size() != 2) {
      throw error_at(head, std::string(operation_name(s.op)) + " makes two sets: write two names before '='");
    }
  }

  // Takes a token that was already read and reads none itself. A stray ')' has a message of its
  // own, as it is more likely a slip in a shape than an extra word.
  void end_of_statement(const token& t) {
    if (t.kind == token_kind::close_paren) throw error_at(t, "unbalanced parenthesis: ')' closes nothing");
    if (t.kind != token_kind::end_of_line && t.kind != token_kind::end) {
      throw error_at(t, "unexpected " + described(t) + " after the statement");
    }
  }

  Key key(const token& t) { return read_key<Key>(t.word(), words_.at(t.at)); }

  std::string new_name(const token& t) const {
    if (t.kind == token_kind::word && name_like(t.text) && !keyword(t.text)) return std::string(t.text);
    if (t.kind == token_kind::word && keyword(t.text)) throw error_at(t, shown(t.text) + " is a keyword, not a name");
    throw error_at(t, "expected a name, found " + described(t));
  }

  // Goes through new_name first, so that a keyword or a malformed word is reported as such and not
  // as an unknown name.
  std::string known_name(const token& t) {
    std::string name = new_name(t);
    if (defined_.count(name) == 0) throw error_at(t, "unknown name " + shown(name));
    return name;
  }

  // shape = "." | KEY | "(" shape KEY shape ")", read with a stack of the
  // parentheses still open rather than by recursion, so that a chain of any
  // length is read. Written in order, a shape's keys are its in-order walk,
  // so they must come in increasing order.
  tree<Key> shape() {
    // A node whose ')' has not come yet. Without a key it still waits for its left shape; with
    // one, the left side is done and it waits for the right.
    struct open {
      place at;
      tree<Key> left;
      std::optional<Key> key;
    };
    std::vector<open> stack;
    // One value serves the whole shape, however deep the key stands, because keys are met in their
    // in-order sequence. An equal key is refused as well: "(1 1 .)" is out of order.
    std::optional<Key> previous;
    const auto checked_key = [&](const token& t) {
      Key k = key(t);
      if (previous && !(*previous < k)) {
        throw error_at(t, "shape out of order: " + shown(key_label(k)) + " comes after " + shown(key_label(*previous)) +
                              ", and a shape's keys increase from left to right");
      }
      previous = k;
      return k;
    };
    // For "(. 1 (. 2 .))" the outer node takes an empty left side and key 1, then the inner one is
    // opened and takes an empty left side and key 2. The last '.' is the inner right side; the
    // first ')' makes node 2, which becomes the right side of node 1 at the second ')'.
    for (;;) {
      // One whole shape, or the opening of one.
      token t = next();
      tree<Key> made;
      if (t.kind == token_kind::open_paren) {
        stack.push_back({t.at, {}, std::nullopt});
        continue;
      }
      // The empty tree is a '.' of kind word only. A token of another kind that is_word() accepts
      // is read as a key, even if its text is a dot.
      if (t.kind == token_kind::word && t.text == ".") {
        // the empty tree
      } else if (t.is_word()) {
        // A bare key is short for a leaf: 5 means the same as "(. 5 .)".
        made = node(tree<Key>{}, checked_key(t), tree<Key>{});
      } else {
        if (!stack.empty() && (t.kind == token_kind::end_of_line || t.kind == token_kind::end)) {
          throw words_.at(stack.back().at).error("unbalanced parenthesis: '(' is never closed");
        }
        if (stack.empty() && t.kind == token_kind::close_paren) {
          throw error_at(t, "unbalanced parenthesis: ')' closes nothing");
        }
        throw error_at(t, "expected a shape ('.', a key or '('), found " + described(t));
      }
      // Hand it to the parentheses it completes, innermost first.
      for (;;) {
        // With no parenthesis open the shape is complete, and what follows is left for the caller.
        if (stack.empty()) return made;
        open& top = stack.back();
        if (!top.key) {
          top.left = std::move(made);
          const token k = next();
          if (!k.is_word() || (k.kind == token_kind::word && k.text == ".")) {
            if (k.kind == token_kind::end_of_line || k.kind == token_kind::end) {
              throw words_.at(top.at).error("unbalanced parenthesis: '(' is never closed");
            }
            throw error_at(k, "expected the key of the node opened at column " + std::to_string(top.at.column) +
                                  ", found " + described(k));
          }
          // The node now has its left side and key, so the inner loop is left to read the right
          // shape.
          top.key = checked_key(k);
          break;
        }
        const token close = next();
        if (close.kind != token_kind::close_paren) {
          if (close.kind == token_kind::end_of_line || close.kind == token_kind::end) {
            throw words_.at(top.at).error("unbalanced parenthesis: '(' is never closed");
          }
          throw error_at(close, "expected ')', found " + described(close));
        }
        // The finished node becomes the shape handed to the next parenthesis out. Its parts are
        // moved from the stack before pop_back(), after which top refers to nothing.
        made = node(std::move(top.left), std::move(*top.key), std::move(made));
        stack.pop_back();
      }
    }
  }

  lexer words_;
  token text_end_;  // the last token that belongs to the statement's text
  std::set<std::string> defined_;
};

}  // namespace

// These words are put into error messages, so they must read well before "makes one set" or "makes
// two sets"; that is why a list and a copy have phrases here. With no default case, a compiler can
// warn of an operation that was left out.
std::string_view operation_name(operation op) noexcept {
  switch (op) {
    case operation::keys:
      return "a list";
    case operation::shape:
      return "node";
    case operation::add:
      return "add";
    case operation::remove:
      return "remove";
    case operation::union_:
      return "union";
    case operation::inter:
      return "inter";
    case operation::diff:
      return "diff";
    case operation::copy:
      return "a name";
    case operation::split:
      return "split";
    case operation::partition:
      return "partition";
    case operation::draw:
      return "draw";
  }
  return "?";
}

template <class Key>
script<Key> parse_script(std::string_view text, std::string file) {
  return parser<Key>(text, std::move(file)).parse();
}

// The template is defined in this file alone, so each key type the tool uses needs a line here;
// without one, the program would not link.
template script<std::int64_t> parse_script(std::string_view, std::string);
template script<std::string> parse_script(std::string_view, std::string);

}  // namespace joinery::tool
