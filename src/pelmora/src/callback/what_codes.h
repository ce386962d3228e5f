// The callback "what" codes: the data type of each, whether it is a vector of
// NumVars values, and the where code whose callbacks serve it.
#pragma once

namespace pelmora::callback {

constexpr int kAnyWhere = -1;  // served at every where code except POLLING
constexpr int kMipPhaseSearch = 1;  // the value of the *_PHASE codes: the only MIP phase here

struct WhatCode {
  int what;
  const char* name;
  int type;    // PMR_TYPE_INT, PMR_TYPE_DOUBLE or PMR_TYPE_STRING
  int size;    // 0 a scalar, 1 a vector of NumVars doubles
  int where;   // PMR_CB_* or kAnyWhere
};

// The entry of a what code, or null for a code that does not exist.
const WhatCode* find_what(int what);
// The name of a where code ("MIPSOL").
const char* where_name(int where);
// The *_OPENSCENARIOS what code of a where code, or 0 for one without.
int open_scenarios_code(int where);

}  // namespace pelmora::callback
