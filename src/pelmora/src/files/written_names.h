// The element names a model file is written with: the model's own names
// (generated ones, C3 or R3, for unnamed elements), or, for the formats with
// generic names, the generated names of every element. A name that the file
// could not read back (a blank in it, a clash with another name, ...) is
// refused before anything is written.
#pragma once

#include <string>
#include <vector>

#include "model/model.h"

namespace pelmora::files {

enum class NameSyntax { Mps, Lp };

struct WrittenNames {
  std::vector<std::string> vars, rows, qconstrs, gens;
};

WrittenNames written_names(const Model& model, bool generic, NameSyntax syntax, const std::string& file);

// Refuses a free text (model, objective or scenario name) that would break
// its line.
void check_line_text(const std::string& text, const char* what, const std::string& file);

// A name for the objective row that no other row of the file carries.
std::string objective_row_name(const WrittenNames& names);

// "variable", "constraint", ...: one element of a kind, in messages.
const char* singular(Kind kind);

// Tokens with a meaning of their own in the statements both formats share.
bool is_reserved_token(std::string_view token);

}  // namespace pelmora::files
