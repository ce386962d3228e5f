// QuadExpr construction, the tail chain and its flattening, clearing and
// copying.
#include "expr/expr_support.h"
#include "expr/linexpr_api.h"
#include "expr/quadexpr_api.h"
#include "expr/quadexpr_methods.h"

#include <unordered_set>

namespace rv {
namespace quad {

namespace {

// Builds QuadExpr objects and folds their tail chain into one flat node. An expression is a linear
// part, three parallel lists for the quadratic terms, and cont, which is None or leads to an older
// QuadExpr whose terms count too. make() allocates a node and hands it to own::construct(), which
// copies the head and shares the tail. own::flatten() copies the head, collects the tail through
// chain(), clears the expression and writes the terms back oldest first. Code that reads terms by
// position has to flatten first.
QuadExprObject* fields(PyObject* o) { return as_quadexpr(o); }

// A plain QuadExpr with all five fields None.
py::object allocate() {
  PyObject* o = QuadExprType.tp_alloc(&QuadExprType, 0);
  if (!o) throw PythonError{};
  QuadExprObject* e = fields(o);
  e->linexpr = Py_NewRef(Py_None);
  e->coeffs = Py_NewRef(Py_None);
  e->vars1 = Py_NewRef(Py_None);
  e->vars2 = Py_NewRef(Py_None);
  e->cont = Py_NewRef(Py_None);
  return py::reinterpret_steal<py::object>(o);
}

py::object new_list() { return checked(PyList_New(0)); }

// The new list shares its items with the old one, so growing or shrinking either leaves the other
// alone.
py::object list_copy(PyObject* field) {
  PyObject* list = field_list(field);
  return checked(PyList_GetSlice(list, 0, PyList_GET_SIZE(list)));
}

// `base` followed by the items of `parts` taken in reverse order.
py::object concatenated(PyObject* base, const std::vector<py::object>& parts) {
  // The total must be exact: PyList_SET_ITEM neither checks bounds nor grows the list, and a slot
  // left over would stay null. It also takes over the reference it is given, hence the Py_NewRef
  // for each item.
  Py_ssize_t n = PyList_GET_SIZE(base);
  for (const py::object& p : parts) n += PyList_GET_SIZE(p.ptr());
  py::object out = checked(PyList_New(n));
  Py_ssize_t at = 0;
  auto copy_items = [&](PyObject* from) {
    for (Py_ssize_t i = 0; i < PyList_GET_SIZE(from); ++i)
      PyList_SET_ITEM(out.ptr(), at++, Py_NewRef(PyList_GET_ITEM(from, i)));
  };
  copy_items(base);
  for (auto p = parts.rbegin(); p != parts.rend(); ++p) copy_items(p->ptr());
  return out;
}

}  // namespace

py::object make(PyObject* expr) {
  py::object obj = allocate();
  own::construct(obj.ptr(), expr ? expr : Py_None);
  return obj;
}

void flatten(PyObject* self) {
  if (is_exact_quadexpr(self)) return own::flatten(self);
  call_method(self, RV_STR("_flatten"));
}

void clear(PyObject* self) {
  if (is_exact_quadexpr(self)) return own::clear(self);
  call_method(self, RV_STR("clear"));
}

namespace own {

void construct(PyObject* self, PyObject* expr) {
  QuadExprObject* e = fields(self);
  if (is_quadexpr(expr)) {
    QuadExprObject* src = fields(expr);
    // The replacements are all built before the first field is set, so an allocation that fails
    // leaves self as it was, and expr may be self.
    py::object linexpr = lin::make(src->linexpr ? src->linexpr : Py_None);
    py::object coeffs = list_copy(src->coeffs);
    py::object vars1 = list_copy(src->vars1);
    py::object vars2 = list_copy(src->vars2);
    py::object cont = borrowed(src->cont ? src->cont : Py_None);
    set_field(e->linexpr, std::move(linexpr));
    set_field(e->coeffs, std::move(coeffs));
    set_field(e->vars1, std::move(vars1));
    set_field(e->vars2, std::move(vars2));
    set_field(e->cont, std::move(cont));
    return;
  }
  py::object linexpr = lin::make(expr);
  py::object coeffs = new_list(), vars1 = new_list(), vars2 = new_list();
  set_field(e->linexpr, std::move(linexpr));
  set_field(e->coeffs, std::move(coeffs));
  set_field(e->vars1, std::move(vars1));
  set_field(e->vars2, std::move(vars2));
}

std::vector<PyObject*> chain(PyObject* self) {
  std::vector<PyObject*> nodes;
  // Starting with self in the set catches a tail that leads back to the head, as well as a loop
  // among the tail nodes.
  std::unordered_set<PyObject*> seen{self};
  PyObject* node = fields(self)->cont;
  while (node && node != Py_None) {
    if (!is_quadexpr(node))
      raise_format(PyExc_TypeError, "Cannot convert %.200s to %.200s", Py_TYPE(node)->tp_name,
                   QuadExprType.tp_name);
    if (!seen.insert(node).second)
      raise(PyExc_ValueError, "expression chain comes back to a node it has passed");
    nodes.push_back(node);
    node = fields(node)->cont;
  }
  return nodes;
}

// With a head holding [3], its tail [2] and that one's tail [1], nodes runs 3, 2, 1 and the
// reverse walk gives [1, 2, 3]. Tail nodes are read and left unchanged, since other expressions
// may share them.
void flatten(PyObject* self) {
  QuadExprObject* e = fields(self);
  if (e->cont && e->cont != Py_None) {
    // The head copy, then the tail nodes; all held, since clear() and the
    // linear additions may run user code.
    std::vector<py::object> nodes{make(self)};
    for (PyObject* node : chain(self)) nodes.push_back(borrowed(node));
    std::vector<py::object> coeffs, vars1, vars2, linear;
    for (const py::object& node : nodes) {
      QuadExprObject* n = fields(node.ptr());
      coeffs.push_back(borrowed(field_list(n->coeffs)));
      vars1.push_back(borrowed(field_list(n->vars1)));
      vars2.push_back(borrowed(field_list(n->vars2)));
      linear.push_back(borrowed(n->linexpr ? n->linexpr : Py_None));
    }

    // Goes through the subclass's clear() if there is one. The linear part is emptied in place,
    // which is why the head's terms were taken from a copy. Whatever an override leaves in the
    // lists comes before the collected terms.
    quad::clear(self);

    // Oldest node first, for the quadratic and the linear terms alike.
    py::object all_coeffs = concatenated(field_list(e->coeffs), coeffs);
    py::object all_vars1 = concatenated(field_list(e->vars1), vars1);
    py::object all_vars2 = concatenated(field_list(e->vars2), vars2);
    for (auto part = linear.rbegin(); part != linear.rend(); ++part) {
      // own_linear += part, the result rebound as the linear part.
      py::object own_linear = borrowed(e->linexpr);
      if (is_exact_linexpr(own_linear.ptr()) && is_linexpr(part->ptr())) {
        lin::add(own_linear.ptr(), part->ptr());
      } else {
        // In-place addition may return another object than the one it was given, so the result has
        // to be stored again; lin::add above works on the object itself.
        set_field(e->linexpr, checked(PyNumber_InPlaceAdd(own_linear.ptr(), part->ptr())));
      }
    }
    set_field(e->coeffs, std::move(all_coeffs));
    set_field(e->vars1, std::move(all_vars1));
    set_field(e->vars2, std::move(all_vars2));
    // Repeated here because an overriding clear() need not have dropped the tail, whose terms
    // would then count twice.
    set_field(e->cont, borrowed(Py_None));
  }
  py::object linear = borrowed(e->linexpr ? e->linexpr : Py_None);
  // Done even without a tail here, because the linear part may have a chain of its own.
  lin::flatten(linear.ptr());
}

// The linear part stays the same object and is cleared in place, so whoever holds it sees it
// emptied. The three lists are replaced instead, so a list taken earlier keeps its items.
void clear(PyObject* self) {
  QuadExprObject* e = fields(self);
  py::object linear = borrowed(e->linexpr ? e->linexpr : Py_None);
  lin::clear(linear.ptr());
  py::object coeffs = new_list(), vars1 = new_list(), vars2 = new_list();
  set_field(e->coeffs, std::move(coeffs));
  set_field(e->vars1, std::move(vars1));
  set_field(e->vars2, std::move(vars2));
  set_field(e->cont, borrowed(Py_None));
}

}  // namespace own

namespace methods {

namespace {

const char kDocClear[] =
    "\n"
    "    ROUTINE:\n"
    "      clear()\n"
    "\n"
    "    PURPOSE:\n"
    "      Set a quadratic expression to zero.\n"
    "\n"
    "    ARGUMENTS:\n"
    "      None.\n"
    "\n"
    "    RETURN VALUE:\n"
    "      None.\n"
    "\n"
    "    EXAMPLE:\n"
    "      expr.clear()\n"
    "    ";

const char kDocCopy[] =
    "\n"
    "    ROUTINE:\n"
    "      copy()\n"
    "\n"
    "    PURPOSE:\n"
    "      Copy a quadratic expression.\n"
    "\n"
    "    ARGUMENTS:\n"
    "      None.\n"
    "\n"
    "    RETURN VALUE:\n"
    "      A new QuadExpr with the same terms and constant.\n"
    "\n"
    "    EXAMPLE:\n"
    "      expr2 = expr.copy()\n"
    "    ";

// The result is a plain QuadExpr even when self is a subclass instance.
py::object copy(PyObject* self) { return make(self); }

}  // namespace

// The entries bind the own:: routines, not the dispatching ones. A subclass that overrides
// _flatten and calls the base method would otherwise be sent back to its own override without end.
const PyMethodDef kFlatten = {"_flatten", none_method<own::flatten>, METH_NOARGS, nullptr};
const PyMethodDef kClear = {"clear", none_method<own::clear>, METH_NOARGS, kDocClear};
const PyMethodDef kCopy = {"copy", object_method<copy>, METH_NOARGS, kDocCopy};

int init(PyObject* self, PyObject* args, PyObject* kwds) {
  static const char* keywords[] = {"expr", nullptr};
  PyObject* expr = Py_None;
  if (!PyArg_ParseTupleAndKeywords(args, kwds, "|O:QuadExpr", const_cast<char**>(keywords),
                                   &expr))
    return -1;
  ModuleCall call;
  // No C++ exception may pass into the interpreter, so each one becomes a Python error and the -1
  // that tp_init uses for failure.
  try {
    own::construct(self, expr);
    return 0;
  } catch (...) {
    set_error_from_current_exception();
    return -1;
  }
}

}  // namespace methods
}  // namespace quad
}  // namespace rv
