// Splitting the text of LP statements into tokens, with or without blanks
// between them: "c1:2x+3y<=4" reads as c1 : 2 x + 3 y <= 4.
//   operators   + - * ^ / [ ] : :: -> < <= =< > >= => = ==
//   numbers     12  1.5  .5  2e-3  (a sign is an operator of its own)
//   names       everything else up to a blank or an operator; brackets that
//               open inside a name close inside it (x[1,2] is one name)
// A backslash starts a comment that runs to the end of the line.
#pragma once

#include <string_view>
#include <vector>

#include "files/text_format.h"

namespace pelmora::files::lp {

// Appends the tokens of one line.
void lex_line(std::string_view line, int number, std::vector<Token>& out);

// Whether a token is a number in the sense of the lexer (digits first) or
// one of the words for infinity ("inf", "infinity", any case).
bool is_numeric(std::string_view t);
bool is_infinity_word(std::string_view t);
// An operator or punctuation token: not a name, not a number.
bool is_operator(std::string_view t);

}  // namespace pelmora::files::lp
