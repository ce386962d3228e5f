// Model.printStats: the size and the numerical ranges of the model as the
// library's attributes give them, one line per message call.
#include "model/fields.h"
#include "model/reports/report_lines.h"
#include "module/registry.h"

namespace rv {
namespace {

const char* const kDoc_printStats =
    "\n"
    "    ROUTINE:\n"
    "      printStats()\n"
    "\n"
    "    PURPOSE:\n"
    "      Print model statistics: the numbers of constraints, variables and\n"
    "      nonzeros, the kinds of variables and constraints, and the ranges of\n"
    "      the coefficients, bounds and right-hand sides.\n"
    "\n"
    "    ARGUMENTS:\n"
    "      None.\n"
    "\n"
    "    RETURN VALUE:\n"
    "      None.\n"
    "\n"
    "    EXAMPLE:\n"
    "      model.printStats()\n"
    "    ";

// The attributes the report reads, in the order it reads them.
enum Stat {
  // Each value is an index into both kStatNames and the array of values read in printStats, so a
  // new entry must go at the same place in the enum and in the names. kStatCount stays last
  // because it sizes both arrays.
  kConstrs, kVars, kNZs, kBinVars, kIntVars, kSOS, kQConstrs, kGenConstrs, kQCNZs, kPWLObjVars, kName,
  kMinCoeff, kMaxCoeff, kMinObjCoeff, kMaxObjCoeff, kMinRHS, kMaxRHS, kMinBound, kMaxBound, kStatCount
};
const char* const kStatNames[kStatCount] = {
    "NumConstrs", "NumVars",  "NumNZs",      "NumBinVars",  "NumIntVars", "NumSOS",   "NumQConstrs",
    "NumGenConstrs", "NumQCNZs", "NumPWLObjVars", "ModelName", "MinCoeff", "MaxCoeff", "MinObjCoeff",
    "MaxObjCoeff", "MinRHS", "MaxRHS", "MinBound", "MaxBound"};

// The count stays a Python object and is compared as one, without a conversion to a C integer.
bool positive(PyObject* count) {
  py::object zero = checked(PyLong_FromLong(0));
  int r = PyObject_RichCompareBool(count, zero.ptr(), Py_GT);
  check(r);
  return r == 1;
}

// "Continuous," then the integer count, with the binaries in parentheses.
py::object variable_types(py::object* s) {
  // The integer count takes in the binaries, so it alone is subtracted. With 10 variables, 4
  // integer and 3 of them binary, the line ends in "6 Continuous, 4 Integer (3 Binary)"; without
  // binaries the parentheses are dropped.
  py::object continuous = checked(PyNumber_Subtract(s[kVars].ptr(), s[kIntVars].ptr()));
  py::object head = percent("  Variable types              : %d Continuous,", {continuous.ptr()});
  py::object tail = positive(s[kBinVars].ptr())
                        ? percent("%d Integer (%d Binary)", {s[kIntVars].ptr(), s[kBinVars].ptr()})
                        : percent("%d Integer", {s[kIntVars].ptr()});
  return percent("%s %s", {head.ptr(), tail.ptr()});
}

RV_MEMBER(model_printStats, "Model.printStats", "(self)", kDoc_printStats) {
  PyObject* self = a.raw(0);
  live_model(self);
  py::object s[kStatCount];
  // Everything is read before the first line is sent, so an attribute that cannot be read raises
  // without leaving a partial report in the log.
  for (int k = 0; k < kStatCount; ++k) s[k] = sugar(self, kStatNames[k]);
  py::object name = s[kName];
  // A model whose name is empty is reported as "Unnamed".
  int unnamed = PyObject_RichCompareBool(name.ptr(), RV_STR(""), Py_EQ);
  check(unnamed);
  if (unnamed) name = py::str("Unnamed");

  send_line(self, "");
  send_line(self, percent("Statistics for model %s:", {name.ptr()}).ptr());
  send_line(self, percent("  Linear constraint matrix    : %d Constrs, %d Vars, %d NZs",
                          {s[kConstrs].ptr(), s[kVars].ptr(), s[kNZs].ptr()})
                      .ptr());
  // The sum is never printed; it only tests whether there is a variable that is not continuous. A
  // purely continuous model gets no line on variable types.
  py::object integers = checked(PyNumber_Add(s[kBinVars].ptr(), s[kIntVars].ptr()));
  if (positive(integers.ptr())) send_line(self, variable_types(s).ptr());
  // This row and the next three appear only for counts above zero, so a plain linear model goes
  // from the matrix size straight to the ranges.
  if (positive(s[kPWLObjVars].ptr()))
    send_line(self, percent("  PWL Objective variables     : %d", {s[kPWLObjVars].ptr()}).ptr());
  if (positive(s[kSOS].ptr())) send_line(self, percent("  SOS constraints             : %d", {s[kSOS].ptr()}).ptr());
  if (positive(s[kQConstrs].ptr()))
    send_line(self, percent("  Quadratic constraints       : %d Constrs, %d NZs", {s[kQConstrs].ptr(), s[kQCNZs].ptr()})
                        .ptr());
  if (positive(s[kGenConstrs].ptr()))
    send_line(self, percent("  General constraints         : %d Constrs", {s[kGenConstrs].ptr()}).ptr());
  // The four ranges are sent for every model, each as its smallest and largest value.
  send_line(self, percent("  Matrix coefficient range    : [ %g, %g ]", {s[kMinCoeff].ptr(), s[kMaxCoeff].ptr()}).ptr());
  send_line(self,
            percent("  Objective coefficient range : [ %g, %g ]", {s[kMinObjCoeff].ptr(), s[kMaxObjCoeff].ptr()}).ptr());
  send_line(self, percent("  Variable bound range        : [ %g, %g ]", {s[kMinBound].ptr(), s[kMaxBound].ptr()}).ptr());
  send_line(self, percent("  RHS coefficient range       : [ %g, %g ]", {s[kMinRHS].ptr(), s[kMaxRHS].ptr()}).ptr());
  return py::none();
}

}  // namespace
}  // namespace rv
