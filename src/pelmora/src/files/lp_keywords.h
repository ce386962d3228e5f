// The section keywords of the LP format: those a line begins with (any
// indentation and letter case, several blanks between their words), and
// those of the layout that earlier versions of the writer used, where a
// keyword stood alone on its line from column 1 on.
#pragma once

#include <string_view>

namespace pelmora::files::lp {

enum class Section {
  None, Variables, Objective, Constraints, QuadraticConstraints, Bounds, Binaries, Generals, SemiContinuous,
  SemiIntegers, Sos, GeneralConstraints, PwlObjectives, Objectives, Scenarios, End
};

struct Keyword {
  const char* words;  // upper case, single blanks
  Section section;
  int sense;          // of the objective sections
};

// The keyword at the start of a trimmed line and its length there, or null.
const Keyword* keyword_at(std::string_view text, size_t& length);

// The keyword that a line beginning in column 1 spells whole, or null; with
// `earlier_only` only the sections that just the earlier layout has
// (VARIABLES, QUADRATIC CONSTRAINTS, SEMI-INTEGERS).
const Keyword* whole_line_keyword(std::string_view line, bool earlier_only);

// Whether a word begins a keyword (letter case ignored): a name that is such
// a word would be taken for the keyword at the start of a line.
bool begins_keyword(std::string_view word);

}  // namespace pelmora::files::lp
