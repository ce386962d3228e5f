/*
 * Holds the fixed table behind the callback codes and answers lookups in it. Each entry ties a
 * what code to its printable name, data type, shape and the where code that serves it, and
 * find_what scans the entries in order. The two other functions work from a where code alone,
 * without the table.
 */
#include "callback/what_codes.h"

#include "pelmora_c.h"

namespace pelmora::callback {
namespace {

constexpr int I = PMR_TYPE_INT, D = PMR_TYPE_DOUBLE, S = PMR_TYPE_STRING;

// Builds the code and its text from one name, so they cannot drift apart: W(MIP_PHASE, ...) gives
// PMR_CB_MIP_PHASE and "MIP_PHASE", without the prefix.
#define W(name, type, size, where) {PMR_CB_##name, #name, type, size, where}
// RUNTIME and WORK carry kAnyWhere, which equals no single where code, so a comparison with the
// current where must treat it separately.
constexpr WhatCode kWhatCodes[] = {
    W(PRE_COLDEL, I, 0, PMR_CB_PRESOLVE),
    W(PRE_ROWDEL, I, 0, PMR_CB_PRESOLVE),
    W(PRE_SENCHG, I, 0, PMR_CB_PRESOLVE),
    W(PRE_BNDCHG, I, 0, PMR_CB_PRESOLVE),
    W(PRE_COECHG, I, 0, PMR_CB_PRESOLVE),
    W(SPX_ITRCNT, D, 0, PMR_CB_SIMPLEX),
    W(SPX_OBJVAL, D, 0, PMR_CB_SIMPLEX),
    W(SPX_PRIMINF, D, 0, PMR_CB_SIMPLEX),
    W(SPX_DUALINF, D, 0, PMR_CB_SIMPLEX),
    W(SPX_ISPERT, I, 0, PMR_CB_SIMPLEX),
    W(MIP_OBJBST, D, 0, PMR_CB_MIP),
    W(MIP_OBJBND, D, 0, PMR_CB_MIP),
    W(MIP_NODCNT, D, 0, PMR_CB_MIP),
    W(MIP_SOLCNT, I, 0, PMR_CB_MIP),
    W(MIP_CUTCNT, I, 0, PMR_CB_MIP),
    W(MIP_NODLFT, D, 0, PMR_CB_MIP),
    W(MIP_ITRCNT, D, 0, PMR_CB_MIP),
    W(MIP_OPENSCENARIOS, I, 0, PMR_CB_MIP),
    W(MIP_PHASE, I, 0, PMR_CB_MIP),
    W(MIPSOL_SOL, D, 1, PMR_CB_MIPSOL),
    W(MIPSOL_OBJ, D, 0, PMR_CB_MIPSOL),
    W(MIPSOL_OBJBST, D, 0, PMR_CB_MIPSOL),
    W(MIPSOL_OBJBND, D, 0, PMR_CB_MIPSOL),
    W(MIPSOL_NODCNT, D, 0, PMR_CB_MIPSOL),
    W(MIPSOL_SOLCNT, I, 0, PMR_CB_MIPSOL),
    W(MIPSOL_OPENSCENARIOS, I, 0, PMR_CB_MIPSOL),
    W(MIPSOL_PHASE, I, 0, PMR_CB_MIPSOL),
    W(MIPNODE_STATUS, I, 0, PMR_CB_MIPNODE),
    W(MIPNODE_REL, D, 1, PMR_CB_MIPNODE),
    W(MIPNODE_OBJBST, D, 0, PMR_CB_MIPNODE),
    W(MIPNODE_OBJBND, D, 0, PMR_CB_MIPNODE),
    W(MIPNODE_NODCNT, D, 0, PMR_CB_MIPNODE),
    W(MIPNODE_SOLCNT, I, 0, PMR_CB_MIPNODE),
    W(MIPNODE_BRVAR, I, 0, PMR_CB_MIPNODE),
    W(MIPNODE_OPENSCENARIOS, I, 0, PMR_CB_MIPNODE),
    W(MIPNODE_PHASE, I, 0, PMR_CB_MIPNODE),
    W(MSG_STRING, S, 0, PMR_CB_MESSAGE),
    W(RUNTIME, D, 0, kAnyWhere),
    W(WORK, D, 0, kAnyWhere),
    W(BARRIER_ITRCNT, I, 0, PMR_CB_BARRIER),
    W(BARRIER_PRIMOBJ, D, 0, PMR_CB_BARRIER),
    W(BARRIER_DUALOBJ, D, 0, PMR_CB_BARRIER),
    W(BARRIER_PRIMINF, D, 0, PMR_CB_BARRIER),
    W(BARRIER_DUALINF, D, 0, PMR_CB_BARRIER),
    W(BARRIER_COMPL, D, 0, PMR_CB_BARRIER),
    W(MULTIOBJ_OBJCNT, I, 0, PMR_CB_MULTIOBJ),
    W(MULTIOBJ_SOLCNT, I, 0, PMR_CB_MULTIOBJ),
    W(MULTIOBJ_SOL, D, 1, PMR_CB_MULTIOBJ),
    W(IIS_CONSTRMIN, I, 0, PMR_CB_IIS),
    W(IIS_CONSTRMAX, I, 0, PMR_CB_IIS),
    W(IIS_CONSTRGUESS, I, 0, PMR_CB_IIS),
    W(IIS_BOUNDMIN, I, 0, PMR_CB_IIS),
    W(IIS_BOUNDMAX, I, 0, PMR_CB_IIS),
    W(IIS_BOUNDGUESS, I, 0, PMR_CB_IIS),
};
#undef W

}  // namespace

const char* where_name(int where) {
  // The position is the where code, so 3 gives "MIP". A further name also needs the bound of 10
  // below raised, or it is reported as "unknown".
  static const char* const kNames[] = {"POLLING", "PRESOLVE", "SIMPLEX", "MIP",      "MIPSOL",
                                       "MIPNODE", "MESSAGE",  "BARRIER", "MULTIOBJ", "IIS"};
  return where >= 0 && where < 10 ? kNames[where] : "unknown";
}

int open_scenarios_code(int where) {
  switch (where) {
    case PMR_CB_MIP: return PMR_CB_MIP_OPENSCENARIOS;
    case PMR_CB_MIPSOL: return PMR_CB_MIPSOL_OPENSCENARIOS;
    case PMR_CB_MIPNODE: return PMR_CB_MIPNODE_OPENSCENARIOS;
    // Zero stands for "no such code", so callers must test for it before using the result as a
    // what code.
    default: return 0;
  }
}

// The result points into the static table: it stays valid for the life of the process and is not
// to be freed.
const WhatCode* find_what(int what) {
  for (const WhatCode& w : kWhatCodes)
    if (w.what == what) return &w;
  return nullptr;
}

}  // namespace pelmora::callback
