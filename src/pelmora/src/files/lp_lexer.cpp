#include "files/lp_lexer.h"

#include <cstring>

namespace pelmora::files::lp {
namespace {

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_operator_char(char c) { return c != '\0' && std::strchr("+-*^/[]<>=:\\", c) != nullptr; }

// The length of the number that starts at line[i] (digits, fraction, exponent).
size_t number_length(std::string_view line, size_t i) {
  size_t start = i, n = line.size();
  while (i < n && is_digit(line[i])) ++i;
  if (i < n && line[i] == '.') {
    ++i;
    while (i < n && is_digit(line[i])) ++i;
  }
  if (i < n && (line[i] == 'e' || line[i] == 'E')) {
    size_t j = i + 1;
    if (j < n && (line[j] == '+' || line[j] == '-')) ++j;
    if (j < n && is_digit(line[j])) {
      i = j;
      while (i < n && is_digit(line[i])) ++i;
    }
  }
  return i - start;
}

// The length of the name that starts at line[i]: up to a blank or an
// operator; within a bracket that the name opened, anything but a blank.
size_t name_length(std::string_view line, size_t i) {
  size_t start = i, n = line.size();
  int depth = 0;
  for (; i < n && !is_blank(line[i]) && line[i] != '\\'; ++i) {
    char c = line[i];
    if (c == '[') {
      ++depth;
    } else if (c == ']') {
      if (depth == 0) break;
      --depth;
    } else if (depth == 0 && is_operator_char(c)) {
      break;
    }
  }
  return i - start;
}

}  // namespace

void lex_line(std::string_view line, int number, std::vector<Token>& out) {
  static const char* const kPairs[] = {"<=", "=<", ">=", "=>", "==", "->", "::"};
  size_t i = 0, n = line.size();
  while (i < n) {
    char c = line[i];
    if (is_blank(c)) {
      ++i;
      continue;
    }
    if (c == '\\') return;  // a comment to the end of the line
    size_t length = 0;
    for (const char* pair : kPairs)
      if (i + 1 < n && c == pair[0] && line[i + 1] == pair[1]) length = 2;
    if (length == 0) {
      if (is_operator_char(c)) length = 1;
      else if (is_digit(c) || (c == '.' && i + 1 < n && is_digit(line[i + 1]))) length = number_length(line, i);
      else length = name_length(line, i);
    }
    out.push_back({line.substr(i, length), number});
    i += length;
  }
}

bool is_infinity_word(std::string_view t) {
  return equal_ignoring_case(t, "inf") || equal_ignoring_case(t, "infinity");
}

bool is_numeric(std::string_view t) {
  return !t.empty() && (is_digit(t[0]) || (t[0] == '.' && t.size() > 1 && is_digit(t[1])));
}

bool is_operator(std::string_view t) { return !t.empty() && is_operator_char(t[0]); }

}  // namespace pelmora::files::lp
