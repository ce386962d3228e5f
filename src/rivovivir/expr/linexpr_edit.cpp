// LinExpr term editing: add, addConstant, addTerms, _mul and remove. Every
// method works out all it needs first and changes the expression last, so
// a failure leaves it as it was.
#include "expr/expr_support.h"
#include "expr/linexpr_api.h"
#include "expr/linexpr_methods.h"
#include "expr/linexpr_native.h"

namespace rv {
namespace lin {

namespace {

LinExprObject* fields(PyObject* o) { return as_linexpr(o); }

// The items of a list as held references, safe against user code that
// changes the list while they are used.
std::vector<py::object> snapshot(PyObject* list) {
  std::vector<py::object> items;
  items.reserve(PyList_GET_SIZE(list));
  for (Py_ssize_t i = 0; i < PyList_GET_SIZE(list); ++i)
    items.push_back(borrowed(PyList_GET_ITEM(list, i)));
  return items;
}

void append_term(PyObject* self, PyObject* coeff, PyObject* var) {
  LinExprObject* e = fields(self);
  if (PyFloat_CheckExact(coeff) && native::append(e, 1, [&](TermBlockObject* b) {
        terms::append(b, PyFloat_AS_DOUBLE(coeff), var);
        return true;
      }))
    return;
  ListGrowth grow(field_list(coeffs_field(e)), field_list(vars_field(e)));
  grow.append(0, coeff);
  grow.append(1, var);
  grow.commit();
}

void add_var(PyObject* self, PyObject* var, PyObject* mult) {
  py::object coeff = to_float_object(mult);
  if (!is_finite(PyFloat_AS_DOUBLE(coeff.ptr())))
    raise_invalid_argument("Coefficient is Nan or Inf");
  append_term(self, coeff.ptr(), var);
}

// The source's terms read as doubles: native, or lists of exact floats.
bool float_terms(const OwnTerms& src) {
  if (src.native()) return true;
  PyObject* c = src.coeff_list();
  if (PyList_GET_SIZE(src.var_list()) < PyList_GET_SIZE(c)) return false;
  for (Py_ssize_t i = 0; i < PyList_GET_SIZE(c); ++i)
    if (!PyFloat_CheckExact(PyList_GET_ITEM(c, i))) return false;
  return true;
}

double coeff_at(const OwnTerms& src, Py_ssize_t i) {
  return src.native() ? src.term(i).coeff : PyFloat_AS_DOUBLE(PyList_GET_ITEM(src.coeff_list(), i));
}

PyObject* var_at(const OwnTerms& src, Py_ssize_t i) {
  return src.native() ? src.term(i).var : PyList_GET_ITEM(src.var_list(), i);
}

// Common case: a float multiplier and float coefficients, where no user
// code runs while the terms are copied, so the source can be read while
// this expression grows (also when it is this expression itself).
bool add_float_terms(PyObject* self, PyObject* source, double m) {
  LinExprObject* e = fields(self);
  LinExprObject* src = fields(source);
  OwnTerms from(source);
  if (!float_terms(from)) return false;
  Py_ssize_t n = from.size();
  double constant = e->constant + m * src->constant;
  if (native::append(e, n, [&](TermBlockObject* b) {
        if (from.size() != n || !float_terms(from)) return false;
        for (Py_ssize_t i = 0; i < n; ++i) terms::append(b, m * coeff_at(from, i), var_at(from, i));
        return true;
      })) {
    e->constant = constant;
    return true;
  }
  if (is_native(e)) return false;
  ListGrowth grow(field_list(e->coeff_list), field_list(e->var_list));
  for (Py_ssize_t i = 0; i < n; ++i) {
    if (m == 1.0 && !from.native()) {
      grow.append(0, PyList_GET_ITEM(from.coeff_list(), i));
    } else {
      py::object product = new_float(m * coeff_at(from, i));
      grow.append(0, product.ptr());
    }
  }
  for (Py_ssize_t i = 0; i < n; ++i) grow.append(1, var_at(from, i));
  grow.commit();
  e->constant = constant;
  return true;
}

void add_linexpr(PyObject* self, PyObject* other, PyObject* mult) {
  // A chained argument is read through a flattened copy; it stays as it is.
  py::object source = borrowed(other);
  PyObject* cont = fields(other)->cont;
  if (cont && cont != Py_None) {
    source = make(other);
    own::flatten(source.ptr());
  }
  if (PyFloat_CheckExact(mult) && add_float_terms(self, source.ptr(), PyFloat_AS_DOUBLE(mult))) return;

  LinExprObject* src = fields(source.ptr());
  std::vector<py::object> coeffs = snapshot(field_list(coeffs_field(src)));
  std::vector<py::object> vars = snapshot(field_list(vars_field(src)));
  py::object scaled = num_mul(mult, new_float(src->constant).ptr());
  double constant = real_value(num_add(new_float(fields(self)->constant).ptr(), scaled.ptr()).ptr());
  for (py::object& c : coeffs) c = num_mul(mult, c.ptr());

  LinExprObject* e = fields(self);
  ListGrowth grow(field_list(coeffs_field(e)), field_list(vars_field(e)));
  for (const py::object& c : coeffs) grow.append(0, c.ptr());
  for (const py::object& v : vars) grow.append(1, v.ptr());
  grow.commit();
  e->constant = constant;
}

std::vector<py::object> float_coefficients(PyObject* seq) {
  std::vector<py::object> floats;
  floats.reserve(seq_size(seq));
  for (Py_ssize_t i = 0; i < seq_size(seq); ++i) {
    try {
      floats.push_back(to_float_object(seq_items(seq)[i]));
    } catch (const PythonError&) {
      PyErr_Clear();
      raise_invalid_argument("First argument should be a list of floats");
    }
  }
  for (const py::object& f : floats)
    if (!is_finite(PyFloat_AS_DOUBLE(f.ptr()))) raise_invalid_argument("Coefficient is Nan or Inf");
  return floats;
}

}  // namespace

void own::add_terms(PyObject* self, PyObject* newcoeffs, PyObject* newvars) {
  VarTest is_var;
  if (is_var(newvars)) return add_var(self, newvars, newcoeffs);
  if (!is_iterable(newcoeffs) || !is_iterable(newvars))
    raise_invalid_argument("Unrecognized arguments");
  py::object vars = as_sequence(newvars);
  py::object coeffs = as_sequence(newcoeffs);
  Py_ssize_t n = seq_size(vars.ptr());
  if (seq_size(coeffs.ptr()) != n) raise_invalid_argument("Array lengths don't match");
  if (n == 0) return;
  for (Py_ssize_t i = 0; i < n; ++i)
    if (!is_var(seq_items(vars.ptr())[i]))
      raise_invalid_argument("Second argument should be a list of Var");
  std::vector<py::object> floats = float_coefficients(coeffs.ptr());

  LinExprObject* e = fields(self);
  if (native::append(e, n, [&](TermBlockObject* b) {
        for (Py_ssize_t i = 0; i < n; ++i)
          terms::append(b, PyFloat_AS_DOUBLE(floats[i].ptr()), seq_items(vars.ptr())[i]);
        return true;
      }))
    return;
  ListGrowth grow(field_list(coeffs_field(e)), field_list(vars_field(e)));
  for (const py::object& f : floats) grow.append(0, f.ptr());
  for (Py_ssize_t i = 0; i < n; ++i) grow.append(1, seq_items(vars.ptr())[i]);
  grow.commit();
}

namespace {

// Deletes position `index` of both lists, or neither.
void remove_at(PyObject* self, PyObject* index) {
  LinExprObject* e = fields(self);
  py::object vars = borrowed(field_list(vars_field(e)));
  py::object coeffs = borrowed(field_list(coeffs_field(e)));
  Py_ssize_t i = PyNumber_AsSsize_t(index, PyExc_IndexError);
  if (i == -1 && PyErr_Occurred()) throw PythonError{};
  Py_ssize_t nv = PyList_GET_SIZE(vars.ptr()), nc = PyList_GET_SIZE(coeffs.ptr());
  Py_ssize_t iv = i < 0 ? i + nv : i, ic = i < 0 ? i + nc : i;
  if (iv < 0 || iv >= nv || ic < 0 || ic >= nc)
    raise(PyExc_IndexError, "list assignment index out of range");
  check(PyList_SetSlice(vars.ptr(), iv, iv + 1, nullptr));
  check(PyList_SetSlice(coeffs.ptr(), ic, ic + 1, nullptr));
}

void remove_var(PyObject* self, PyObject* var) {
  LinExprObject* e = fields(self);
  std::vector<py::object> vars = snapshot(field_list(vars_field(e)));
  std::vector<py::object> coeffs = snapshot(field_list(coeffs_field(e)));
  if (coeffs.size() < vars.size()) raise(PyExc_IndexError, "list index out of range");
  py::object kept_v = checked(PyList_New(0)), kept_c = checked(PyList_New(0));
  for (size_t i = 0; i < vars.size(); ++i) {
    py::object same = call_method(vars[i].ptr(), RV_STR("sameAs"), var);
    int truth = PyObject_IsTrue(same.ptr());
    if (truth < 0) throw PythonError{};
    if (truth) continue;
    if (PyList_Append(kept_v.ptr(), vars[i].ptr()) < 0 ||
        PyList_Append(kept_c.ptr(), coeffs[i].ptr()) < 0)
      throw PythonError{};
  }
  set_field(coeffs_field(e), std::move(kept_c));
  set_field(vars_field(e), std::move(kept_v));
}

// Native terms scaled by m into a new block (written terms never change).
// False, with nothing changed, for an expression that holds lists.
bool scale_natively(LinExprObject* e, double m) {
  while (is_native(e)) {
    TermBlockObject* block = e->block;
    Py_ssize_t n = e->nterms;
    if (n == 0) {
      e->constant *= m;
      return true;
    }
    py::object fresh = py::reinterpret_steal<py::object>(
        reinterpret_cast<PyObject*>(terms::new_block(terms::capacity_for(n))));
    if (!is_native(e) || e->block != block || e->nterms != n) continue;
    auto* b = reinterpret_cast<TermBlockObject*>(fresh.ptr());
    for (Py_ssize_t i = 0; i < n; ++i) terms::append(b, m * block->terms[i].coeff, block->terms[i].var);
    e->constant *= m;
    native::set_terms(e, b, n);
    return true;
  }
  return false;
}

}  // namespace

void add(PyObject* self, PyObject* arg, PyObject* mult) {
  if (is_exact_linexpr(self)) return own::add(self, arg, mult);
  if (mult)
    call_method(self, RV_STR("add"), arg, mult);
  else
    call_method(self, RV_STR("add"), arg);
}

void add_constant(PyObject* self, PyObject* constant) {
  if (is_exact_linexpr(self)) return own::add_constant(self, constant);
  call_method(self, RV_STR("addConstant"), constant);
}

void mul(PyObject* self, PyObject* factor) {
  if (is_exact_linexpr(self)) return own::mul(self, factor);
  call_method(self, RV_STR("_mul"), factor);
}

void remove(PyObject* self, PyObject* item) {
  if (is_exact_linexpr(self)) return own::remove(self, item);
  call_method(self, RV_STR("remove"), item);
}

void add_terms(PyObject* self, PyObject* coeffs, PyObject* vars) {
  if (is_exact_linexpr(self)) return own::add_terms(self, coeffs, vars);
  call_method(self, RV_STR("addTerms"), coeffs, vars);
}

namespace own {

void add(PyObject* self, PyObject* arg, PyObject* mult) {
  if (!mult) mult = unit_float();
  if (is_exact_linexpr(arg)) return add_linexpr(self, arg, mult);
  VarTest is_var;
  if (is_var(arg)) return add_var(self, arg, mult);
  if (is_linexpr(arg)) return add_linexpr(self, arg, mult);
  if (is_scalar(arg)) return lin::add_constant(self, num_mul(mult, arg).ptr());
  raise_invalid_argument("Unsupported type (" + type_text(arg) + ") for LinExpr addition argument");
}

void add_constant(PyObject* self, PyObject* constant) {
  double value = to_double(constant);
  if (std::isnan(value)) raise_invalid_argument("Constant is Nan");
  fields(self)->constant += value;
}

void append_var(PyObject* self, PyObject* var) { append_term(self, unit_float(), var); }

void mul(PyObject* self, PyObject* factor) {
  if (!is_scalar(factor)) raise_invalid_argument("Invalid argument to LinExpr multiplication");
  if (equals_one(factor)) return;
  double m = to_double(factor);
  if (!is_finite(m)) raise_invalid_argument("Multiplier is Nan or Inf");
  lin::flatten(self);
  LinExprObject* e = fields(self);
  if (scale_natively(e, m)) return;
  std::vector<py::object> coeffs = snapshot(field_list(coeffs_field(e)));
  py::object scaled = checked(PyList_New(static_cast<Py_ssize_t>(coeffs.size())));
  py::object m_obj = new_float(m);
  for (size_t i = 0; i < coeffs.size(); ++i) {
    py::object product = num_mul(m_obj.ptr(), coeffs[i].ptr());
    PyList_SET_ITEM(scaled.ptr(), static_cast<Py_ssize_t>(i), product.release().ptr());
  }
  e->constant *= m;
  set_field(coeffs_field(e), std::move(scaled));
}

void remove(PyObject* self, PyObject* item) {
  lin::flatten(self);
  if (PyLong_Check(item)) return remove_at(self, item);
  VarTest is_var;
  if (is_var(item)) remove_var(self, item);
}

}  // namespace own

namespace methods {

namespace {

const char kDocAdd[] =
    "\n"
    "    ROUTINE:\n"
    "      add(arg1, mult=1.0)\n"
    "\n"
    "    PURPOSE:\n"
    "      Add a linear multiple of one expression into another.\n"
    "\n"
    "    ARGUMENTS:\n"
    "      arg1 (Var, LinExpr or number): The expression to add.\n"
    "      mult (float): The linear multiplier.\n"
    "\n"
    "    EXAMPLE:\n"
    "      expr.add(x, 2.0)\n"
    "      expr1.add(expr2, -1.0)\n"
    "    ";

const char kDocAddConstant[] =
    "\n"
    "    ROUTINE:\n"
    "      addConstant(constant)\n"
    "\n"
    "    PURPOSE:\n"
    "      Add a constant into a linear expression.\n"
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
    "      addTerms(newcoeffs, newvars)\n"
    "\n"
    "    PURPOSE:\n"
    "      Add a list of terms into a linear expression.\n"
    "\n"
    "    ARGUMENTS:\n"
    "      newcoeffs (float or list of floats): Coefficients of the terms.\n"
    "      newvars (Var or list of Vars): Variables of the terms.\n"
    "\n"
    "    EXAMPLE:\n"
    "      expr.addTerms(1.0, x)\n"
    "      expr.addTerms([1.0, 2.0], [x, y])\n"
    "    ";

const char kDocRemove[] =
    "\n"
    "    ROUTINE:\n"
    "      remove(which)\n"
    "\n"
    "    PURPOSE:\n"
    "      Remove a term from the expression.\n"
    "\n"
    "    ARGUMENTS:\n"
    "      which (int or Var): The index of the term to remove, or a variable\n"
    "        whose terms are all removed.\n"
    "\n"
    "    EXAMPLE:\n"
    "      expr.remove(0)\n"
    "      expr.remove(x)\n"
    "    ";

PyObject* add_method(PyObject* self, PyObject* args, PyObject* kwds) {
  static const char* keywords[] = {"arg1", "mult", nullptr};
  PyObject *arg1, *mult = nullptr;
  if (!PyArg_ParseTupleAndKeywords(args, kwds, "O|O:add", const_cast<char**>(keywords), &arg1,
                                   &mult))
    return nullptr;
  return guarded([&] {
    own::add(self, arg1, mult);
    return py::none();
  });
}


PyObject* add_terms_method(PyObject* self, PyObject* args, PyObject* kwds) {
  static const char* keywords[] = {"newcoeffs", "newvars", nullptr};
  PyObject *coeffs, *vars;
  if (!PyArg_ParseTupleAndKeywords(args, kwds, "OO:addTerms", const_cast<char**>(keywords),
                                   &coeffs, &vars))
    return nullptr;
  return guarded([&] {
    own::add_terms(self, coeffs, vars);
    return py::none();
  });
}


}  // namespace

const PyMethodDef kAdd = {"add", reinterpret_cast<PyCFunction>(
                                     reinterpret_cast<void (*)()>(add_method)),
                          METH_VARARGS | METH_KEYWORDS, kDocAdd};
const PyMethodDef kAddConstant = {"addConstant", none_method_o<own::add_constant>, METH_O,
                                  kDocAddConstant};
const PyMethodDef kAddTerms = {"addTerms", reinterpret_cast<PyCFunction>(
                                               reinterpret_cast<void (*)()>(add_terms_method)),
                               METH_VARARGS | METH_KEYWORDS, kDocAddTerms};
const PyMethodDef kMul = {"_mul", none_method_o<own::mul>, METH_O, nullptr};
const PyMethodDef kRemove = {"remove", none_method_o<own::remove>, METH_O, kDocRemove};

}  // namespace methods
}  // namespace lin
}  // namespace rv
