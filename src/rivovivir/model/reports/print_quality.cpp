// Model.printQuality: the largest violations of the current solution, as
// the library's quality attributes give them, each with the name of the
// element where it occurs; and Model._getConstrName, which names a
// constraint by its position over all constraint kinds.
#include "model/fields.h"
#include "model/reports/report_lines.h"
#include "module/registry.h"
#include "expr/expr_support.h"

#include <cxxabi.h>

namespace rv {
namespace {

const char* const kDoc_printQuality =
    "\n"
    "    ROUTINE:\n"
    "      printQuality()\n"
    "\n"
    "    PURPOSE:\n"
    "      Print solution quality statistics: the largest bound, constraint and\n"
    "      integrality violations of a MIP solution, or the largest bound,\n"
    "      constraint, dual and complementarity violations of a continuous one,\n"
    "      each with the name of the element where it occurs.\n"
    "\n"
    "    ARGUMENTS:\n"
    "      None.\n"
    "\n"
    "    RETURN VALUE:\n"
    "      None.\n"
    "\n"
    "    EXAMPLE:\n"
    "      model.optimize()\n"
    "      model.printQuality()\n"
    "    ";

// Runs body; any failure of it is dropped (the interpreter's error
// included), except the unwinding of a thread that is being ended.
template <class Body>
bool swallowing(Body&& body) {
  try {
    body();
    return true;
  } catch (const abi::__forced_unwind&) {
    // glibc ends a cancelled or exiting thread by unwinding with this exception and aborts the
    // process if a handler does not rethrow it.
    throw;
  } catch (...) {
    set_error_from_current_exception();
    // No Python error may stay pending here, because the caller goes on to make more interpreter
    // calls.
    PyErr_Clear();
    return false;
  }
}

double number(const py::object& value) {
  double v = PyFloat_AsDouble(value.ptr());
  // -1.0 may be a real value, so only a pending error makes it a failure.
  if (v == -1.0 && PyErr_Occurred()) throw PythonError{};
  return v;
}

bool equals(PyObject* value, long expected) {
  py::object e = checked(PyLong_FromLong(expected));
  int r = PyObject_RichCompareBool(value, e.ptr(), Py_EQ);
  check(r);
  return r == 1;
}

// The name attribute `attr` of the element at `position` of a listing.
py::object listed_name(PyObject* self, PyObject* listing, PyObject* position, const char* attr) {
  py::object elements = call_method(self, listing);
  // The position stays a Python object and goes through the listing's own item lookup, so a bad
  // position raises there.
  py::object element = checked(PyObject_GetItem(elements.ptr(), position));
  return sugar(element.ptr(), attr);
}

// The variable's name at the position held by `index_attr`.
py::object var_at(PyObject* self, const char* index_attr) {
  py::object position = sugar(self, index_attr);
  return listed_name(self, RV_STR("getVars"), position.ptr(), "varName");
}

// Appends " (<name>)" when the name lookup succeeds.
template <class Lookup>
void name_row(py::object& row, Lookup lookup) {
  // row is replaced only in the last step, so a failed lookup or format leaves it as it was and it
  // is still printed, just without a name.
  swallowing([&] {
    py::object name = lookup();
    py::object suffix = percent(" (%s)", {name.ptr()});
    row = checked(PyNumber_Add(row.ptr(), suffix.ptr()));
  });
}

void mip_rows(PyObject* self) {
  py::object count = sugar(self, "SolCount");
  // The report's title has already been sent by printQuality when this throws.
  if (equals(count.ptr(), 0)) throw PelmoraException(0, "No solution information available");
  // All three values are read before the first row is sent, so a failed read does not leave half a
  // table.
  py::object bound = sugar(self, "BoundVio"), constr = sugar(self, "ConstrVio"), integrality = sugar(self, "IntVio");
  send_line(self, "  Maximum violation:");
  py::object row = percent("    %-11s : %.8e", {py::str("Bound").ptr(), bound.ptr()});
  // A violation of zero occurs nowhere in particular, so no element is looked up for it.
  if (number(bound) > 0) name_row(row, [&] { return var_at(self, "BoundVioIndex"); });
  send_line(self, row.ptr());
  row = percent("    %-11s : %.8e", {py::str("Constraint").ptr(), constr.ptr()});
  if (number(constr) > 0)
    name_row(row, [&] { return call_method(self, RV_STR("_getConstrName"), sugar(self, "ConstrVioIndex").ptr()); });
  send_line(self, row.ptr());
  row = percent("    %-11s : %.8e", {py::str("Integrality").ptr(), integrality.ptr()});
  if (number(integrality) > 0) name_row(row, [&] { return var_at(self, "IntVioIndex"); });
  send_line(self, row.ptr());
}

void continuous_rows(PyObject* self) {
  py::object bound, bound_s, constr, constr_s;
  // The four values stand or fall together: if one of them cannot be read, the report ends with
  // the exception below.
  bool available = swallowing([&] {
    bound = sugar(self, "BoundVio");
    bound_s = sugar(self, "BoundSVio");
    constr = sugar(self, "ConstrVio");
    constr_s = sugar(self, "ConstrSVio");
  });
  if (!available) throw PelmoraException(0, "No solution information available");
  py::object dual, dual_s;
  // -1 marks the dual values as not available. It also replaces a DualVio that was read before
  // DualSVio failed, so the dual row is never formatted with an empty dual_s.
  if (!swallowing([&] {
        dual = sugar(self, "DualVio");
        dual_s = sugar(self, "DualSVio");
      }))
    dual = checked(PyLong_FromLong(-1));
  py::object compl_vio;
  // The fallback of 0 lies below the 1e-12 threshold further down, so a missing value simply gives
  // no row.
  if (!swallowing([&] { compl_vio = sugar(self, "ComplVio"); })) compl_vio = checked(PyLong_FromLong(0));

  send_line(self, "  Maximum violation (unscaled/scaled):");
  const char* two = "    %-15s : %.8e / %.8e";
  py::object row = percent(two, {py::str("Bound").ptr(), bound.ptr(), bound_s.ptr()});
  if (number(bound) > 0) name_row(row, [&] { return var_at(self, "BoundVioIndex"); });
  send_line(self, row.ptr());
  row = percent(two, {py::str("Constraint").ptr(), constr.ptr(), constr_s.ptr()});
  if (number(constr) > 0)
    name_row(row, [&] { return call_method(self, RV_STR("_getConstrName"), sugar(self, "ConstrVioIndex").ptr()); });
  send_line(self, row.ptr());
  // The marker -1 skips the row, while a true violation of 0 is still printed, without a name.
  if (number(dual) > -1) {
    row = percent(two, {py::str("Dual").ptr(), dual.ptr(), dual_s.ptr()});
    if (number(dual) > 0)
      name_row(row, [&] {
        py::object position = sugar(self, "DualVioIndex");
        // This position is looked up among the linear constraints alone, unlike ConstrVioIndex.
        return listed_name(self, RV_STR("getConstrs"), position.ptr(), "constrName");
      });
    send_line(self, row.ptr());
  }
  if (number(compl_vio) > 1e-12) {
    row = percent("    %-15s : %.8e", {py::str("Complementarity").ptr(), compl_vio.ptr()});
    swallowing([&] {
      py::object name = var_at(self, "ComplVioIndex");
      // The row has no scaled value. A blank and 16 more fill the 17 characters that " /
      // 1.00000000e-06" takes in the rows above, so the name lines up with theirs.
      py::object suffix = percent(" %s (%s)", {py::str(std::string(16, ' ')).ptr(), name.ptr()});
      row = checked(PyNumber_Add(row.ptr(), suffix.ptr()));
    });
    send_line(self, row.ptr());
  }
}

RV_MEMBER(model_printQuality, "Model.printQuality", "(self)", kDoc_printQuality) {
  PyObject* self = a.raw(0);
  live_model(self);
  send_line(self, "");
  py::object name = sugar(self, "ModelName");
  int unnamed = PyObject_RichCompareBool(name.ptr(), RV_STR(""), Py_EQ);
  check(unnamed);
  if (unnamed) name = py::str("Unnamed");
  send_line(self, percent("Solution quality statistics for model %s :", {name.ptr()}).ptr());
  py::object mip = sugar(self, "IsMIP");
  if (equals(mip.ptr(), 1)) mip_rows(self);
  else continuous_rows(self);
  return py::none();
}

// A name, or the generated one (prefix and position) when it is empty.
py::object name_or(py::object name, const char* prefix, PyObject* position) {
  // An empty name is false in Python, so an unnamed linear constraint at position 3 becomes "R3".
  int has = PyObject_IsTrue(name.ptr());
  check(has);
  if (has) return name;
  py::object digits = checked(PyObject_Str(position));
  return checked(PyUnicode_FromFormat("%s%U", prefix, digits.ptr()));
}

// Compares Python integers; a failed comparison goes through check instead of counting as false.
bool below(PyObject* index, const py::object& count) {
  int r = PyObject_RichCompareBool(index, count.ptr(), Py_LT);
  check(r);
  return r == 1;
}

// index - model.<count_attr>, the count read again.
py::object less(PyObject* self, const py::object& index, const char* count_attr) {
  py::object count = sugar(self, count_attr);
  return checked(PyNumber_Subtract(index.ptr(), count.ptr()));
}

RV_MEMBER(model_internal_getConstrName, "Model._getConstrName", "(self, index)", nullptr) {
  PyObject* self = a.raw(0);
  live_model(self);
  py::object index = borrowed(a.raw(1));
  // The index runs through linear, quadratic, SOS and general constraints, and each step subtracts
  // the count of the kind just passed. With 3 linear, 2 quadratic and 1 SOS, index 4 becomes 1,
  // the second quadratic constraint; index 5 becomes 2, then 0, giving "SOS0"; index 6 becomes 3,
  // 1, then 0, the first general constraint.
  if (below(index.ptr(), sugar(self, "NumConstrs")))
    return name_or(listed_name(self, RV_STR("getConstrs"), index.ptr(), "ConstrName"), "R", index.ptr());
  index = less(self, index, "NumConstrs");
  if (below(index.ptr(), sugar(self, "NumQConstrs")))
    return name_or(listed_name(self, RV_STR("getQConstrs"), index.ptr(), "QCName"), "QC", index.ptr());
  index = less(self, index, "NumQConstrs");
  // The empty name makes name_or generate one, since no name is read for SOS constraints.
  if (below(index.ptr(), sugar(self, "NumSOS"))) return name_or(py::str(""), "SOS", index.ptr());
  index = less(self, index, "NumSOS");
  // The last kind is not checked against a count; an index past the end is left to the listing's
  // item lookup.
  return name_or(listed_name(self, RV_STR("getGenConstrs"), index.ptr(), "GenConstrName"), "GC", index.ptr());
}

}  // namespace
}  // namespace rv
