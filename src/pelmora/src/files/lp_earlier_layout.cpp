// The layout that earlier versions of the LP writer wrote, read so that their
// files stay readable:
//   NAME production plan
//   VARIABLES
//      x y 17 a+b
//   MAXIMIZE
//      + 3 x + 1 17 + 0.5 x * y - a+b ^ 2 + 10
//   SUBJECT TO
//      c1: + x + y <= 4
//      band: 1 <= + x + 1 17 <= 3
//   QUADRATIC CONSTRAINTS
//      ball: + x ^ 2 + y ^ 2 <= 9
//   BOUNDS           0 <= 17 <= 5
//   BINARIES, GENERALS, SEMI-CONTINUOUS, SEMI-INTEGERS: lists of variables
//   SOS              SOS0: S1 :: x:1 y:2
//   GENERAL CONSTRAINTS
//      switch: b = 1 -> + x + y <= 2
//      top: z = MAX ( x , y ) CONSTANT 0
//   PIECEWISE OBJECTIVES, OBJECTIVES, SCENARIOS as today
//   END
// Keywords stand alone on their line from column 1 on, every other line is
// indented, and every token stands between blanks: a name may hold any
// character but a blank. A name that reads as a number follows a coefficient
// and stands between its two bounds.
#include "files/lp_reader.h"

namespace pelmora::files::lp {

// The earlier writer began every file with the model's NAME line or, without
// a model name, with the VARIABLES section (a model without variables reads
// alike in both layouts); neither is a keyword of today's layout.
bool Reader::is_earlier_layout(std::string_view text) {
  LineReader lines(text);
  std::string_view line;
  std::vector<std::string_view> words;
  while (lines.next(line)) {
    split_tokens(line, words);
    if (words.empty() || words[0][0] == '\\') continue;
    if (line[0] == ' ' || line[0] == '\t') return false;
    return equal_ignoring_case(words[0], "NAME") || (words.size() == 1 && equal_ignoring_case(words[0], "VARIABLES"));
  }
  return false;
}

// Blank-separated tokens, with a label's colon ("c1:") and, in SOS, the colon
// between a member and its weight ("x:1") split off as tokens of their own.
void Reader::earlier_tokens(std::string_view line, int number, std::vector<Token>& out) {
  split_tokens(line, words_);
  for (std::string_view w : words_) {
    size_t colon = w.rfind(':');
    bool label = w.size() > 1 && w.back() == ':' && w != "::";
    bool member = !label && section_ == Section::Sos && colon != std::string_view::npos && colon > 0 && w != "::";
    if (!label && !member) {
      out.push_back({w, number});
      continue;
    }
    out.push_back({w.substr(0, colon), number});
    out.push_back({w.substr(colon, 1), number});
    if (member) out.push_back({w.substr(colon + 1), number});
  }
}

bool Reader::earlier_line(std::string_view line, int number) {
  split_tokens(line, words_);
  if (words_.empty() || words_[0][0] == '\\') return false;
  if (line[0] != ' ' && line[0] != '\t') {
    if (equal_ignoring_case(words_[0], "NAME")) {
      statements();
      d_.name = std::string(rest_of_line(line, words_[0]));
      section_ = Section::None;
      return false;
    }
    if (const Keyword* k = whole_line_keyword(line, false)) {
      start_section(*k);
      return section_ == Section::End;
    }
  }
  switch (section_) {
    case Section::None: syntax_error(file_, number, "text outside a section: '", words_[0], "'");
    case Section::GeneralConstraints:
    case Section::PwlObjectives:
    case Section::Scenarios:
    case Section::Objectives: line_statement(line, number); break;
    default: earlier_tokens(line, number, stream_); break;
  }
  return false;
}

}  // namespace pelmora::files::lp
