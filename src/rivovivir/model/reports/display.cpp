// Model.display: an algebraic listing of the model (objective, constraints,
// bounds, integrality) or the line of one constraint, in the model's log.
#include "expr/expr_support.h"
#include "model/fields.h"
#include "model/reports/report_lines.h"
#include "module/registry.h"

#include <vector>

namespace rv {
namespace {

// PyObject_RichCompareBool gives -1 when the comparison itself raises, so the result passes
// through check before callers use it as a plain truth value.
int compare(PyObject* a, PyObject* b, int op) {
  int r = PyObject_RichCompareBool(a, b, op);
  check(r);
  return r;
}

int compare(PyObject* a, double b, int op) {
  py::object number = checked(PyFloat_FromDouble(b));
  return compare(a, number.ptr(), op);
}

// value == PMR.<constant>; `constant` is an interned name.
bool equals_constant(PyObject* value, PyObject* constant) {
  py::object c = pmr_constant(constant);
  return compare(value, c.ptr(), Py_EQ);
}

// "=", "<=" or ">=" for a sense character.
const char* sense_text(PyObject* sense) {
  // Tested in turn, with ">=" as the fallback: a sense that equals neither constant prints as
  // ">=".
  if (equals_constant(sense, RV_STR("EQUAL"))) return "=";
  if (equals_constant(sense, RV_STR("LESS_EQUAL"))) return "<=";
  return ">=";
}

// "  <name>: <lhs> <sense> <rhs>", cut at blanks.
void constraint_line(PyObject* self, PyObject* constr, const char* sense_attr, const char* name_attr,
                     PyObject* row_query, const char* rhs_attr) {
  py::object sense = sugar(constr, sense_attr);
  const char* op = sense_text(sense.ptr());
  py::object name = checked(PyObject_Str(sugar(constr, name_attr).ptr()));
  // The left side is the text of the expression that the model's getRow or getQCRow returns for
  // this constraint; sense, name and right side come from the constraint itself.
  py::object lhs = checked(PyObject_Str(call_method(self, row_query, constr).ptr()));
  py::object rhs = sugar(constr, rhs_attr);
  py::object line = percent("  %s: %s %s %g", {name.ptr(), lhs.ptr(), py::str(op).ptr(), rhs.ptr()});
  send_wrapped(self, line.ptr());
}

// One variable held back for the Bounds section; ub is None until it has been read.
struct Bounded {
  py::object name, lb, ub;
};

// The Bounds section's line of one variable.
py::object bound_line(const Bounded& b) {
  // Equality comes first, so a variable with both bounds 3 prints "x = 3". Bounds 0 and 5 print "0
  // <= x <= 5"; an infinite bound on one side only is printed as its number, as in "-1e+30 <= x <=
  // 5".
  if (compare(b.lb.ptr(), b.ub.ptr(), Py_EQ)) return percent("  %s = %g", {b.name.ptr(), b.lb.ptr()});
  if (compare(b.lb.ptr(), -1e30, Py_LE) && compare(b.ub.ptr(), 1e30, Py_GE))
    return percent("  %s free", {b.name.ptr()});
  return percent("  %g <= %s <= %g", {b.lb.ptr(), b.name.ptr(), b.ub.ptr()});
}

void list_model(PyObject* self) {
  py::object sense = sugar(self, "modelsense");
  send_line(self, equals_constant(sense.ptr(), RV_STR("MAXIMIZE")) ? "Maximize" : "Minimize");
  py::object objective = checked(PyObject_Str(call_method(self, RV_STR("getObjective")).ptr()));
  // With "+-" as separators a long objective is cut in front of a sign, so the next line opens
  // with the operator of its term.
  send_wrapped(self, percent("  %s", {objective.ptr()}).ptr(), "+-");
  send_line(self, "Subject To");
  for (PyObject* listing : {RV_STR("getConstrs"), RV_STR("getQConstrs")}) {
    py::object constrs = call_method(self, listing);
    py::object iter = checked(PyObject_GetIter(constrs.ptr()));
    while (PyObject* c = PyIter_Next(iter.ptr())) {
      py::object constr = py::reinterpret_steal<py::object>(c);
      // Goes back through the model's display method, which takes its single-constraint branch.
      call_method(self, RV_STR("display"), c);
    }
    // PyIter_Next returns null both at the end and on failure; only the error indicator tells them
    // apart.
    if (PyErr_Occurred()) throw PythonError{};
  }

  py::object binaries = checked(PyList_New(0)), integers = checked(PyList_New(0));
  std::vector<Bounded> bounded;
  py::object vars = call_method(self, RV_STR("getVars"));
  py::object iter = checked(PyObject_GetIter(vars.ptr()));
  while (PyObject* v = PyIter_Next(iter.ptr())) {
    py::object var = py::reinterpret_steal<py::object>(v);
    py::object name = checked(PyObject_Str(sugar(v, "varName").ptr()));
    py::object vtype = sugar(v, "vType");
    // The upper bound that a variable of its type has without a Bounds line.
    double natural = 1e30;
    if (equals_constant(vtype.ptr(), RV_STR("BINARY"))) {
      check(PyList_Append(binaries.ptr(), name.ptr()));
      natural = 1;
    } else if (equals_constant(vtype.ptr(), RV_STR("INTEGER"))) {
      check(PyList_Append(integers.ptr(), name.ptr()));
      natural = 1e9;
    }
    Bounded b{name, sugar(v, "lb"), py::none()};
    // A nonzero lower bound is enough for a line. Otherwise the upper bound decides: a binary is
    // listed unless it is exactly 1, other types only below their natural limit. An integer with
    // bounds 0 and 10 is listed, one with 0 and 1e9 is not.
    bool listed = compare(b.lb.ptr(), 0.0, Py_NE);
    if (!listed) {
      b.ub = sugar(v, "ub");
      listed = natural == 1 ? compare(b.ub.ptr(), 1.0, Py_NE) : compare(b.ub.ptr(), natural, Py_LT);
    }
    if (!listed) continue;
    // Still None when the lower bound alone decided, as the upper bound was not read then.
    if (b.ub.is_none()) b.ub = sugar(v, "ub");
    bounded.push_back(std::move(b));
  }
  if (PyErr_Occurred()) throw PythonError{};
  // Lines were collected during the loop, so a section with no entries gets no heading either.
  if (!bounded.empty()) {
    send_line(self, "Bounds");
    for (const Bounded& b : bounded) send_line(self, bound_line(b).ptr());
  }
  if (PyList_GET_SIZE(binaries.ptr()) > 0) {
    send_line(self, "Binaries");
    // The list is formatted by Python's own str, so the names appear quoted and in brackets, as in
    // ['x', 'y'].
    send_wrapped(self, percent("  %s", {binaries.ptr()}).ptr());
  }
  if (PyList_GET_SIZE(integers.ptr()) > 0) {
    send_line(self, "General Integers");
    send_wrapped(self, percent("  %s", {integers.ptr()}).ptr());
  }
}

bool is_instance_of(PyObject* obj, const char* class_name) {
  py::object cls = global(class_name);
  int r = PyObject_IsInstance(obj, cls.ptr());
  check(r);
  return r == 1;
}

RV_MEMBER(model_display, "Model.display", "(self, obj=None)", nullptr) {
  PyObject* self = a.raw(0);
  PyObject* obj = a.raw(1);
  live_model(self);
  // None lists the whole model; an object that is neither a Constr nor a QConstr prints nothing.
  if (obj == Py_None) list_model(self);
  else if (is_instance_of(obj, "Constr"))
    constraint_line(self, obj, "sense", "constrName", RV_STR("getRow"), "rhs");
  else if (is_instance_of(obj, "QConstr"))
    constraint_line(self, obj, "qcsense", "qcName", RV_STR("getQCRow"), "qcrhs");
  return py::none();
}

}  // namespace
}  // namespace rv
