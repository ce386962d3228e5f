/*
 * Converts between text and numbers, cuts text into lines and blank-separated tokens, and steps
 * through tokens with errors tied to a line. Lines, tokens and trimmed pieces are views, so the
 * text they were cut from must outlive them. TokenCursor builds its typed reads on peek and the
 * number parsers, and it moves forward only once a token has been accepted.
 */
#include "files/text_format.h"

#include <charconv>
#include <cmath>

#include "pelmora_c.h"

namespace pelmora::files {

void append_number(std::string& out, double value) {
  if (value >= PMR_INFINITY) {
    out += "inf";
  } else if (value <= -PMR_INFINITY) {
    out += "-inf";
  } else {
    char buf[32];
    // to_chars without a precision gives the shortest text that reads back exactly. It writes no
    // terminating zero, hence the append by end pointer.
    auto res = std::to_chars(buf, buf + sizeof buf, value);
    out.append(buf, res.ptr);
  }
}

std::string format_number(double value) {
  std::string out;
  append_number(out, value);
  return out;
}

bool parse_number(std::string_view token, double& out) {
  bool negative = false;
  if (!token.empty() && (token[0] == '+' || token[0] == '-')) {
    negative = token[0] == '-';
    token.remove_prefix(1);
  }
  // from_chars takes a minus itself, so without this test "+-5" would read as -5.
  if (token.empty() || token[0] == '+' || token[0] == '-') return false;
  double v = 0;
  auto res = std::from_chars(token.data(), token.data() + token.size(), v);
  if (res.ptr != token.data() + token.size()) return false;
  if (res.ec == std::errc::result_out_of_range) {
    // A literal beyond the double range is infinite, or zero when its exponent is negative.
    size_t e = token.find_first_of("eE");
    // from_chars leaves v unset when out of range, so the exponent's sign decides: 1e400 becomes
    // infinite, 1e-400 becomes 0.
    v = e != std::string_view::npos && token[e + 1] == '-' ? 0.0 : INFINITY;
  } else if (res.ec != std::errc() || std::isnan(v)) {
    return false;
  }
  // Only a true infinity is replaced; 1e200 stays 1e200 here, though append_number would write it
  // as "inf".
  if (std::isinf(v)) v = PMR_INFINITY;
  out = negative ? -v : v;
  return true;
}

bool is_number(std::string_view token) {
  double ignored;
  return parse_number(token, ignored);
}

bool parse_int(std::string_view token, int& out) {
  // from_chars rejects a leading plus. For "12x" the result is false, yet out already holds 12.
  if (!token.empty() && token[0] == '+') token.remove_prefix(1);
  auto res = std::from_chars(token.data(), token.data() + token.size(), out);
  return !token.empty() && res.ec == std::errc() && res.ptr == token.data() + token.size();
}

void split_tokens(std::string_view line, std::vector<std::string_view>& out) {
  out.clear();
  size_t p = 0, n = line.size();
  while (true) {
    while (p < n && (line[p] == ' ' || line[p] == '\t' || line[p] == '\r')) ++p;
    if (p >= n) return;
    size_t q = p;
    while (q < n && line[q] != ' ' && line[q] != '\t' && line[q] != '\r') ++q;
    out.push_back(line.substr(p, q - p));
    p = q;
  }
}

std::string_view trim(std::string_view text) {
  size_t b = 0, e = text.size();
  while (b < e && (text[b] == ' ' || text[b] == '\t' || text[b] == '\r')) ++b;
  while (e > b && (text[e - 1] == ' ' || text[e - 1] == '\t' || text[e - 1] == '\r')) --e;
  return text.substr(b, e - b);
}

std::string_view rest_of_line(std::string_view line, std::string_view token) {
  // The subtraction is valid only if token is a view into line, not a copy of its text.
  size_t end = static_cast<size_t>(token.data() + token.size() - line.data());
  return trim(line.substr(end));
}

bool LineReader::next(std::string_view& line) {
  if (pos_ >= text_.size()) return false;
  size_t end = text_.find('\n', pos_);
  if (end == std::string_view::npos) end = text_.size();
  line = text_.substr(pos_, end - pos_);
  // Steps over the newline, so "a\n" gives one line and no empty line after it.
  pos_ = end + 1;
  ++number_;
  return true;
}

bool equal_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
    if (x != y) return false;
  }
  return true;
}

const Token& TokenCursor::peek(size_t ahead) const {
  if (pos_ + ahead < tokens_->size()) return (*tokens_)[pos_ + ahead];
  auto& end = const_cast<Token&>(end_);
  // Errors at the end of a statement thus name the line of its last token.
  end.line = tokens_->empty() ? 0 : tokens_->back().line;
  return end_;
}

const Token& TokenCursor::next() {
  const Token& t = peek();
  if (pos_ < tokens_->size()) ++pos_;
  return t;
}

bool TokenCursor::accept(std::string_view word) {
  // Without the done() test, an empty word would match the empty end token and push pos_ past the
  // end.
  if (done() || !equal_ignoring_case(peek().text, word)) return false;
  ++pos_;
  return true;
}

void TokenCursor::expect(std::string_view word) {
  if (accept(word)) return;
  if (done()) error("expected '", word, "' at the end of the statement");
  error("expected '", word, "', found '", peek().text, "'");
}

double TokenCursor::number() {
  if (done()) error("expected a number at the end of the statement");
  double v = 0;
  if (!parse_number(peek().text, v)) error("invalid number '", peek().text, "'");
  // Advancing after the parse lets error() report the line of the bad token, not of its successor.
  ++pos_;
  return v;
}

int TokenCursor::integer() {
  if (done()) error("expected an integer at the end of the statement");
  int v = 0;
  if (!parse_int(peek().text, v)) error("invalid integer '", peek().text, "'");
  ++pos_;
  return v;
}

std::string_view TokenCursor::word(const char* what) {
  if (done()) error("expected ", what, " at the end of the statement");
  return next().text;
}

}  // namespace pelmora::files
