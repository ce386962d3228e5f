// LinExpr construction, the tail chain and its flattening, clearing and
// copying.
#include "expr/expr_support.h"
#include "expr/linexpr_api.h"
#include "expr/linexpr_methods.h"
#include "expr/linexpr_native.h"

#include <unordered_set>

namespace rv {
namespace lin {

namespace {

LinExprObject* fields(PyObject* o) { return as_linexpr(o); }

// A plain LinExpr with no terms, for the constructor to fill.
py::object allocate() { return native::make(0.0, nullptr, 0); }

// A new block holding the one term (coeff, var).
py::object single_term(double coeff, PyObject* var) {
  TermBlockObject* b = terms::new_block(terms::capacity_for(1));
  terms::append(b, coeff, var);
  return py::reinterpret_steal<py::object>(reinterpret_cast<PyObject*>(b));
}

py::object new_list(Py_ssize_t n = 0) { return checked(PyList_New(n)); }

py::object list_copy(PyObject* list) {
  return checked(PyList_GetSlice(list, 0, PyList_GET_SIZE(list)));
}

// arg1 == 0.0 under the interpreter's comparison, for a value known to be
// a number.
bool is_zero_number(PyObject* arg, double value) {
  if (PyFloat_CheckExact(arg) || PyLong_CheckExact(arg)) return value == 0.0;
  py::object zero = new_float(0.0);
  int r = PyObject_RichCompareBool(arg, zero.ptr(), Py_EQ);
  if (r < 0) throw PythonError{};
  return r != 0;
}

// Item `index` of a pair, read by index.
py::object pair_item(PyObject* pair, Py_ssize_t index) {
  if (PyTuple_CheckExact(pair) && PyTuple_GET_SIZE(pair) > index)
    return borrowed(PyTuple_GET_ITEM(pair, index));
  if (PyList_CheckExact(pair) && PyList_GET_SIZE(pair) > index)
    return borrowed(PyList_GET_ITEM(pair, index));
  py::object key = checked(PyLong_FromSsize_t(index));
  return checked(PyObject_GetItem(pair, key.ptr()));
}

// The copy form: the source's constant, its own terms (a native source's
// block is shared, its written terms never change) and the same tail.
void copy_from(PyObject* self, PyObject* source) {
  LinExprObject* src = fields(source);
  LinExprObject* e = fields(self);
  if (is_native(src)) {
    py::object hold = py::reinterpret_borrow<py::object>(reinterpret_cast<PyObject*>(src->block));
    double constant = src->constant;
    native::set_terms(e, src->block, src->nterms);
    e->constant = constant;
  } else {
    py::object coeffs = list_copy(field_list(src->coeff_list));
    py::object vars = list_copy(field_list(src->var_list));
    e->constant = src->constant;
    set_field(lin::coeffs_field(e), std::move(coeffs));
    set_field(lin::vars_field(e), std::move(vars));
  }
  set_field(e->cont, borrowed(src->cont ? src->cont : Py_None));
}

// One pair (coefficient, Var) of the iterable form.
void take_pair(PyObject* pair, const VarTest& is_var, PyObject* coeffs, PyObject* vars) {
  py::object var = pair_item(pair, 1);
  if (!is_var(var.ptr())) raise_invalid_argument("Second tuple member should be a Var");
  py::object coeff = pair_item(pair, 0);
  double value = real_value(coeff.ptr());
  if (!is_finite(value)) raise_invalid_argument("Coefficient is Nan or Inf");
  py::object as_float = to_float_object(coeff.ptr());
  if (PyList_Append(coeffs, as_float.ptr()) < 0 || PyList_Append(vars, var.ptr()) < 0)
    throw PythonError{};
}

void construct_from_pairs(PyObject* self, PyObject* pairs, const VarTest& is_var) {
  py::object coeffs = new_list(), vars = new_list();
  if (PyList_CheckExact(pairs) || PyTuple_CheckExact(pairs)) {
    for (Py_ssize_t i = 0; i < PySequence_Fast_GET_SIZE(pairs); ++i) {
      py::object item = borrowed(PySequence_Fast_GET_ITEM(pairs, i));
      take_pair(item.ptr(), is_var, coeffs.ptr(), vars.ptr());
    }
  } else {
    py::object it = checked(PyObject_GetIter(pairs));
    while (PyObject* raw = PyIter_Next(it.ptr())) {
      py::object item = py::reinterpret_steal<py::object>(raw);
      take_pair(item.ptr(), is_var, coeffs.ptr(), vars.ptr());
    }
    if (PyErr_Occurred()) throw PythonError{};
  }
  set_field(lin::coeffs_field(fields(self)), std::move(coeffs));
  set_field(lin::vars_field(fields(self)), std::move(vars));
}

// A list or tuple whose items all pass `test`, which runs no user code.
bool all_items(PyObject* seq, bool (*test)(PyObject*)) {
  if (!PyList_CheckExact(seq) && !PyTuple_CheckExact(seq)) return false;
  for (Py_ssize_t i = 0; i < PySequence_Fast_GET_SIZE(seq); ++i)
    if (!test(PySequence_Fast_GET_ITEM(seq, i))) return false;
  return true;
}

py::object copied_list(PyObject* seq) {
  if (PyList_CheckExact(seq)) return checked(PyList_GetSlice(seq, 0, PyList_GET_SIZE(seq)));
  return checked(PySequence_List(seq));
}

// [float(c) for c in coeffs], every value finite.
py::object float_list(PyObject* coeffs) {
  // Finite floats already are their own float(): the list is copied whole.
  if (all_items(coeffs, [](PyObject* c) {
        return PyFloat_CheckExact(c) && is_finite(PyFloat_AS_DOUBLE(c));
      }))
    return copied_list(coeffs);
  py::object seq = as_sequence(coeffs);
  Py_ssize_t n = seq_size(seq.ptr());
  py::object out = new_list(n);
  bool all_finite = true;
  for (Py_ssize_t i = 0; i < n; ++i) {
    py::object c = to_float_object(seq_items(seq.ptr())[i]);
    all_finite = all_finite && is_finite(PyFloat_AS_DOUBLE(c.ptr()));
    PyList_SET_ITEM(out.ptr(), i, c.release().ptr());
  }
  if (!all_finite) raise_invalid_argument("Coefficient is Nan or Inf");
  return out;
}

// The items of `vars`, every one a Var.
py::object var_list(PyObject* vars, const VarTest& is_var) {
  PyObject* var_class = is_var.cls();
  py::object seq = PyList_CheckExact(vars) ? copied_list(vars) : as_sequence(vars);
  Py_ssize_t n = seq_size(seq.ptr());
  for (Py_ssize_t i = 0; i < n; ++i) {
    PyObject* v = seq_items(seq.ptr())[i];
    if (reinterpret_cast<PyObject*>(Py_TYPE(v)) != var_class && !is_var(v))
      raise_invalid_argument("Second argument should be a list of Var");
  }
  return PyList_CheckExact(seq.ptr()) ? seq : copied_list(seq.ptr());
}

// The common form of LinExpr(coeffs, vars): lists or tuples of finite
// exact floats (or ints within a double) and of the module's own Var
// handles, read into a block with no Python code running. False, with
// nothing changed, for anything else.
bool construct_natively(PyObject* self, PyObject* arg1, PyObject* arg2, Py_ssize_t n,
                        const VarTest& is_var) {
  if (!is_var.own() || !(PyList_CheckExact(arg1) || PyTuple_CheckExact(arg1)) ||
      !(PyList_CheckExact(arg2) || PyTuple_CheckExact(arg2)))
    return false;
  py::object block = py::reinterpret_steal<py::object>(
      reinterpret_cast<PyObject*>(terms::new_block(n)));
  auto* b = reinterpret_cast<TermBlockObject*>(block.ptr());
  // The allocation may have run user code: the sequences are read afresh.
  if (PySequence_Fast_GET_SIZE(arg1) != n || PySequence_Fast_GET_SIZE(arg2) != n) return false;
  for (Py_ssize_t i = 0; i < n; ++i) {
    PyObject* c = PySequence_Fast_GET_ITEM(arg1, i);
    PyObject* v = PySequence_Fast_GET_ITEM(arg2, i);
    double value;
    if (PyFloat_CheckExact(c)) {
      value = PyFloat_AS_DOUBLE(c);
    } else if (PyLong_CheckExact(c)) {
      value = PyLong_AsDouble(c);
      if (value == -1.0 && PyErr_Occurred()) {
        PyErr_Clear();
        return false;
      }
    } else {
      return false;
    }
    if (!is_finite(value) || !is_var.exact(v)) return false;
    terms::append(b, value, v);
  }
  LinExprObject* e = fields(self);
  native::set_terms(e, b, n);
  e->constant = 0.0;
  return true;
}

// LinExpr(coeffs, vars): two sequences of equal length.
void construct_from_sequences(PyObject* self, PyObject* arg1, PyObject* arg2,
                              const VarTest& is_var) {
  Py_ssize_t n1 = PyObject_Size(arg1);
  if (n1 < 0) throw PythonError{};
  Py_ssize_t n2 = PyObject_Size(arg2);
  if (n2 < 0) throw PythonError{};
  if (n1 != n2) raise_invalid_argument("Linear expression arguments of different length");
  if (construct_natively(self, arg1, arg2, n1, is_var)) return;

  py::object coeffs = float_list(arg1);
  py::object vars = var_list(arg2, is_var);
  LinExprObject* e = fields(self);
  e->constant = 0.0;
  set_field(lin::coeffs_field(e), std::move(coeffs));
  set_field(lin::vars_field(e), std::move(vars));
}

}  // namespace

py::object from_lists(double constant, py::object coeffs, py::object vars) {
  LinExprObject* e = PyObject_GC_New(LinExprObject, &LinExprType);
  if (!e) throw PythonError{};
  e->constant = constant;
  e->coeff_list = coeffs.release().ptr();
  e->var_list = vars.release().ptr();
  e->cont = Py_NewRef(Py_None);
  e->block = nullptr;
  e->nterms = 0;
  PyObject_GC_Track(e);
  return py::reinterpret_steal<py::object>(reinterpret_cast<PyObject*>(e));
}

py::object empty() { return native::make(0.0, nullptr, 0); }

py::object headed(py::object sum) {
  if (native::own_count(as_linexpr(sum.ptr())) < kHeadLimit) return sum;
  py::object head = empty();
  set_field(as_linexpr(head.ptr())->cont, std::move(sum));
  return head;
}

py::object term(double coeff, PyObject* var) {
  py::object block = single_term(coeff, var);
  return native::make(0.0, reinterpret_cast<TermBlockObject*>(block.ptr()), 1);
}

py::object term(PyObject* coeff, PyObject* var) { return term(PyFloat_AS_DOUBLE(coeff), var); }

py::object make(PyObject* arg1) {
  py::object obj = allocate();
  own::construct(obj.ptr(), arg1, nullptr);
  return obj;
}

py::object make(PyObject* arg1, PyObject* arg2) {
  if (arg2 && arg2 != Py_None) {
    VarTest is_var;
    if (is_var(arg2)) return term(to_float_object(arg1).ptr(), arg2);
  }
  py::object obj = allocate();
  own::construct(obj.ptr(), arg1, arg2);
  return obj;
}

void flatten(PyObject* self) {
  if (is_exact_linexpr(self)) return own::flatten(self);
  call_method(self, RV_STR("_flatten"));
}

void clear(PyObject* self) {
  if (is_exact_linexpr(self)) return own::clear(self);
  call_method(self, RV_STR("clear"));
}

namespace own {

void construct(PyObject* self, PyObject* arg1, PyObject* arg2) {
  LinExprObject* e = fields(self);
  if (arg2 && arg2 != Py_None) {
    VarTest is_var;
    if (!is_var(arg2)) return construct_from_sequences(self, arg1, arg2, is_var);
    // LinExpr(c, var): stored as converted, without a NaN test.
    py::object c = to_float_object(arg1);
    py::object block = single_term(PyFloat_AS_DOUBLE(c.ptr()), arg2);
    native::set_terms(e, reinterpret_cast<TermBlockObject*>(block.ptr()), 1);
    e->constant = 0.0;
    return;
  }

  e->constant = 0.0;
  native::set_terms(e, nullptr, 0);
  if (arg1 == Py_None) return;
  // A plain LinExpr is no number, no Var and not iterable: the copy form.
  if (is_exact_linexpr(arg1)) return copy_from(self, arg1);
  double value;
  if (try_double(arg1, &value) && is_zero_number(arg1, value)) return;
  VarTest is_var;
  if (is_var(arg1)) return lin::add(self, arg1);
  if (is_iterable(arg1)) return construct_from_pairs(self, arg1, is_var);
  if (is_linexpr(arg1)) return copy_from(self, arg1);
  if (std::isnan(real_value(arg1))) raise_invalid_argument("Constant is Nan");
  lin::add(self, arg1);
}

std::vector<PyObject*> chain(PyObject* self) {
  std::vector<PyObject*> nodes;
  std::unordered_set<PyObject*> seen{self};
  PyObject* node = fields(self)->cont;
  while (node && node != Py_None) {
    if (!is_linexpr(node))
      raise_format(PyExc_TypeError, "Cannot convert %.200s to %.200s", Py_TYPE(node)->tp_name,
                   LinExprType.tp_name);
    if (!seen.insert(node).second)
      raise(PyExc_ValueError, "expression chain comes back to a node it has passed");
    nodes.push_back(node);
    node = fields(node)->cont;
  }
  return nodes;
}

namespace {

// A node's own terms and constant, as flattening reads them.
struct Piece {
  OwnTerms terms;
  double constant;
};

// The lists of a piece: its own, or made from its native terms.
std::pair<py::object, py::object> piece_lists(const OwnTerms& t) {
  if (!t.native()) return {borrowed(t.coeff_list()), borrowed(t.var_list())};
  Py_ssize_t n = t.size();
  py::object coeffs = new_list(n), vars = new_list(n);
  for (Py_ssize_t i = 0; i < n; ++i) {
    PyList_SET_ITEM(coeffs.ptr(), i, new_float(t.term(i).coeff).release().ptr());
    PyList_SET_ITEM(vars.ptr(), i, Py_NewRef(t.term(i).var));
  }
  return {std::move(coeffs), std::move(vars)};
}

// Whether every piece can be read as doubles: native, or lists of equal
// length holding exact floats. Runs no Python code.
bool all_native_readable(const std::vector<const OwnTerms*>& parts) {
  for (const OwnTerms* t : parts) {
    if (t->native()) continue;
    PyObject* c = t->coeff_list();
    if (PyList_GET_SIZE(t->var_list()) != PyList_GET_SIZE(c)) return false;
    for (Py_ssize_t i = 0; i < PyList_GET_SIZE(c); ++i)
      if (!PyFloat_CheckExact(PyList_GET_ITEM(c, i))) return false;
  }
  return true;
}

Py_ssize_t total_size(const std::vector<const OwnTerms*>& parts) {
  Py_ssize_t n = 0;
  for (const OwnTerms* t : parts) n += t->size();
  return n;
}

// The flat terms in one new block, parts in order; false when the parts
// changed while the block was allocated or cannot be read as doubles.
bool flat_block(const std::vector<const OwnTerms*>& parts, py::object& out) {
  if (!all_native_readable(parts)) return false;
  Py_ssize_t n = total_size(parts);
  out = py::reinterpret_steal<py::object>(reinterpret_cast<PyObject*>(terms::new_block(n)));
  if (total_size(parts) != n || !all_native_readable(parts)) return false;
  auto* b = reinterpret_cast<TermBlockObject*>(out.ptr());
  for (const OwnTerms* t : parts) {
    if (t->native()) {
      for (Py_ssize_t i = 0; i < t->size(); ++i) terms::append(b, t->term(i).coeff, t->term(i).var);
    } else {
      for (Py_ssize_t i = 0; i < t->size(); ++i)
        terms::append(b, PyFloat_AS_DOUBLE(PyList_GET_ITEM(t->coeff_list(), i)),
                      PyList_GET_ITEM(t->var_list(), i));
    }
  }
  return true;
}

}  // namespace

void flatten(PyObject* self) {
  LinExprObject* e = fields(self);
  if (!e->cont || e->cont == Py_None) return;

  // Every node's terms and constant, the head first. The head's lists are
  // copied for a subclass, whose clear() might empty them in place; native
  // terms never change.
  std::vector<Piece> pieces;
  if (is_exact_linexpr(self) || is_native(e)) {
    pieces.push_back({OwnTerms(self), e->constant});
  } else {
    pieces.push_back({OwnTerms(list_copy(field_list(e->coeff_list)), list_copy(field_list(e->var_list))),
                      e->constant});
  }
  for (PyObject* node : chain(self)) pieces.push_back({OwnTerms(node), fields(node)->constant});

  lin::clear(self);

  // Oldest node first; the constants summed from the oldest node on.
  OwnTerms start(self);
  double constant = e->constant;
  for (auto p = pieces.rbegin(); p != pieces.rend(); ++p) constant = p->constant + constant;
  std::vector<const OwnTerms*> parts{&start};
  for (auto p = pieces.rbegin(); p != pieces.rend(); ++p) parts.push_back(&p->terms);

  py::object block;
  if (flat_block(parts, block)) {
    auto* b = reinterpret_cast<TermBlockObject*>(block.ptr());
    native::set_terms(e, b, b->size);
  } else {
    std::vector<std::pair<py::object, py::object>> lists;
    for (const OwnTerms* t : parts) lists.push_back(piece_lists(*t));
    Py_ssize_t nc = 0, nv = 0;
    for (const auto& l : lists) {
      nc += PyList_GET_SIZE(l.first.ptr());
      nv += PyList_GET_SIZE(l.second.ptr());
    }
    py::object coeffs = new_list(nc), vars = new_list(nv);
    Py_ssize_t ic = 0, iv = 0;
    auto copy_items = [](PyObject* from, PyObject* to, Py_ssize_t& at) {
      for (Py_ssize_t i = 0; i < PyList_GET_SIZE(from); ++i)
        PyList_SET_ITEM(to, at++, Py_NewRef(PyList_GET_ITEM(from, i)));
    };
    for (const auto& l : lists) {
      copy_items(l.first.ptr(), coeffs.ptr(), ic);
      copy_items(l.second.ptr(), vars.ptr(), iv);
    }
    set_field(lin::coeffs_field(e), std::move(coeffs));
    set_field(lin::vars_field(e), std::move(vars));
  }
  e->constant = constant;
  set_field(e->cont, borrowed(Py_None));
}

void clear(PyObject* self) {
  LinExprObject* e = fields(self);
  e->constant = 0.0;
  native::set_terms(e, nullptr, 0);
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
    "      Set a linear expression to zero.\n"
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
    "      Copy a linear expression.\n"
    "\n"
    "    ARGUMENTS:\n"
    "      None.\n"
    "\n"
    "    RETURN VALUE:\n"
    "      A new LinExpr with the same terms and constant.\n"
    "\n"
    "    EXAMPLE:\n"
    "      expr2 = expr.copy()\n"
    "    ";

PyObject* is_nested(PyObject* self, PyObject*) {
  PyObject* cont = as_linexpr(self)->cont;
  return PyBool_FromLong(cont && cont != Py_None);
}

py::object copy(PyObject* self) { return make(self); }

}  // namespace

const PyMethodDef kIsNested = {"_is_nested", is_nested, METH_NOARGS, nullptr};
const PyMethodDef kFlatten = {"_flatten", none_method<own::flatten>, METH_NOARGS, nullptr};
const PyMethodDef kClear = {"clear", none_method<own::clear>, METH_NOARGS, kDocClear};
const PyMethodDef kCopy = {"copy", object_method<copy>, METH_NOARGS, kDocCopy};

int init(PyObject* self, PyObject* args, PyObject* kwds) {
  static const char* keywords[] = {"arg1", "arg2", nullptr};
  PyObject* arg1 = nullptr;
  PyObject* arg2 = Py_None;
  if (!PyArg_ParseTupleAndKeywords(args, kwds, "|OO:LinExpr", const_cast<char**>(keywords),
                                   &arg1, &arg2))
    return -1;
  ModuleCall call;
  try {
    if (arg1) {
      own::construct(self, arg1, arg2);
    } else {
      // The default 0.0 is the zero form.
      py::object zero = new_float(0.0);
      own::construct(self, zero.ptr(), arg2);
    }
    return 0;
  } catch (...) {
    set_error_from_current_exception();
    return -1;
  }
}

}  // namespace methods
}  // namespace lin
}  // namespace rv
