// AttrConstClass: one text constant per attribute name (PMR.Attr), which
// refuses every assignment through an instance.
#include "module/api.h"
#include "module/constant_groups.h"

#include "pelmora_c.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <string>

namespace rv {
namespace {

// Builds the class definition and help text behind the attribute-name constants from one grouped
// table of names. The whole table goes into the class constants, while the docstring walks it
// group by group: the rows are reordered, some names are dropped, each remaining name is
// respelled, and a meaning is looked up for it. The table keeps binding order, and the docstring
// code picks out groups by their index, so moving or inserting a group means changing those index
// tests too. Assignment through an instance ends in a PelmoraError.
const std::vector<ConstantGroup> kAttributeGroups = {
    {"General model attributes (e.g., model.numConstrs):",
     {"NumConstrs", "NumVars", "NumSOS", "NumQConstrs", "NumGenConstrs", "NumNZs", "DNumNZs", "NumQNZs", "NumQCNZs", "NumIntVars", "NumBinVars", "NumPWLObjVars", "ModelName", "ModelSense", "ObjCon", "IsMIP", "IsQP", "IsQCP", "IsMultiObj", "IISMinimal", "Kappa", "KappaExact", "MaxCoeff", "MinCoeff", "MaxBound", "MinBound", "MaxObjCoeff", "MinObjCoeff", "MaxRHS", "MinRHS", "MaxQCRHS", "MinQCRHS", "MaxQCCoeff", "MinQCCoeff", "MaxQCLCoeff", "MinQCLCoeff", "MaxQObjCoeff", "MinQObjCoeff", "ObjVal", "ObjBound", "ObjBoundC", "PoolObjBound", "PoolObjVal", "MIPGap", "Runtime", "Work", "Status", "SolCount", "IterCount", "NodeCount", "BarIterCount", "FarkasProof", "NumStart", "TuneResultCount", "Fingerprint", "ConcurrentWinMethod"}},
    {"Variable attributes (e.g., var.lb):",
     {"LB", "UB", "Obj", "VType", "VarName", "X", "RC", "Xn", "BarX", "Start", "VarHintVal", "VarHintPri", "BranchPriority", "Partition", "VBasis", "PWLObjCvx", "PoolIgnore", "IISLB", "IISUB", "IISLBForce", "IISUBForce", "SAObjLow", "SAObjUp", "SALBLow", "SALBUp", "SAUBLow", "SAUBUp", "UnbdRay", "PStart", "PreFixVal", "VarPreStat", "VTag"}},
    {"Constraint attributes (e.g., constr.sense):",
     {"Sense", "RHS", "ConstrName", "Pi", "Slack", "CBasis", "IISConstr", "IISConstrForce", "SARHSLow", "SARHSUp", "FarkasDual", "DStart", "Lazy", "CTag"}},
    {"SOS (e.g., sos.IISSOS):",
     {"IISSOS", "IISSOSForce"}},
    {"Quadratic constraint attributes (e.g., qc.sense):",
     {"QCSense", "QCRHS", "QCName", "IISQConstr", "IISQConstrForce", "QCPi", "QCSlack", "QCTag"}},
    {"GenConstr (e.g., genconstr.IISGenConstr):",
     {"GenConstrType", "GenConstrName", "IISGenConstr", "IISGenConstrForce"}},
    {"GenConstr (only for function constraints)",
     {"FuncPieceError", "FuncPieceLength", "FuncPieceRatio", "FuncPieces"}},
    {"Solution quality (e.g., model.constrVio):",
     {"MaxVio", "BoundVio", "BoundSVio", "BoundVioIndex", "BoundSVioIndex", "BoundVioSum", "BoundSVioSum", "ConstrVio", "ConstrSVio", "ConstrVioIndex", "ConstrSVioIndex", "ConstrVioSum", "ConstrSVioSum", "ConstrResidual", "ConstrSResidual", "ConstrResidualIndex", "ConstrSResidualIndex", "ConstrResidualSum", "ConstrSResidualSum", "DualVio", "DualSVio", "DualVioIndex", "DualSVioIndex", "DualVioSum", "DualSVioSum", "DualResidual", "DualSResidual", "DualResidualIndex", "DualSResidualIndex", "DualResidualSum", "DualSResidualSum", "ComplVio", "ComplVioIndex", "ComplVioSum", "IntVio", "IntVioIndex", "IntVioSum"}},
    {"Multi-objectives",
     {"ObjN", "ObjNCon", "ObjNPriority", "ObjNWeight", "ObjNRelTol", "ObjNAbsTol", "ObjNVal", "ObjNName", "NumObj"}},
    {"Multi-scenarios",
     {"ScenNLB", "ScenNUB", "ScenNObj", "ScenNRHS", "ScenNName", "ScenNX", "ScenNObjBound", "ScenNObjVal", "NumScenarios"}},
    {"Batch Objects",
     {"BatchErrorCode", "BatchErrorMessage", "BatchID", "BatchStatus"}},
};

// Short meaning of each attribute, from the library's attribute table.
const std::map<std::string, const char*>& attribute_meanings() {
  // Filled on the first call by expanding each row of attrs.def into a {name, meaning} pair; the
  // two macros are undefined afterwards so that they don't leak into later code. The map is
  // allocated and not freed, so no destructor runs for it at process exit. Keys keep the spelling
  // of attrs.def and lookups are case-sensitive.
  static const auto* meanings = new std::map<std::string, const char*>{
#define PMR_ATTR(name, datatype, owner, settable, meaning) {#name, meaning},
#define PMR_BATCH_ATTR(name, datatype, meaning) {#name, meaning},
#include "attrs.def"
#undef PMR_ATTR
#undef PMR_BATCH_ATTR
  };
  return *meanings;
}

// Rows that name the codes an attribute takes.
const std::map<std::string, const char*> kCodeRows = {
    {"VType",
     "Variable type (PMR.CONTINUOUS, PMR.BINARY, PMR.INTEGER, PMR.SEMICONT or PMR.SEMIINT)"},
    {"Start", "Start value for a MIP solution (PMR.UNDEFINED when no start value)"},
    {"GenConstrType", "Type of the general constraint (e.g., PMR.GENCONSTR_MAX)"},
    {"Status", "Current optimization status (see help(PMR) for the codes)"},
    {"BatchStatus", "Status of the batch request (see help(PMR) for the codes)"},
};

// Attributes the docstring lists no row for.
const std::vector<std::string> kUnlisted = {"NumQCNZs",        "NumPWLObjVars", "KappaExact",
                                            "ObjBoundC",       "TuneResultCount", "BarX",
                                            "PWLObjCvx"};

// How a row spells the name: lower-case first letter ("numConstrs", "vType"),
// all-capital names in lower case ("lb", "rhs"), IIS names as they are, and
// the quadratic-constraint names as "QCsense".
std::string row_name(const std::string& name) {
  // This test has to come before the all-capitals one: "IISLB" and "IISSOS" would otherwise turn
  // into "iislb" and "iissos". Names such as "SAObjLow" keep their spelling here too.
  if (name.rfind("IIS", 0) == 0 || name.rfind("SA", 0) == 0) return name;
  // Keeps the prefix and lowers all the rest, so "QCSense" gives "QCsense" and "QCRHS" gives
  // "QCrhs". Names with QC further in, such as "MaxQCRHS", don't match and end as "maxQCRHS".
  if (name.rfind("QC", 0) == 0) {
    std::string rest = name.substr(2);
    std::transform(rest.begin(), rest.end(), rest.begin(), ::tolower);
    return "QC" + rest;
  }
  // Needs every character to be a capital: "LB" gives "lb" and "X" gives "x", while "VType" falls
  // through and gives "vType". An empty name also passes this test and returns here, so out[0]
  // below has a character to work on.
  if (std::all_of(name.begin(), name.end(), [](char c) { return std::isupper(c); })) {
    std::string lower = name;
    std::transform(lower.begin(), lower.end(), lower.begin(), ::tolower);
    return lower;
  }
  std::string out = name;
  out[0] = static_cast<char>(std::tolower(out[0]));
  return out;
}

// Row order of the first three groups differs from their binding order.
std::vector<const char*> docstring_rows(size_t group, const std::vector<const char*>& names) {
  // Works on a copy, so the table keeps its binding order whatever is moved here.
  std::vector<const char*> rows(names.begin(), names.end());
  // Compares text rather than pointers, since equal literals need not share an address. A name
  // that is absent gives rows.end(), which the callers below don't test for: every name they pass
  // must stay in its group.
  auto pos = [&](const char* n) {
    return std::find_if(rows.begin(), rows.end(),
                        [&](const char* r) { return std::string(r) == n; });
  };
  auto move_after = [&](const char* name, const char* anchor) {
    auto it = pos(name);
    // Saved before the erase, which invalidates the iterator. The anchor is looked up after the
    // erase for the same reason, and so that its position counts the row already removed.
    const char* moved = *it;
    rows.erase(it);
    rows.insert(pos(anchor) + 1, moved);
  };
  // The indexes are positions in kAttributeGroups: 0 is the model group, 1 the variables, 2 the
  // linear constraints. Other groups keep their order.
  if (group == 0) {
    // ObjVal..BarIterCount before IsMIP..MinQObjCoeff.
    auto first = pos("IsMIP"), mid = pos("ObjVal"), last = pos("BarIterCount") + 1;
    // Swaps two neighbouring blocks while keeping the order inside each: ObjVal through
    // BarIterCount now follow ObjCon, then come IsMIP through MinQObjCoeff, then FarkasProof. This
    // relies on the first block ending right where ObjVal begins and on BarIterCount coming after
    // it.
    std::rotate(first, mid, last);
    // Runs after the rotation, as it looks names up afresh; the result reads Status,
    // ConcurrentWinMethod, SolCount.
    move_after("ConcurrentWinMethod", "Status");
  } else if (group == 1) {
    // Gives Start, VBasis, VarHintVal.
    move_after("VBasis", "Start");
  } else if (group == 2) {
    // Gives CBasis, Lazy, IISConstr.
    move_after("Lazy", "CBasis");
  }
  return rows;
}

// Assembles the whole docstring in one string: the fixed introduction, then for each group its
// heading and one row per listed name. Names are matched in their table spelling, and row_name is
// applied just when a row is written.
std::string attribute_doc() {
  std::string doc =
      "\n"
      "  Attributes are used throughout the Pelmora interface to query and\n"
      "  modify model properties.  You refer to them as you would any other\n"
      "  object attribute.  For example, \"print(model.numConstrs)\" prints the\n"
      "  number of constraints in a model.  You can assign new values to\n"
      "  some attributes (e.g., model.ModelName = \"New\"), while others can\n"
      "  only be queried.  Note that attribute modification is done in a lazy\n"
      "  fashion: you won't see the effect of a change until after the next\n"
      "  call to Model.update() or Model.optimize().\n"
      "\n"
      "  Capitalization is ignored in Pelmora attribute names, so\n"
      "  model.numConstrs and model.NumConstrs are equivalent.\n"
      "\n"
      "  Pelmora attributes can be grouped into the following categories:\n";
  const auto& meanings = attribute_meanings();
  for (size_t g = 0; g < kAttributeGroups.size(); ++g) {
    const ConstantGroup& group = kAttributeGroups[g];
    doc += "\n  ";
    doc += group.heading;
    doc += "\n\n";
    // Index 7 is the solution quality group: a fixed paragraph replaces its rows, though its names
    // are still in the table that the class constants are made from.
    if (g == 7) {
      doc +=
          "    Quality information is usually read through Model.printQuality().\n"
          "    The attribute section of the Pelmora Reference Manual lists the\n"
          "    quality attributes.\n";
      continue;
    }
    for (const char* name : docstring_rows(g, group.names)) {
      // Leaves out the row alone; the constant itself is unaffected.
      if (std::find(kUnlisted.begin(), kUnlisted.end(), name) != kUnlisted.end()) continue;
      auto code = kCodeRows.find(name);
      auto meaning = meanings.find(name);
      // A kCodeRows text wins over the one from attrs.def, so VType yields the row "vType:
      // Variable type (PMR.CONTINUOUS, ...)". A name found in neither map still gets a row, with
      // nothing after the colon.
      const char* text = code != kCodeRows.end()
                             ? code->second
                             : (meaning != meanings.end() ? meaning->second : "");
      doc += "    " + row_name(name) + ": " + text + "\n";
    }
  }
  // The last line is two spaces of indentation, matching the indented text above.
  return doc + "  ";
}

// The constants are computed during static initialisation, from kAttributeGroups, which must
// therefore stay defined above this in the file. attribute_doc is handed over as a function and
// not called here.
const ClassDef kAttrConstClass{
    "AttrConstClass", nullptr, {"object"}, nullptr,
    guarded_name_constants(flatten_groups(kAttributeGroups)), attribute_doc};
const ClassRegistration kRegistration(kAttrConstClass);

// Found through its qualified name, so the part before the dot has to match the class name given
// above. Neither argument is looked at: known and new names are refused alike. The C++ exception
// thrown here becomes the pending Python exception in member_entry.
RV_MEMBER(attrconst_dunder_setattr, "AttrConstClass.__setattr__", "(self, name, value)",
          nullptr) {
  throw PelmoraException(0, "Modifying Pelmora attribute constant not allowed");
}

}  // namespace
}  // namespace rv
