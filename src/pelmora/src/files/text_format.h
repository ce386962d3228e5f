// Pieces shared by the text formats: numbers written so that they read back
// exactly, number parsing, splitting lines into blank-separated tokens, and
// syntax errors that name the file and the line.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/errors.h"

namespace pelmora::files {

// Shortest text that reads back as the same double; "inf" and "-inf" for
// values at or beyond +-1e100 (the library's infinity).
std::string format_number(double value);
void append_number(std::string& out, double value);

// Parses a whole token as a number: an optional sign, then a decimal number or
// "inf"/"infinity" (any case, read as +-1e100). NaN and partial numbers fail.
bool parse_number(std::string_view token, double& out);
bool is_number(std::string_view token);
// Parses a whole token as an int.
bool parse_int(std::string_view token, int& out);

// Blank-separated tokens of a line (blanks: space, tab, carriage return).
void split_tokens(std::string_view line, std::vector<std::string_view>& out);
std::string_view trim(std::string_view text);
// The text of a line after one of its tokens (a view into it), without surrounding blanks.
std::string_view rest_of_line(std::string_view line, std::string_view token);

// Walks the lines of a text, counting them from 1.
class LineReader {
 public:
  explicit LineReader(std::string_view text) : text_(text) {}
  bool next(std::string_view& line);
  int number() const { return number_; }

 private:
  std::string_view text_;
  size_t pos_ = 0;
  int number_ = 0;
};

// Calls f(line, tokens, line number) for each line that holds a token and
// whose first token does not begin with `comment`.
template <class F>
void for_each_data_line(std::string_view text, char comment, F&& f) {
  LineReader lines(text);
  std::string_view line;
  std::vector<std::string_view> tokens;
  while (lines.next(line)) {
    split_tokens(line, tokens);
    if (tokens.empty() || tokens[0][0] == comment) continue;
    f(line, tokens, lines.number());
  }
}

// Throws PMR_ERROR_FILE_READ: "File '<name>', line <n>: <parts>".
template <class... Parts>
[[noreturn]] void syntax_error(const std::string& file, int line, const Parts&... parts) {
  fail(PMR_ERROR_FILE_READ, "File '", file, "', line ", line, ": ", parts...);
}

// A token and the line it stands on.
struct Token {
  std::string_view text;
  int line = 0;
};

// A cursor over the tokens of one statement or one section; reading past the
// end gives an empty token on the last line seen.
class TokenCursor {
 public:
  TokenCursor(const std::vector<Token>& tokens, const std::string& file, size_t start = 0)
      : tokens_(&tokens), file_(&file), pos_(start) {}
  bool done() const { return pos_ >= tokens_->size(); }
  size_t position() const { return pos_; }
  const Token& peek(size_t ahead = 0) const;
  const Token& next();
  // Takes the next token when it equals word (ignoring case).
  bool accept(std::string_view word);
  void expect(std::string_view word);
  double number();
  int integer();
  // The next token, which must exist; `what` names it in the error.
  std::string_view word(const char* what);
  int line() const { return peek().line; }
  const std::string& file() const { return *file_; }
  template <class... Parts>
  [[noreturn]] void error(const Parts&... parts) const {
    syntax_error(*file_, line(), parts...);
  }

 private:
  const std::vector<Token>* tokens_;
  const std::string* file_;
  size_t pos_;
  Token end_;
};

bool equal_ignoring_case(std::string_view a, std::string_view b);

}  // namespace pelmora::files
