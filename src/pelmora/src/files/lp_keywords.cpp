#include "files/lp_keywords.h"

#include "files/text_format.h"

namespace pelmora::files::lp {
namespace {

// "GENERAL CONSTRAINTS" before "GENERAL", which would match its first word.
const Keyword kKeywords[] = {
    {"MINIMIZE", Section::Objective, 1},          {"MINIMISE", Section::Objective, 1},
    {"MINIMUM", Section::Objective, 1},           {"MIN", Section::Objective, 1},
    {"MAXIMIZE", Section::Objective, -1},         {"MAXIMISE", Section::Objective, -1},
    {"MAXIMUM", Section::Objective, -1},          {"MAX", Section::Objective, -1},
    {"SUBJECT TO", Section::Constraints, 0},      {"SUCH THAT", Section::Constraints, 0},
    {"ST", Section::Constraints, 0},              {"S.T.", Section::Constraints, 0},
    {"ST.", Section::Constraints, 0},             {"BOUNDS", Section::Bounds, 0},
    {"BOUND", Section::Bounds, 0},                {"BINARIES", Section::Binaries, 0},
    {"BINARY", Section::Binaries, 0},             {"BIN", Section::Binaries, 0},
    {"GENERAL CONSTRAINTS", Section::GeneralConstraints, 0},
    {"GENERALS", Section::Generals, 0},           {"GENERAL", Section::Generals, 0},
    {"GEN", Section::Generals, 0},                {"INTEGERS", Section::Generals, 0},
    {"SEMI-CONTINUOUS", Section::SemiContinuous, 0}, {"SEMIS", Section::SemiContinuous, 0},
    {"SEMI", Section::SemiContinuous, 0},         {"SOS", Section::Sos, 0},
    {"PIECEWISE OBJECTIVES", Section::PwlObjectives, 0},
    {"OBJECTIVES", Section::Objectives, 0},       {"SCENARIOS", Section::Scenarios, 0},
    {"END", Section::End, 0},
};

// Written only by the earlier layout, alone on a line from column 1 on: no
// name of a statement can be taken for them.
const Keyword kEarlierKeywords[] = {
    {"VARIABLES", Section::Variables, 0},
    {"QUADRATIC CONSTRAINTS", Section::QuadraticConstraints, 0},
    {"SEMI-INTEGERS", Section::SemiIntegers, 0},
};

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v'; }

char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// The length of `words` at the start of text (a blank in words matches one or
// more blanks), when a blank or the end of the text follows; else 0.
size_t match_words(std::string_view text, const char* words) {
  size_t i = 0;
  for (const char* w = words; *w; ++w) {
    if (*w == ' ') {
      if (i >= text.size() || !is_blank(text[i])) return 0;
      while (i < text.size() && is_blank(text[i])) ++i;
    } else {
      if (i >= text.size() || upper(text[i]) != *w) return 0;
      ++i;
    }
  }
  return i == text.size() || is_blank(text[i]) ? i : 0;
}

}  // namespace

const Keyword* keyword_at(std::string_view text, size_t& length) {
  for (const Keyword& k : kKeywords)
    if ((length = match_words(text, k.words)) > 0) return &k;
  return nullptr;
}

const Keyword* whole_line_keyword(std::string_view line, bool earlier_only) {
  if (line.empty() || is_blank(line[0])) return nullptr;
  std::string_view text = trim(line);
  for (const Keyword& k : kEarlierKeywords)
    if (match_words(text, k.words) == text.size()) return &k;
  if (earlier_only) return nullptr;
  for (const Keyword& k : kKeywords)
    if (match_words(text, k.words) == text.size()) return &k;
  return nullptr;
}

bool begins_keyword(std::string_view word) {
  for (const Keyword& k : kKeywords) {
    std::string_view words = k.words;
    if (equal_ignoring_case(word, words.substr(0, words.find(' ')))) return true;
  }
  return false;
}

}  // namespace pelmora::files::lp
