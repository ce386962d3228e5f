// The element names a model file is written with: the model's own names
// where the format can hold them, generated ones (C3, R3, ...) for unnamed
// elements, and for the formats with generic names the generated names of
// every element. A name that the file could not hold or that another element
// of the same name space already carries is replaced by a generated name that
// no other element carries; the caller says so in the log.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "model/model.h"

namespace pelmora::files {

enum class NameSyntax { Mps, Lp };

struct WrittenNames {
  std::vector<std::string> vars, rows, qconstrs, gens;
  // LP: per linear row, the variable that carries the row's range ("" for a
  // row that is not a range).
  std::vector<std::string> range_vars;
  // MPS: the objective row, a name no other row carries.
  std::string objective_row;
  // Names that could not be written as they stand, and the first of them.
  int replaced = 0;
  std::string first_replaced;  // "variable 'x y' as 'C0'"
};

WrittenNames written_names(const Model& model, bool generic, NameSyntax syntax, const std::string& file);

// The log line that reports names written under generated ones, or "" when
// every name was written as it stands.
std::string replaced_names_notice(const WrittenNames& names, const std::string& file);

// Refuses a free text (model, objective or scenario name) that would break
// its line.
void check_line_text(const std::string& text, const char* what, const std::string& file);

// "variable", "constraint", ...: one element of a kind, in messages.
const char* singular(Kind kind);

// Tokens with a meaning of their own in the statements both formats share.
bool is_reserved_token(std::string_view token);

// Whether the LP format can hold a name as it stands: whether our reader
// gives it back whole wherever the writer puts it. 1 to 255 bytes without
// blanks, control characters or backslashes; no number at its start (a digit,
// or a period before a digit), no operator (+ - * ^ / < > = : [ ]) outside a
// bracket that the name opens and closes after its first character (x[0,1]
// and cap[a-b,c] are held); no keyword of the format and no word that begins
// one, nor infinity or free.
bool lp_can_hold(std::string_view name);

// Whether a general constraint is an indicator that the common syntax of both
// formats can place in its own section (LP: among the constraints; MPS: the
// INDICATORS section) without changing the order of the general
// constraints: true when no other kind comes before an indicator.
bool indicators_come_first(const GeneralConstraints& gen);

}  // namespace pelmora::files
