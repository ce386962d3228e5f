// A model with scenarios: each scenario (the base model with its changes) is
// solved in turn, on the model's parameters, callback and warm start.
//
// The results are those of scenario 0's solve (X, ObjVal, ObjBound, the
// duals, the pool, ...), with each scenario's solution, objective value and
// bound kept for ScenNX, ScenNObjVal and ScenNObjBound; Runtime and the
// iteration and node counts are those of all the solves. TimeLimit, terminate
// and Ctrl-C stop the sequence, leaving the scenarios after the one they
// stopped unsolved; every other limit holds for each scenario's solve alone.
//
// Status speaks for the set: TIME_LIMIT or INTERRUPTED when the sequence was
// stopped; else the status of the first scenario that ended neither OPTIMAL
// nor INFEASIBLE; else INFEASIBLE when every scenario is, OPTIMAL otherwise.
// The MIP callbacks report the scenarios not finished yet (the one being
// solved included) as *_OPENSCENARIOS.
#pragma once

#include "model/model.h"
#include "solve/optimize.h"

namespace pelmora::solve {

// The model is updated and has scenarios.
void optimize_scenarios(Model& model, const SolveStart& start);

}  // namespace pelmora::solve
