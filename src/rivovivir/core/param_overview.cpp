/*
 * Builds the overview text of the parameters by joining fixed category lists with one-line
 * meanings from the library's parameter table. parameter_overview takes fresh category lists,
 * sorts the names of each one, finds a meaning for each name and lets append_row wrap the result
 * to the line width. The two variants differ in their introduction, in the category of one
 * parameter, in the wording of two rows and in the paragraph on naming. The only state kept
 * between calls is the map of meanings, which is built once and then only read.
 */
#include "core/param_overview.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <vector>

namespace rv {

namespace {

// One heading with the parameters listed under it. The names point to string literals, so copying
// or sorting a category moves pointers only.
struct Category {
  const char* heading;
  std::vector<const char*> names;
};

// Categories as users look for them; rows are sorted within each.
std::vector<Category> categories(ParamOverview which) {
  // The order within a list is free, because parameter_overview sorts it. The spelling is not: the
  // meaning is looked up by exact name, and a name the table lacks gets a row without a meaning.
  std::vector<const char*> mip = {
      "BranchDir", "DegenMoves", "ConcurrentJobs", "ConcurrentMIP", "Disconnected",
      "Heuristics", "ImproveStartGap", "ImproveStartNodes", "ImproveStartTime", "MinRelNodes",
      "MIPFocus", "MIQCPMethod", "NLPHeur", "NodefileDir", "NodefileStart", "NodeMethod",
      "NonConvex", "NoRelHeurTime", "NoRelHeurWork", "OBBT", "PartitionPlace", "PumpPasses",
      "RINS", "SolFiles", "SolutionNumber", "SubMIPNodes", "Symmetry", "VarBranch",
      "ZeroObjNodes", "StartNodeLimit", "StartNumber"};
  std::vector<const char*> other = {
      "DisplayInterval", "FeasRelaxBigM", "FuncPieceError", "FuncPieceLength", "FuncPieceRatio",
      "FuncPieces", "FuncMaxVal", "IISMethod", "JSONSolDetail", "LazyConstraints", "LogFile",
      "LogToConsole", "Method", "NumericFocus", "MultiObjMethod", "MultiObjPre", "IgnoreNames",
      "ObjNumber", "OutputFlag", "Record", "ResultFile", "ScenarioNumber", "Seed", "Threads",
      "UpdateMode"};
  // A model's Params list IntegralityFocus with the general settings.
  (which == ParamOverview::Constants ? mip : other).push_back("IntegralityFocus");
  // Categories are printed in this order. The lists mip and other are copied in here, so any
  // change to them has to come before this statement.
  return {
      {"Termination: affect the termination of an optimize() call",
       {"BarIterLimit", "Cutoff", "IterationLimit", "MemLimit", "NodeLimit", "SoftMemLimit",
        "SolutionLimit", "TimeLimit", "WorkLimit", "BestObjStop", "BestBdStop"}},
      {"Tolerances: control the allowable feasibility or optimality violations",
       {"BarConvTol", "BarQCPConvTol", "FeasibilityTol", "IntFeasTol", "MarkowitzTol", "MIPGap",
        "MIPGapAbs", "OptimalityTol", "PSDTol"}},
      {"Simplex: affect the simplex algorithms",
       {"InfUnbdInfo", "LPWarmStart", "NetworkAlg", "NormAdjust", "ObjScale", "PerturbValue",
        "Quad", "ScaleFlag", "Sifting", "SiftMethod", "SimplexPricing"}},
      {"Barrier: affect the barrier algorithms",
       {"BarCorrectors", "BarHomogeneous", "BarOrder", "Crossover", "CrossoverBasis", "QCPDual"}},
      {"MIP: affect the MIP algorithms", mip},
      {"Presolve: affect the presolve algorithms",
       {"AggFill", "Aggregate", "DualReductions", "PreCrush", "PreDepRow", "PreDual",
        "PrePasses", "PreQLinearize", "Presolve", "PreSOS1BigM", "PreSOS1Encoding",
        "PreSOS2BigM", "PreSOS2Encoding", "PreSparsify", "PreMIQCPForm"}},
      {"Tuning: affect the operation of the tuning tool",
       {"TuneCriterion", "TuneJobs", "TuneMetric", "TuneOutput", "TuneResults", "TuneTimeLimit",
        "TuneTrials", "TuneCleanup", "TuneTargetMIPGap", "TuneTargetTime"}},
      {"Multiple solutions: determines how the MIP search looks for solutions",
       {"PoolSearchMode", "PoolSolutions", "PoolGap", "PoolGapAbs"}},
      {"MIP cuts: affect the generation of MIP cutting planes",
       {"BQPCuts", "Cuts", "CliqueCuts", "CoverCuts", "FlowCoverCuts", "FlowPathCuts",
        "GUBCoverCuts", "ImpliedCuts", "InfProofCuts", "MIPSepCuts", "MIRCuts", "ModKCuts",
        "NetworkCuts", "ProjImpliedCuts", "PSDCuts", "LiftProjectCuts", "RelaxLiftCuts",
        "RLTCuts", "StrongCGCuts", "SubMIPCuts", "ZeroHalfCuts", "CutAggPasses", "CutPasses",
        "GomoryPasses"}},
      {"Distributed algorithms: used for distributed optimization",
       {"WorkerPassword", "WorkerPool"}},
      {"Cloud: parameters used for cloud-based optimization",
       {"CloudAccessID", "CloudSecretKey", "CloudPool"}},
      {"Taskhall and Fleetdesk: used for optimization with Farwork",
       {"Taskhall", "ServerPassword", "ServerTimeout", "THRouter", "THGroup", "THPriority",
        "THQueueTimeout", "THTLSInsecure", "THAppName", "THClientLog", "THIdleTimeout",
        "THAPIAccessID", "THAPISecret", "THAuthToken", "THBatchMode", "THManager", "UserName"}},
      {"Other:", other},
  };
}

// One-line meanings, from the library's parameter table.
const std::map<std::string, const char*>& table_meanings() {
  // Built on the first call and never deleted, so the returned reference stays valid until the
  // process ends. The three macros turn each table row into a pair of name and meaning; they
  // differ because text parameters have no minimum and maximum.
  static const auto* meanings = new std::map<std::string, const char*>{
#define PMR_INT_PARAM(name, minimum, maximum, def, flags, effect, meaning) {#name, meaning},
#define PMR_DBL_PARAM(name, minimum, maximum, def, flags, effect, meaning) {#name, meaning},
#define PMR_STR_PARAM(name, def, flags, effect, meaning) {#name, meaning},
#include "../../pelmora/tables/params.def"
#undef PMR_INT_PARAM
#undef PMR_DBL_PARAM
#undef PMR_STR_PARAM
  };
  return *meanings;
}

// The rows a model's Params word in terms of the model they belong to.
const char* model_params_meaning(const std::string& name) {
  // These texts take the place of the table's meaning in the ModelParams variant only. Null tells
  // the caller to use the table.
  if (name == "PreSOS1BigM") return "Largest big-M allowed when this model's SOS1 constraints are rewritten (-1, 0: no limit).";
  if (name == "PreSOS2BigM") return "Largest big-M allowed when this model's SOS2 constraints are rewritten (-1, 0: no limit).";
  return nullptr;
}

// Ordering for std::sort, which needs equal names to compare as not less in both directions.
// Ignoring case puts NodefileDir before NodeMethod, since 'f' comes before 'm'; a plain byte
// comparison would put the capital 'M' first.
bool less_ignoring_case(const char* a, const char* b) {
  for (; *a && *b; ++a, ++b) {
    // std::tolower is defined only for unsigned char values and EOF, so a negative char must not
    // reach it.
    int ca = std::tolower(static_cast<unsigned char>(*a));
    int cb = std::tolower(static_cast<unsigned char>(*b));
    if (ca != cb) return ca < cb;
  }
  // One name is a prefix of the other here, and the shorter goes first. MIPGap against MIPGapAbs
  // stops with 'A' left in b and gives true; the reverse order and two equal names give false.
  return *b != '\0';
}

// Longest line in characters, without the newline, that append_row fills before it wraps.
constexpr size_t kWidth = 79;

// "    Name: meaning", wrapped with continuation lines under the meaning.
void append_row(std::string& out, const std::string& name, const char* meaning) {
  // For Cuts this is "    Cuts:", 9 characters, and indent is 10 spaces, the column where the
  // meaning starts.
  std::string line = "    " + name + ":";
  const std::string indent(line.size() + 1, ' ');
  bool first_word = true;
  for (const char* p = meaning; *p;) {
    while (*p == ' ') ++p;
    const char* end = p;
    while (*end && *end != ' ') ++end;
    // Only trailing spaces were left, so there is no further word to add.
    if (end == p) break;
    std::string word(p, end);
    // The 1 counts the space before the word: a line of 70 takes a word of 8 (79) but wraps before
    // one of 9 (80). The first word stays beside the name whatever its length, and a word is never
    // split.
    if (!first_word && line.size() + 1 + word.size() > kWidth) {
      out += line + "\n";
      // One space short of the full indent, because the next statement puts a space before the
      // word.
      line = indent.substr(0, indent.size() - 1);
    }
    line += " " + word;
    first_word = false;
    p = end;
  }
  // Writes the last line, which the loop leaves pending. With an empty meaning this is the whole
  // row, the name and its colon.
  out += line + "\n";
}

const char* const kConstantsIntro =
    "\n"
    "  Pelmora parameters are used to control the optimization process.\n"
    "  All parameters have default values.  Their values can be changed with\n"
    "  the setParam() function, and their current values can be read with the\n"
    "  Model.getParamInfo() method.\n";

const char* const kModelParamsIntro =
    "\n"
    "  Pelmora parameters are used to control the optimization process.\n"
    "  All parameters have default values, and their values can be queried or\n"
    "  modified through the Model.Params class, for example:\n"
    "    limit = model.Params.nodeLimit\n"
    "    model.Params.MIPGap = 0.0\n";

const char* const kConstantsNaming =
    "  A parameter can be named through the Param class, as in\n"
    "  setParam(PMR.param.TimeLimit, 100), or by its name as text, as in\n"
    "  setParam(\"timelimit\", 100).  The wildcards '*' and '?' may be used in\n"
    "  parameter names, and text case is ignored, as in setParam(\"TIMELIM*\", 100).\n"
    "\n";

const char* const kClosing =
    "  Use paramHelp() with a parameter name for more information about that\n"
    "  parameter (e.g., paramHelp(\"NodeLimit\")).  paramHelp() also accepts\n"
    "  wildcards.\n"
    "  ";

}  // namespace

std::string parameter_overview(ParamOverview which) {
  bool model_params = which == ParamOverview::ModelParams;
  std::string out = model_params ? kModelParamsIntro : kConstantsIntro;
  out += "\n  Parameters fall into the following categories:\n";
  const auto& meanings = table_meanings();
  // The loop keeps the temporary vector alive, and sorting in place changes this call's lists
  // only.
  for (Category& c : categories(which)) {
    std::sort(c.names.begin(), c.names.end(), less_ignoring_case);
    out += "\n  ";
    out += c.heading;
    out += "\n";
    for (const char* name : c.names) {
      // The model's own wording comes first, then the table, then an empty text for a name found
      // in neither.
      const char* meaning = model_params ? model_params_meaning(name) : nullptr;
      if (!meaning) {
        auto it = meanings.find(name);
        meaning = it == meanings.end() ? "" : it->second;
      }
      append_row(out, name, meaning);
    }
  }
  out += "\n";
  // This paragraph explains names passed to setParam(), so the text for attributes of model.Params
  // goes without it.
  if (!model_params) out += kConstantsNaming;
  out += kClosing;
  return out;
}

}  // namespace rv
