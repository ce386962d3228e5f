// QuadExpr queries (sizes, terms by index, the linear part, value in the
// current solution) and normalisation. Each reads the flat expression.
#include "expr/expr_support.h"
#include "expr/linexpr_api.h"
#include "expr/quadexpr_api.h"
#include "expr/quadexpr_methods.h"
#include "expr/var_identity.h"

#include <unordered_map>
#include <utility>

namespace rv {
namespace quad {

namespace {

// Reads a QuadExpr by position or as a whole, and merges its repeated terms. The getters and
// size() flatten through the dispatching routine, so a subclass's _flatten is honoured, and then
// look at the head's fields; normalize() and value() use the type's own flattening. Flattening
// replaces the lists, so fields have to be fetched after it. Reading an attribute of a variable
// may run user code, so the items or lists in use are held meanwhile.
QuadExprObject* fields(PyObject* o) { return as_quadexpr(o); }

struct PairHash {
  size_t operator()(const std::pair<VarKey, VarKey>& p) const {
    // The factor makes the hash depend on the order within the pair. With a bare exclusive or,
    // each square x*x would hash to 0 and all squares would collide.
    return VarKeyHash()(p.first) * 1000003u ^ VarKeyHash()(p.second);
  }
};

// Takes the first n items, each held. Callers pass the number of coefficients as n, so a shorter
// variable list raises and surplus variables are ignored.
std::vector<py::object> snapshot(PyObject* list, Py_ssize_t n) {
  if (PyList_GET_SIZE(list) < n) raise(PyExc_IndexError, "list index out of range");
  std::vector<py::object> items;
  items.reserve(n);
  for (Py_ssize_t i = 0; i < n; ++i) items.push_back(borrowed(PyList_GET_ITEM(list, i)));
  return items;
}

py::object colno_of(PyObject* var) { return checked(PyObject_GetAttr(var, RV_STR("_colno"))); }

}  // namespace

namespace own {

// Each pair once, at its first occurrence, with the lower position first;
// (x, y) and (y, x) are one pair; zero sums dropped.
void normalize(PyObject* self) {
  flatten(self);
  QuadExprObject* e = fields(self);
  py::object linear = borrowed(e->linexpr ? e->linexpr : Py_None);
  lin::normalize(linear.ptr());

  PyObject* coeff_list = field_list(e->coeffs);
  Py_ssize_t n = PyList_GET_SIZE(coeff_list);
  std::vector<py::object> sums = snapshot(coeff_list, n);
  std::vector<py::object> first = snapshot(field_list(e->vars1), n);
  std::vector<py::object> second = snapshot(field_list(e->vars2), n);

  VarKeys keys;
  std::unordered_map<std::pair<VarKey, VarKey>, Py_ssize_t, PairHash> seen;
  py::object zero = checked(PyLong_FromLong(0));
  for (Py_ssize_t i = 0; i < n; ++i) {
    py::object c1 = colno_of(first[i].ptr()), c2 = colno_of(second[i].ptr());
    int greater = PyObject_RichCompareBool(c1.ptr(), c2.ptr(), Py_GT);
    if (greater < 0) throw PythonError{};
    // Only a strictly greater position swaps, so variables with equal _colno stay in the order
    // given.
    if (greater) std::swap(first[i], second[i]);
    VarKey k1 = keys.key(first[i].ptr()), k2 = keys.key(second[i].ptr());
    // The key is ordered by VarKey and not by position. Both orders of a pair thus meet in one
    // entry even where equal positions prevented the swap.
    auto key = k2 < k1 ? std::make_pair(k2, k1) : std::make_pair(k1, k2);
    auto [it, inserted] = seen.emplace(key, i);
    if (inserted) continue;
    // The sum collects at the pair's first occurrence, whose index the map holds; the later entry
    // becomes zero, and the loop below drops it.
    sums[it->second] = num_add(sums[it->second].ptr(), sums[i].ptr());
    sums[i] = zero;
  }

  py::object coeffs = checked(PyList_New(0));
  py::object vars1 = checked(PyList_New(0)), vars2 = checked(PyList_New(0));
  for (Py_ssize_t i = 0; i < n; ++i) {
    // Drops merged duplicates, terms that cancelled, such as 3 x*y - 3 x*y, and terms whose
    // coefficient was zero from the start.
    if (!differs_from_zero(sums[i].ptr())) continue;
    if (PyList_Append(coeffs.ptr(), sums[i].ptr()) < 0 ||
        PyList_Append(vars1.ptr(), first[i].ptr()) < 0 ||
        PyList_Append(vars2.ptr(), second[i].ptr()) < 0)
      throw PythonError{};
  }
  // The lists are replaced at the very end, so an error while reading or adding leaves the
  // quadratic terms as they were after flattening.
  set_field(e->coeffs, std::move(coeffs));
  set_field(e->vars1, std::move(vars1));
  set_field(e->vars2, std::move(vars2));
}

// Value of the linear part plus each coefficient times both values.
py::object value(PyObject* self) {
  flatten(self);
  QuadExprObject* e = fields(self);
  py::object linear = borrowed(e->linexpr ? e->linexpr : Py_None);
  py::object total = lin::value(linear.ptr());
  // The lists are held because reading x may run user code that replaces the fields.
  py::object coeffs = borrowed(field_list(e->coeffs));
  py::object vars1 = borrowed(field_list(e->vars1));
  py::object vars2 = borrowed(field_list(e->vars2));
  for (Py_ssize_t i = 0; i < PyList_GET_SIZE(coeffs.ptr()); ++i) {
    py::object c = borrowed(PyList_GET_ITEM(coeffs.ptr(), i));
    // Checked on each pass, since code run for an earlier term may have shortened a list.
    if (i >= PyList_GET_SIZE(vars1.ptr()) || i >= PyList_GET_SIZE(vars2.ptr()))
      raise(PyExc_IndexError, "list index out of range");
    // Taken before x is read from the first variable, as that read could change vars2.
    py::object v2 = borrowed(PyList_GET_ITEM(vars2.ptr(), i));
    py::object x1 = checked(PyObject_GetAttr(PyList_GET_ITEM(vars1.ptr(), i), RV_STR("x")));
    py::object x2 = checked(PyObject_GetAttr(v2.ptr(), RV_STR("x")));
    py::object term = num_mul(num_mul(c.ptr(), x1.ptr()).ptr(), x2.ptr());
    total = num_add(total.ptr(), term.ptr());
  }
  return total;
}

}  // namespace own

namespace {

// Names a list without fetching it. The getters cannot pass the list itself, because flattening
// inside flat_item() may replace it.
enum class Field { Coeffs, Vars1, Vars2 };

PyObject* flat_item(PyObject* self, PyObject* index, Field which) {
  return guarded([&] {
    flatten(self);
    QuadExprObject* e = fields(self);
    PyObject* list = which == Field::Coeffs ? e->coeffs : which == Field::Vars1 ? e->vars1 : e->vars2;
    // Indexing follows Python's list rules: -1 is the last term, and an index out of range raises
    // IndexError. Terms of the oldest chain node come first.
    return checked(PyObject_GetItem(field_list(list), index));
  });
}

}  // namespace

namespace methods {

namespace {

const char kDocSize[] =
    "\n"
    "    ROUTINE:\n"
    "      size()\n"
    "\n"
    "    PURPOSE:\n"
    "      Return the number of quadratic terms in a quadratic expression.\n"
    "\n"
    "    ARGUMENTS:\n"
    "      None.\n"
    "\n"
    "    RETURN VALUE:\n"
    "      Number of quadratic terms in the expression (linear terms not counted).\n"
    "\n"
    "    EXAMPLE:\n"
    "      numqterms = expr.size()\n"
    "    ";

const char kDocGetLinExpr[] =
    "\n"
    "    ROUTINE:\n"
    "      getLinExpr()\n"
    "\n"
    "    PURPOSE:\n"
    "      Return the linear portion of a quadration expression (as a LinExpr\n"
    "      object).\n"
    "\n"
    "    ARGUMENTS:\n"
    "      None.\n"
    "\n"
    "    RETURN VALUE:\n"
    "      The LinExpr that holds the linear terms and the constant (the\n"
    "      expression's own object, not a copy).\n"
    "\n"
    "    EXAMPLE:\n"
    "      le = expr.getLinExpr()\n"
    "    ";

const char kDocGetCoeff[] =
    "\n"
    "    ROUTINE:\n"
    "      getCoeff(i)\n"
    "\n"
    "    PURPOSE:\n"
    "      Return the coefficient for the term at index 'i'.\n"
    "\n"
    "    ARGUMENTS:\n"
    "      i (int): Index for coefficient of interest.\n"
    "\n"
    "    RETURN VALUE:\n"
    "      Coefficient for the quadratic term at index 'i' in the expression.\n"
    "\n"
    "    EXAMPLE:\n"
    "      expr = x * x + 2 * x * y\n"
    "      print(expr.getCoeff(1))\n"
    "    ";

const char kDocGetVar1[] =
    "\n"
    "    ROUTINE:\n"
    "      getVar1(i)\n"
    "\n"
    "    PURPOSE:\n"
    "      Return the first variable for the quadratic term at index 'i'.\n"
    "\n"
    "    ARGUMENTS:\n"
    "      i (int): Index for term of interest.\n"
    "\n"
    "    RETURN VALUE:\n"
    "      First variable of the quadratic term at index 'i'.\n"
    "\n"
    "    EXAMPLE:\n"
    "      expr = x * x + 2 * x * y\n"
    "      print(expr.getVar1(1).VarName)\n"
    "    ";

const char kDocGetVar2[] =
    "\n"
    "    ROUTINE:\n"
    "      getVar2(i)\n"
    "\n"
    "    PURPOSE:\n"
    "      Return the second variable for the quadratic term at index 'i'.\n"
    "\n"
    "    ARGUMENTS:\n"
    "      i (int): Index for term of interest.\n"
    "\n"
    "    RETURN VALUE:\n"
    "      Second variable of the quadratic term at index 'i'.\n"
    "\n"
    "    EXAMPLE:\n"
    "      expr = x * x + 2 * x * y\n"
    "      print(expr.getVar2(1).VarName)\n"
    "    ";


// Counts entries, not distinct pairs: x*y + x*y has size 2 until _normalize() merges the two.
PyObject* size_method(PyObject* self, PyObject*) {
  return guarded([&] {
    flatten(self);
    return checked(PyLong_FromSsize_t(PyList_GET_SIZE(field_list(fields(self)->coeffs))));
  });
}

PyObject* get_linexpr(PyObject* self, PyObject*) {
  return guarded([&] {
    // Must come before the field is read: it brings in the linear terms of the tail and may store
    // another object as the linear part.
    flatten(self);
    return borrowed(fields(self)->linexpr ? fields(self)->linexpr : Py_None);
  });
}

PyObject* get_coeff(PyObject* self, PyObject* i) { return flat_item(self, i, Field::Coeffs); }
PyObject* get_var1(PyObject* self, PyObject* i) { return flat_item(self, i, Field::Vars1); }
PyObject* get_var2(PyObject* self, PyObject* i) { return flat_item(self, i, Field::Vars2); }


}  // namespace

// Bound to the own:: routine, so a subclass overriding _normalize can call the base method without
// recursion.
const PyMethodDef kNormalize = {"_normalize", none_method<own::normalize>, METH_NOARGS, nullptr};
const PyMethodDef kSize = {"size", size_method, METH_NOARGS, kDocSize};
const PyMethodDef kGetLinExpr = {"getLinExpr", get_linexpr, METH_NOARGS, kDocGetLinExpr};
const PyMethodDef kGetCoeff = {"getCoeff", get_coeff, METH_O, kDocGetCoeff};
const PyMethodDef kGetVar1 = {"getVar1", get_var1, METH_O, kDocGetVar1};
const PyMethodDef kGetVar2 = {"getVar2", get_var2, METH_O, kDocGetVar2};
const PyMethodDef kGetValue = {"getValue", object_method<own::value>, METH_NOARGS, kDocGetValue};

}  // namespace methods
}  // namespace quad
}  // namespace rv
