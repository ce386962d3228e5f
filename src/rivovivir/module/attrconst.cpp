// AttrConstClass: one text constant per attribute name (PMR.Attr), which
// refuses every assignment through an instance.
#include "module/api.h"
#include "module/constant_groups.h"

namespace rv {
namespace {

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

const ClassDef kAttrConstClass{
    "AttrConstClass", nullptr, {"object"}, nullptr,
    guarded_name_constants(flatten_groups(kAttributeGroups))};
const ClassRegistration kRegistration(kAttrConstClass);

RV_MEMBER(attrconst_dunder_setattr, "AttrConstClass.__setattr__", "(self, name, value)",
          nullptr) {
  throw PelmoraException(0, "Modifying Pelmora attribute constant not allowed");
}

}  // namespace
}  // namespace rv
