// Statements that the LP and MPS formats write alike (docs/file-formats.md):
//   general constraints other than indicators, e.g.
//     r = MAX ( x1 , x2 ) CONSTANT 3  (LP: r = MAX ( x1 , x2 , 3 ))
//     y = PWL ( x ) POINTS ( 0 , 0 ) ( 1 , 2 )
//     y = POW ( x ) EXPONENT 2.5 OPTIONS FuncPieces=4
//   a piecewise-linear objective:   x POINTS ( 0 , 0 ) ( 1 , 2 )
//   the header of one objective:    OBJECTIVE 1 PRIORITY 2 WEIGHT 1 ABSTOL 1e-06 RELTOL 0 CONSTANT 0 NAME text
//   scenarios:                      SCENARIO 0 NAME text     LB x 1     RHS c1 4
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "files/text_format.h"
#include "files/written_names.h"
#include "model/model.h"

namespace pelmora::files {

// Turns a variable name into its index (the LP reader creates unknown ones).
using VarLookup = std::function<int(const Token&)>;

// ---- general constraints (all kinds but indicators)
// Parses the statement after its label; `t` must end with it. With
// `constants_in_list`, numbers among the operands of MAX and MIN are its
// constant (LP: "r = MAX ( x , y , 3 )"); the form "... ) CONSTANT 3" reads too.
void parse_general_constraint(TokenCursor& t, std::string name, const VarLookup& var, GeneralConstraints& out,
                              bool constants_in_list);
// The statement of general constraint gc, without its label.
void append_general_constraint(std::string& out, const Model& model, int gc, const WrittenNames& names,
                               bool constants_in_list);

// ---- piecewise-linear objectives and PWL constraints: "POINTS ( x , y ) ..."
void parse_points(TokenCursor& t, std::vector<double>& x, std::vector<double>& y);
void append_points(std::string& out, const double* x, const double* y, size_t n);
// "x POINTS ..." lines into data.pwl.
void parse_pwl_objective(TokenCursor& t, const VarLookup& var, ModelData& data);
void append_pwl_objective(std::string& out, const ModelData& data, int var, const WrittenNames& names);

// ---- objectives of a multi-objective model
// Whether the model needs its objective settings written (more than one
// objective, or settings of the only one that differ from the defaults).
bool has_objective_settings(const ModelData& data);
// Parses a header line (tokens of `line`); returns the objective index and
// fills data.objectives[index]; a CONSTANT of objective 0 sets data.obj_constant.
// `given` marks the objectives seen so far; one given twice is an error.
int parse_objective_header(std::string_view line, const std::vector<Token>& tokens, const std::string& file,
                           ModelData& data, std::vector<char>& given);
void append_objective_header(std::string& out, const ModelData& data, int k, bool with_constant);

// ---- scenarios
bool is_scenario_header(const std::vector<Token>& tokens);
// A header line starts a scenario; other lines change one value of the last one.
void parse_scenario_line(std::string_view line, const std::vector<Token>& tokens, const std::string& file,
                         const VarLookup& var, const std::function<int(const Token&)>& row, ModelData& data);
void append_scenarios(std::string& out, const ModelData& data, const WrittenNames& names);

}  // namespace pelmora::files
