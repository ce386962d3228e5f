// QuadExpr editing and products: add, addConstant, addTerms, remove and
// _mul. Linear material goes to the linear part through its own methods;
// the quadratic lists are edited here, after every check has passed.
#include "expr/expr_support.h"
#include "expr/linexpr_api.h"
#include "expr/quadexpr_api.h"
#include "expr/quadexpr_methods.h"

namespace rv {
namespace quad {

namespace {

// Changes a QuadExpr in place. Additions split their argument: linear material goes to the linear
// part and quadratic terms are appended to the head's three parallel lists, so no flattening is
// needed and a shared tail is left alone. Removal and multiplication touch existing terms and
// therefore flatten first. Multiplying by a Var or LinExpr turns the linear part into quadratic
// terms, which requires that there are none yet. New values are computed from held copies of the
// items before the quadratic lists change, because arithmetic on the items may run user code.
QuadExprObject* fields(PyObject* o) { return as_quadexpr(o); }

// The linear part, held.
py::object linear_part(PyObject* self) {
  PyObject* l = fields(self)->linexpr;
  return borrowed(l ? l : Py_None);
}

// The linear part as a LinExpr whose fields _mul rewrites directly.
LinExprObject* linear_fields(PyObject* linear) {
  if (!is_linexpr(linear))
    raise_format(PyExc_TypeError, "Cannot convert %.200s to %.200s", Py_TYPE(linear)->tp_name,
                 LinExprType.tp_name);
  return as_linexpr(linear);
}

// Each item is held by its own reference, so the vector stays valid even if code run later changes
// or replaces the list.
std::vector<py::object> items_of(PyObject* list) {
  std::vector<py::object> items;
  items.reserve(PyList_GET_SIZE(list));
  for (Py_ssize_t i = 0; i < PyList_GET_SIZE(list); ++i)
    items.push_back(borrowed(PyList_GET_ITEM(list, i)));
  return items;
}

// The three vectors must have equal length, which is not checked here. One ListGrowth covers all
// three lists and is committed after the last append, so that coefficient i keeps belonging to
// variables i.
void append_terms(PyObject* self, const std::vector<py::object>& coeffs,
                  const std::vector<py::object>& vars1, const std::vector<py::object>& vars2) {
  QuadExprObject* e = fields(self);
  ListGrowth grow(field_list(e->coeffs), field_list(e->vars1), field_list(e->vars2));
  for (const py::object& c : coeffs) grow.append(0, c.ptr());
  for (const py::object& v : vars1) grow.append(1, v.ptr());
  for (const py::object& v : vars2) grow.append(2, v.ptr());
  grow.commit();
}

// Adds mult * other. With other = 2 x*y + 1 and mult = 3, the list gains 6 x*y and the linear part
// gains 3. The items are copied out before self changes, so other may be self.
void add_quadexpr(PyObject* self, PyObject* other, PyObject* mult) {
  py::object source = borrowed(other);
  PyObject* cont = fields(other)->cont;
  if (cont && cont != Py_None) {
    // A private copy is flattened, so that adding an expression does not restructure it. The copy
    // is an exact QuadExpr, so the own:: routine applies directly.
    source = make(other);
    own::flatten(source.ptr());
  }
  QuadExprObject* src = fields(source.ptr());
  std::vector<py::object> coeffs = items_of(field_list(src->coeffs));
  std::vector<py::object> vars1 = items_of(field_list(src->vars1));
  std::vector<py::object> vars2 = items_of(field_list(src->vars2));
  for (py::object& c : coeffs) c = num_mul(mult, c.ptr());
  py::object other_linear = borrowed(src->linexpr ? src->linexpr : Py_None);
  // The linear addition goes first: if it raises, the quadratic lists have not been touched.
  lin::add(linear_part(self).ptr(), other_linear.ptr(), mult);
  append_terms(self, coeffs, vars1, vars2);
}

// The caller passes the message, so that the error names the argument at fault. One item that is
// not a Var rejects the whole call before a term is added.
std::vector<py::object> var_items(PyObject* seq, const VarTest& is_var, const char* error) {
  py::object items = as_sequence(seq);
  std::vector<py::object> vars;
  for (Py_ssize_t i = 0; i < seq_size(items.ptr()); ++i) {
    PyObject* v = seq_items(items.ptr())[i];
    if (!is_var(v)) raise_invalid_argument(error);
    vars.push_back(borrowed(v));
  }
  return vars;
}

// Takes three forms: without vars2 the terms are linear; two single Vars make one quadratic term;
// otherwise all three arguments must have a length, and the lengths must agree.
void add_terms(PyObject* self, PyObject* coeffs, PyObject* vars, PyObject* vars2) {
  if (vars2 == Py_None) return lin::add_terms(linear_part(self).ptr(), coeffs, vars);
  VarTest is_var;
  if (is_var(vars) && is_var(vars2)) {
    py::object c = to_float_object(coeffs);
    if (!is_finite(PyFloat_AS_DOUBLE(c.ptr()))) raise_invalid_argument("Coefficient is Nan or Inf");
    return append_terms(self, {c}, {borrowed(vars)}, {borrowed(vars2)});
  }
  // Asking for the size first means that an iterator without a length fails here, before it is
  // consumed.
  Py_ssize_t n = PyObject_Size(coeffs);
  if (n < 0) throw PythonError{};
  Py_ssize_t n1 = PyObject_Size(vars);
  if (n1 < 0) throw PythonError{};
  if (n != n1) raise_invalid_argument("Array lengths don't match");
  Py_ssize_t n2 = PyObject_Size(vars2);
  if (n2 < 0) throw PythonError{};
  if (n != n2) raise_invalid_argument("Array lengths don't match");
  // Empty input of matching lengths adds nothing and is not an error.
  if (n == 0) return;
  std::vector<py::object> first = var_items(vars, is_var, "Second argument should be a list of Var");
  std::vector<py::object> second = var_items(vars2, is_var, "Third argument should be a list of Var");
  py::object cseq = as_sequence(coeffs);
  std::vector<py::object> floats;
  bool all_finite = true;
  for (Py_ssize_t i = 0; i < seq_size(cseq.ptr()); ++i) {
    // All coefficients are converted before finiteness is judged, so one that cannot be converted
    // is reported ahead of a NaN that precedes it.
    floats.push_back(to_float_object(seq_items(cseq.ptr())[i]));
    all_finite = all_finite && is_finite(PyFloat_AS_DOUBLE(floats.back().ptr()));
  }
  if (!all_finite) raise_invalid_argument("Coefficient is Nan or Inf");
  append_terms(self, floats, first, second);
}

// The lists must be flat, since the index counts within the head's lists alone.
void remove_at(PyObject* self, PyObject* index) {
  QuadExprObject* e = fields(self);
  py::object lists[3] = {borrowed(field_list(e->coeffs)), borrowed(field_list(e->vars1)),
                         borrowed(field_list(e->vars2))};
  // An integer too large for Py_ssize_t raises IndexError instead of being clipped. As -1 is also
  // a valid index, the error state has to be asked.
  Py_ssize_t i = PyNumber_AsSsize_t(index, PyExc_IndexError);
  if (i == -1 && PyErr_Occurred()) throw PythonError{};
  Py_ssize_t at[3];
  for (int k = 0; k < 3; ++k) {
    Py_ssize_t n = PyList_GET_SIZE(lists[k].ptr());
    // Negative indices count from the end: -1 in a list of 3 becomes 2, while -4 becomes -1 and is
    // rejected below.
    at[k] = i < 0 ? i + n : i;
    if (at[k] < 0 || at[k] >= n) raise(PyExc_IndexError, "list assignment index out of range");
  }
  // Deletion starts after all three positions have passed their check, so an index that one list
  // lacks leaves every list whole.
  for (int k = 0; k < 3; ++k) check(PyList_SetSlice(lists[k].ptr(), at[k], at[k] + 1, nullptr));
}

// The comparison is the variable's own sameAs method, which may raise; the error is passed on.
bool same_as(PyObject* var, PyObject* item) {
  py::object same = call_method(var, RV_STR("sameAs"), item);
  int truth = PyObject_IsTrue(same.ptr());
  if (truth < 0) throw PythonError{};
  return truth != 0;
}

// A term goes if either of its variables matches: removing x from x*x + 2 x*y + 3 y*y leaves 3
// y*y. Linear terms of x are removed afterwards by the linear part.
void remove_var(PyObject* self, PyObject* var) {
  QuadExprObject* e = fields(self);
  std::vector<py::object> coeffs = items_of(field_list(e->coeffs));
  std::vector<py::object> vars1 = items_of(field_list(e->vars1));
  std::vector<py::object> vars2 = items_of(field_list(e->vars2));
  // Shorter variable lists would be read past their end in the loop below. Longer ones are
  // accepted, and their surplus entries are dropped.
  if (vars1.size() < coeffs.size() || vars2.size() < coeffs.size())
    raise(PyExc_IndexError, "list index out of range");
  std::vector<py::object> kept_c, kept_1, kept_2;
  for (size_t i = 0; i < coeffs.size(); ++i) {
    if (same_as(vars1[i].ptr(), var) || same_as(vars2[i].ptr(), var)) continue;
    kept_c.push_back(coeffs[i]);
    kept_1.push_back(vars1[i]);
    kept_2.push_back(vars2[i]);
  }
  // All comparisons are done and all three lists built by now, so a sameAs that raises leaves the
  // expression unchanged.
  py::object c = list_from(kept_c), v1 = list_from(kept_1), v2 = list_from(kept_2);
  set_field(e->coeffs, std::move(c));
  set_field(e->vars1, std::move(v1));
  set_field(e->vars2, std::move(v2));
  lin::remove(linear_part(self).ptr(), var);
}

void replace_terms(PyObject* self, std::vector<py::object> coeffs,
                   std::vector<py::object> vars1, std::vector<py::object> vars2) {
  QuadExprObject* e = fields(self);
  // The three lists are created before the first one is stored, so a failed allocation cannot
  // leave old and new lists side by side.
  py::object c = list_from(coeffs), v1 = list_from(vars1), v2 = list_from(vars2);
  set_field(e->coeffs, std::move(c));
  set_field(e->vars1, std::move(v1));
  set_field(e->vars2, std::move(v2));
}

// (linear part) * y for a Var y: a_i x_i y, and the constant c as c y.
void multiply_by_var(PyObject* self, PyObject* y) {
  py::object linear = linear_part(self);
  LinExprObject* l = linear_fields(linear.ptr());
  std::vector<py::object> a = items_of(field_list(lin::coeffs_field(l)));
  std::vector<py::object> x = items_of(field_list(lin::vars_field(l)));
  if (x.size() < a.size()) raise(PyExc_IndexError, "list index out of range");
  // Cuts surplus variables, so that the three new lists have equal length.
  x.resize(a.size());
  std::vector<py::object> ys(a.size(), borrowed(y));
  double c = l->constant;
  if (c != 0.0) {  // NaN included
    py::object lc = list_from({new_float(c)}), lv = list_from({borrowed(y)});
    set_field(lin::coeffs_field(l), std::move(lc));
    set_field(lin::vars_field(l), std::move(lv));
    // The constant has moved into the linear term c y; left in place it would be counted a second
    // time.
    l->constant = 0.0;
  } else {
    lin::clear(linear.ptr());
  }
  replace_terms(self, std::move(a), std::move(x), std::move(ys));
}

// (sum a_i x_i + c1) * (sum b_j y_j + c2).
void multiply_by_linexpr(PyObject* self, PyObject* other) {
  py::object source = borrowed(other);
  PyObject* cont = as_linexpr(other)->cont;
  if (cont && cont != Py_None) {
    // Only a copy is flattened, so the caller's factor keeps its chain.
    source = lin::make(other);
    lin::own::flatten(source.ptr());
  }
  py::object linear = linear_part(self);
  LinExprObject* l = linear_fields(linear.ptr());
  LinExprObject* r = as_linexpr(source.ptr());
  std::vector<py::object> a = items_of(field_list(lin::coeffs_field(l))), x = items_of(field_list(lin::vars_field(l)));
  std::vector<py::object> b = items_of(field_list(lin::coeffs_field(r))), y = items_of(field_list(lin::vars_field(r)));
  if (x.size() < a.size() || y.size() < b.size()) raise(PyExc_IndexError, "list index out of range");
  // Both constants and all items are read before l is written. The factor may thus be the
  // expression's own linear part, in which case l and r are the same object.
  double c1 = l->constant, c2 = r->constant;

  std::vector<py::object> qc, q1, q2;
  qc.reserve(a.size() * b.size());
  // Each term of the left factor meets the whole right factor before the next one starts, so 2
  // terms times 3 give 6 entries, the first three with x_1. Equal pairs are not merged here.
  for (size_t i = 0; i < a.size(); ++i)
    for (size_t j = 0; j < b.size(); ++j) {
      qc.push_back(num_mul(a[i].ptr(), b[j].ptr()));
      q1.push_back(x[i]);
      q2.push_back(y[j]);
    }
  std::vector<py::object> lc, lv;
  // A zero constant is skipped, as it would add terms with coefficient 0. NaN differs from 0 and
  // is carried through.
  if (c2 != 0.0) {
    py::object f = new_float(c2);
    for (size_t i = 0; i < a.size(); ++i) {
      lc.push_back(num_mul(f.ptr(), a[i].ptr()));
      lv.push_back(x[i]);
    }
  }
  if (c1 != 0.0) {
    py::object f = new_float(c1);
    for (size_t j = 0; j < b.size(); ++j) {
      lc.push_back(num_mul(f.ptr(), b[j].ptr()));
      lv.push_back(y[j]);
    }
  }
  py::object new_lc = list_from(lc), new_lv = list_from(lv);
  set_field(lin::coeffs_field(l), std::move(new_lc));
  set_field(lin::vars_field(l), std::move(new_lv));
  l->constant = c2 * c1;
  set_field(l->cont, borrowed(Py_None));
  replace_terms(self, std::move(qc), std::move(q1), std::move(q2));
}

}  // namespace

void add(PyObject* self, PyObject* expr, PyObject* mult) {
  if (is_exact_quadexpr(self)) return own::add(self, expr, mult);
  // An override is given mult only when the caller supplied it, so that its own default applies
  // otherwise.
  if (mult)
    call_method(self, RV_STR("add"), expr, mult);
  else
    call_method(self, RV_STR("add"), expr);
}

void mul(PyObject* self, PyObject* factor) {
  if (is_exact_quadexpr(self)) return own::mul(self, factor);
  call_method(self, RV_STR("_mul"), factor);
}

namespace own {

// A missing mult counts as 1.0, and adding None does nothing. Numbers, Vars and LinExprs all end
// in the linear part.
void add(PyObject* self, PyObject* expr, PyObject* mult) {
  if (!mult) mult = unit_float();
  if (expr == Py_None) return;
  VarTest is_var;
  if (is_linexpr(expr) || is_var(expr) || is_scalar(expr))
    return lin::add(linear_part(self).ptr(), expr, mult);
  if (is_quadexpr(expr)) return add_quadexpr(self, expr, mult);
  raise_invalid_argument("Invalid argument to QuadExpr addition");
}

void mul(PyObject* self, PyObject* factor) {
  // Inside this namespace the name means own::flatten(), so an override of _flatten is not
  // consulted. Without it the tail's terms would escape the multiplication.
  flatten(self);
  QuadExprObject* e = fields(self);
  if (is_scalar(factor)) {
    // NaN is refused before anything changes; infinity passes this test.
    if (std::isnan(to_double(factor))) raise_invalid_argument("Constant is Nan");
    std::vector<py::object> coeffs = items_of(field_list(e->coeffs));
    // Multiplying by 0 keeps the terms with coefficient 0, so their number stays the same until
    // _normalize() drops them.
    for (py::object& c : coeffs) c = num_mul(factor, c.ptr());
    lin::mul(linear_part(self).ptr(), factor);
    set_field(e->coeffs, list_from(coeffs));
    return;
  }
  // A further variable would make terms of degree three. The number of entries decides, not their
  // values, so a term with coefficient 0 blocks the product too.
  if (PyList_GET_SIZE(field_list(e->coeffs)) > 0)
    raise_invalid_argument("Invalid argument to QuadExpr multiplication");
  VarTest is_var;
  if (is_var(factor)) return multiply_by_var(self, factor);
  if (is_linexpr(factor)) return multiply_by_linexpr(self, factor);
  raise_invalid_argument("Invalid argument to QuadExpr multiplication");
}

}  // namespace own

namespace methods {

namespace {

const char kDocAdd[] =
    "\n"
    "    ROUTINE:\n"
    "      add(expr, mult=1.0)\n"
    "\n"
    "    PURPOSE:\n"
    "      Add a linear multiple of one expression into another.\n"
    "\n"
    "    ARGUMENTS:\n"
    "      expr (LinExpr or QuadExpr): The expression to add\n"
    "      mult (float): The linear multiplier\n"
    "\n"
    "    EXAMPLE:\n"
    "      expr1.add(expr2, 2.0)\n"
    "    ";

const char kDocAddConstant[] =
    "\n"
    "    ROUTINE:\n"
    "      addConstant(constant)\n"
    "\n"
    "    PURPOSE:\n"
    "      Add a constant into a quadratic expression.\n"
    "\n"
    "    ARGUMENTS:\n"
    "      constant (float): Constant to add to expression.\n"
    "\n"
    "    EXAMPLE:\n"
    "      expr.addConstant(3.5)\n"
    "    ";

const char kDocAddTerms[] =
    "\n"
    "    ROUTINE:\n"
    "      addTerms(coeffs, vars)\n"
    "      addTerms(coeffs, vars, vars2)\n"
    "\n"
    "    PURPOSE:\n"
    "      Add a list of terms, either linear or quadratic, into a quadratic\n"
    "      expression.\n"
    "\n"
    "    ARGUMENTS:\n"
    "      coeffs (float or list of floats): Coefficients of the terms.\n"
    "      vars (Var or list of Vars): Variables of the linear terms, or the\n"
    "        first variables of the quadratic terms.\n"
    "      vars2 (Var or list of Vars, optional): Second variables of the\n"
    "        quadratic terms.\n"
    "\n"
    "    EXAMPLE:\n"
    "      expr.addTerms(1.0, x)\n"
    "      expr.addTerms(1.0, x, x)\n"
    "      expr.addTerms([1.0, 2.0], [x, y])\n"
    "      expr.addTerms([1.0, 2.0], [x, y], [x, y])\n"
    "    ";

const char kDocRemove[] =
    "\n"
    "    ROUTINE:\n"
    "      remove(which)\n"
    "\n"
    "    PURPOSE:\n"
    "      Remove a quadratic term from the expression.\n"
    "\n"
    "    ARGUMENTS:\n"
    "      which (int or Var): The index of the quadratic term to remove, or a\n"
    "        variable whose terms (quadratic and linear) are all removed.\n"
    "\n"
    "    EXAMPLE:\n"
    "      expr.remove(0)\n"
    "      expr.remove(x)\n"
    "    ";

PyObject* add_method(PyObject* self, PyObject* args, PyObject* kwds) {
  static const char* keywords[] = {"expr", "mult", nullptr};
  PyObject *expr, *mult = nullptr;
  if (!PyArg_ParseTupleAndKeywords(args, kwds, "O|O:add", const_cast<char**>(keywords), &expr,
                                   &mult))
    return nullptr;
  // Calls the own:: routine, so a subclass's add() can call the base method without coming back to
  // itself.
  return guarded([&] {
    own::add(self, expr, mult);
    return py::none();
  });
}

// The constant of a QuadExpr is the one stored in its linear part.
void add_constant(PyObject* self, PyObject* constant) {
  lin::add_constant(linear_part(self).ptr(), constant);
}

PyObject* add_terms_method(PyObject* self, PyObject* args, PyObject* kwds) {
  static const char* keywords[] = {"coeffs", "vars", "vars2", nullptr};
  // Leaving vars2 out and passing None mean the same: linear terms.
  PyObject *coeffs, *vars, *vars2 = Py_None;
  if (!PyArg_ParseTupleAndKeywords(args, kwds, "OO|O:addTerms", const_cast<char**>(keywords),
                                   &coeffs, &vars, &vars2))
    return nullptr;
  return guarded([&] {
    add_terms(self, coeffs, vars, vars2);
    return py::none();
  });
}

// The subclass's _flatten is used here. An item that is neither an integer nor a Var removes
// nothing, though the expression has been flattened by then.
void remove(PyObject* self, PyObject* item) {
  flatten(self);
  // A bool is an integer in Python, so True removes the term at index 1.
  if (PyLong_Check(item)) return remove_at(self, item);
  VarTest is_var;
  if (is_var(item)) remove_var(self, item);
}

}  // namespace

// The function takes three arguments, unlike a PyCFunction; METH_KEYWORDS tells the interpreter to
// call it that way. The step through void (*)() keeps compilers from warning about the mismatched
// cast.
const PyMethodDef kAdd = {"add", reinterpret_cast<PyCFunction>(
                                     reinterpret_cast<void (*)()>(add_method)),
                          METH_VARARGS | METH_KEYWORDS, kDocAdd};
const PyMethodDef kAddConstant = {"addConstant", none_method_o<add_constant>, METH_O,
                                  kDocAddConstant};
const PyMethodDef kAddTerms = {"addTerms", reinterpret_cast<PyCFunction>(
                                               reinterpret_cast<void (*)()>(add_terms_method)),
                               METH_VARARGS | METH_KEYWORDS, kDocAddTerms};
const PyMethodDef kMul = {"_mul", none_method_o<own::mul>, METH_O, nullptr};
const PyMethodDef kRemove = {"remove", none_method_o<remove>, METH_O, kDocRemove};

}  // namespace methods
}  // namespace quad
}  // namespace rv
