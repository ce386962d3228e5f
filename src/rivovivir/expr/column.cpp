// Column: the coefficients of one variable in a set of linear constraints,
// as parallel lists `_coeffs` and `_constrs`.
#include "core/text_form.h"
#include "elements/handle_kinds.h"
#include "expr/expr_support.h"
#include "module/registry.h"

#include <unordered_map>

namespace rv {
namespace {

// Implements the Python class Column, which keeps coefficients and constraints in two lists where
// equal positions form a pair. The constructor and addTerms check their input, convert the
// coefficients to floats and then extend both lists through append_pairs. The methods that change
// a column must keep the lists equally long, since printing, merging and removal match them by
// position. Removal by index edits the lists in place, while clearing, merging and removal by
// constraint store new lists on the object.
const ClassDef kColumnClass{
    "Column",
    nullptr,
    {"object"},
    "\n"
    "  Column class.  A column is a set of coefficient and constraint pairs:\n"
    "  the linear constraints in which one variable takes part, each with the\n"
    "  variable's coefficient in it.\n"
    "\n"
    "  The constructor is called as Column(coeffs, constrs), where constrs is\n"
    "  one Constr or a list of them and coeffs the matching coefficients:\n"
    "\n"
    "    col = pm.Column([3.0, 4.0], [c0, c1])\n"
    "\n"
    "  Methods:\n"
    "    addTerms(coeffs, constrs): Add coefficient and constraint pairs\n"
    "    clear(): Remove every pair\n"
    "    copy(): Copy the column\n"
    "    getCoeff(i): The coefficient of the pair at position i\n"
    "    getConstr(i): The constraint of the pair at position i\n"
    "    remove(which): Remove a pair by position, or every pair of a constraint\n"
    "    size(): The number of pairs\n"
    "\n"
    "  Use help(Column.size) and the like for help on each method.\n"
    "  ",
    {
        {Binding::Method, "__init__"},
        {Binding::Method, "__repr__"},
        {Binding::Method, "_normalize"},
        {Binding::Method, "addTerms"},
        {Binding::Method, "size"},
        {Binding::Method, "getCoeff"},
        {Binding::Method, "getConstr"},
        {Binding::Method, "remove"},
        {Binding::Method, "clear"},
        {Binding::Method, "copy"},
    },
};
// Needs kColumnClass to be initialized already, which its place below the definition ensures.
const ClassRegistration kRegistration(kColumnClass);

const char* const kDoc_addTerms =
    "\n"
    "    ROUTINE:\n"
    "      addTerms(coeffs, constrs)\n"
    "\n"
    "    PURPOSE:\n"
    "      Add coefficient and constraint pairs to a column.\n"
    "\n"
    "    ARGUMENTS:\n"
    "      coeffs (float or list of floats): Coefficients of the pairs.\n"
    "      constrs (Constr or list of Constrs): Constraints of the pairs.\n"
    "\n"
    "    EXAMPLE:\n"
    "      col.addTerms(1.0, c0)\n"
    "      col.addTerms([1.0, 2.0], [c0, c1])\n"
    "    ";

const char* const kDoc_size =
    "\n"
    "    ROUTINE:\n"
    "      size()\n"
    "\n"
    "    PURPOSE:\n"
    "      Return the number of coefficient and constraint pairs in a column.\n"
    "\n"
    "    ARGUMENTS:\n"
    "      None.\n"
    "\n"
    "    RETURN VALUE:\n"
    "      Number of pairs in the column.\n"
    "\n"
    "    EXAMPLE:\n"
    "      n = col.size()\n"
    "    ";

const char* const kDoc_getCoeff =
    "\n"
    "    ROUTINE:\n"
    "      getCoeff(i)\n"
    "\n"
    "    PURPOSE:\n"
    "      Return the coefficient of the pair at index 'i'.\n"
    "\n"
    "    ARGUMENTS:\n"
    "      i (int): Index of the pair of interest.\n"
    "\n"
    "    RETURN VALUE:\n"
    "      Coefficient of the pair at index 'i'.\n"
    "\n"
    "    EXAMPLE:\n"
    "      print(col.getCoeff(0))\n"
    "    ";

const char* const kDoc_getConstr =
    "\n"
    "    ROUTINE:\n"
    "      getConstr(i)\n"
    "\n"
    "    PURPOSE:\n"
    "      Return the constraint of the pair at index 'i'.\n"
    "\n"
    "    ARGUMENTS:\n"
    "      i (int): Index of the pair of interest.\n"
    "\n"
    "    RETURN VALUE:\n"
    "      Constraint of the pair at index 'i'.\n"
    "\n"
    "    EXAMPLE:\n"
    "      print(col.getConstr(0).ConstrName)\n"
    "    ";

const char* const kDoc_remove =
    "\n"
    "    ROUTINE:\n"
    "      remove(which)\n"
    "\n"
    "    PURPOSE:\n"
    "      Remove a pair from a column.\n"
    "\n"
    "    ARGUMENTS:\n"
    "      which (int or Constr): The index of the pair to remove, or a\n"
    "        constraint whose pairs are all removed.\n"
    "\n"
    "    EXAMPLE:\n"
    "      col.remove(0)\n"
    "      col.remove(c0)\n"
    "    ";

const char* const kDoc_clear =
    "\n"
    "    ROUTINE:\n"
    "      clear()\n"
    "\n"
    "    PURPOSE:\n"
    "      Remove every pair from a column.\n"
    "\n"
    "    ARGUMENTS:\n"
    "      None.\n"
    "\n"
    "    EXAMPLE:\n"
    "      col.clear()\n"
    "    ";

const char* const kDoc_copy =
    "\n"
    "    ROUTINE:\n"
    "      copy()\n"
    "\n"
    "    PURPOSE:\n"
    "      Copy a column.\n"
    "\n"
    "    ARGUMENTS:\n"
    "      None.\n"
    "\n"
    "    RETURN VALUE:\n"
    "      A new Column with the same pairs.\n"
    "\n"
    "    EXAMPLE:\n"
    "      col2 = col.copy()\n"
    "    ";

// Reads through ordinary Python attribute lookup and returns an owned reference, so a missing
// field raises an AttributeError.
py::object get(PyObject* self, PyObject* name) { return checked(PyObject_GetAttr(self, name)); }

// The list held in `_coeffs` or `_constrs`, for the methods that edit it.
py::object list_attr(PyObject* self, PyObject* name) {
  // The result of field_list is not used; the call is there for its check. Callers go on to use
  // list calls such as PyList_GET_SIZE, which do not test the type themselves.
  py::object value = get(self, name);
  field_list(value.ptr());
  return value;
}

void set(PyObject* self, PyObject* name, PyObject* value) {
  check(PyObject_SetAttr(self, name, value));
}

// Stores two fresh lists and does not empty the old ones, so a list that was fetched from the
// column earlier keeps its items.
void set_empty(PyObject* self) {
  py::object coeffs = checked(PyList_New(0)), constrs = checked(PyList_New(0));
  set(self, RV_STR("_coeffs"), coeffs.ptr());
  set(self, RV_STR("_constrs"), constrs.ptr());
}

// Made once in a method and then reused for each item of a list, as in the loop of addTerms.
struct ConstrTest : ClassTest {
  ConstrTest() : ClassTest(RV_STR("Constr")) {}
};

// Converted before anything is appended, so a failure changes nothing.
std::vector<py::object> floats_of(PyObject* seq) {
  std::vector<py::object> floats;
  for (Py_ssize_t i = 0; i < seq_size(seq); ++i) floats.push_back(to_float_object(seq_items(seq)[i]));
  return floats;
}

// Asks for len() before the arguments are turned into sequences. An iterable without a length,
// such as a generator, therefore fails here with Python's own error and is not consumed.
void check_lengths(PyObject* coeffs, PyObject* constrs) {
  Py_ssize_t n1 = PyObject_Size(coeffs);
  if (n1 < 0) throw PythonError{};
  Py_ssize_t n2 = PyObject_Size(constrs);
  if (n2 < 0) throw PythonError{};
  if (n1 != n2) raise_invalid_argument("Array lengths don't match");
}

// Expects floats that are already converted and as many constraints as floats; it does not compare
// the two counts itself. Slot 0 of the growth object is the coefficient list and slot 1 the
// constraint list.
void append_pairs(PyObject* self, const std::vector<py::object>& floats, PyObject* constrs) {
  py::object coeff_list = list_attr(self, RV_STR("_coeffs"));
  py::object constr_list = list_attr(self, RV_STR("_constrs"));
  ListGrowth grow(coeff_list.ptr(), constr_list.ptr());
  for (const py::object& f : floats) grow.append(0, f.ptr());
  for (Py_ssize_t i = 0; i < seq_size(constrs); ++i) grow.append(1, seq_items(constrs)[i]);
  // Reached only when the appends to both lists went through, so the two grow together.
  grow.commit();
}

// Wraps the constraint in a tuple of one so that single pairs take the same path as lists. The
// coefficient is converted first, so a bad one raises before the column is touched.
void append_pair(PyObject* self, PyObject* coeff, PyObject* constr) {
  py::object f = to_float_object(coeff);
  py::object one = py::reinterpret_steal<py::object>(PyTuple_Pack(1, constr));
  if (!one) throw PythonError{};
  append_pairs(self, {f}, one.ptr());
}

RV_MEMBER(column_dunder_init, "Column.__init__", "(self, coeffs=None, constrs=None)", nullptr) {
  PyObject *self = a.raw(0), *coeffs = a.raw(1), *constrs = a.raw(2);
  // Comes before any check, so both fields exist even when the arguments are then refused. Calling
  // __init__ again on a filled column discards its pairs.
  set_empty(self);
  // Only two None values mean an empty column. A single None goes on to the cases below.
  if (coeffs == Py_None && constrs == Py_None) return py::none();
  // Two empty lists are accepted here and leave the column empty, whereas addTerms refuses them.
  if (is_iterable(coeffs) && is_iterable(constrs)) {
    check_lengths(coeffs, constrs);
    py::object cseq = as_sequence(coeffs);
    std::vector<py::object> floats = floats_of(cseq.ptr());
    py::object kseq = as_sequence(constrs);
    append_pairs(self, floats, kseq.ptr());
    return py::none();
  }
  ConstrTest is_constr;
  if (is_constr(constrs)) {
    append_pair(self, coeffs, constrs);
    return py::none();
  }
  // Reached by mixed forms such as Column(3.0, [c0]): the number is not iterable and the list is
  // not a Constr.
  raise_invalid_argument("No constructor available for Column(" + type_text(coeffs) + ", " +
                         type_text(constrs) + ")");
}

RV_MEMBER(column_dunder_repr, "Column.__repr__", "(self)", nullptr) {
  PyObject* self = a.raw(0);
  py::object coeffs = as_sequence(get(self, RV_STR("_coeffs")).ptr());
  py::object constrs = as_sequence(get(self, RV_STR("_constrs")).ptr());
  // Guards the access by position below. Only a shortage of constraints matters, because the loop
  // runs over the coefficients.
  if (seq_size(constrs.ptr()) < seq_size(coeffs.ptr()))
    raise(PyExc_IndexError, "list index out of range");
  std::string text = "<pelmora.Column: ";
  // Each pair adds its coefficient, a space, the name and another space. With 3.0 on c0 and 4.0 on
  // c1 the text is "<pelmora.Column: 3.0 c0 4.0 c1 >", including the space before the closing
  // bracket.
  for (Py_ssize_t i = 0; i < seq_size(coeffs.ptr()); ++i) {
    py::object c = checked(PyObject_Str(seq_items(coeffs.ptr())[i]));
    PyObject* constr = seq_items(constrs.ptr())[i];
    auto read_name = [&] {
      py::object value = call_method(constr, RV_STR("getAttr"), RV_STR("ConstrName"));
      return checked(PyObject_Str(value.ptr()));
    };
    // A constraint whose name is out of reach (its model is being solved on
    // another thread) shows its own text form, which says why.
    py::object name = is_handle_instance(constr, ElementKind::Constr)
                          ? text_or(read_name, [&](const py::object&) { return checked(PyObject_Repr(constr)); })
                          : read_name();
    // The UTF-8 buffers belong to the str objects c and name, so they are copied into text while
    // both are alive. The result is null when a text cannot be encoded, for example with a lone
    // surrogate.
    const char* ctext = PyUnicode_AsUTF8(c.ptr());
    const char* ntext = PyUnicode_AsUTF8(name.ptr());
    if (!ctext || !ntext) throw PythonError{};
    text += std::string(ctext) + " " + ntext + " ";
  }
  text += ">";
  return checked(PyUnicode_FromStringAndSize(text.data(), static_cast<Py_ssize_t>(text.size())));
}

// One pair per constraint handle, at its first position, with the sum of
// its coefficients; zero sums dropped.
RV_MEMBER(column_internal_normalize, "Column._normalize", "(self)", nullptr) {
  // With coefficients 1, 2, -1 on c0, c1, c0, the third entry is added to the first, which gives
  // 0, and is itself set to zero. The last loop then keeps only the pair of 2 and c1.
  PyObject* self = a.raw(0);
  py::object coeffs = as_sequence(get(self, RV_STR("_coeffs")).ptr());
  py::object constrs = as_sequence(get(self, RV_STR("_constrs")).ptr());
  Py_ssize_t n = seq_size(coeffs.ptr());
  if (seq_size(constrs.ptr()) < n) raise(PyExc_IndexError, "list index out of range");
  std::vector<py::object> sums;
  // Works on a copy, so an addition that raises leaves the column as it was.
  for (Py_ssize_t i = 0; i < n; ++i) sums.push_back(borrowed(seq_items(coeffs.ptr())[i]));
  // Keyed by the address of the Python object, so neither the hash nor the == of a constraint is
  // called. Two separate handle objects for one constraint stay two pairs. The sequence constrs
  // keeps the objects alive meanwhile.
  std::unordered_map<PyObject*, Py_ssize_t> first;
  py::object zero = checked(PyLong_FromLong(0));
  for (Py_ssize_t i = 0; i < n; ++i) {
    auto [it, inserted] = first.emplace(seq_items(constrs.ptr())[i], i);
    if (inserted) continue;
    sums[it->second] = num_add(sums[it->second].ptr(), sums[i].ptr());
    // Marks the merged entry so that the filter below drops it.
    sums[i] = zero;
  }
  std::vector<py::object> kept_c, kept_k;
  for (Py_ssize_t i = 0; i < n; ++i) {
    // Also drops pairs whose coefficient was zero from the start, not just sums that cancel out.
    if (!differs_from_zero(sums[i].ptr())) continue;
    kept_c.push_back(sums[i]);
    kept_k.push_back(borrowed(seq_items(constrs.ptr())[i]));
  }
  set(self, RV_STR("_constrs"), list_from(kept_k).ptr());
  set(self, RV_STR("_coeffs"), list_from(kept_c).ptr());
  return py::none();
}

// Runs its checks and conversions before the first append, so a refused call leaves the column
// unchanged.
RV_MEMBER(column_addTerms, "Column.addTerms", "(self, coeffs, constrs)", kDoc_addTerms) {
  PyObject *self = a.raw(0), *coeffs = a.raw(1), *constrs = a.raw(2);
  ConstrTest is_constr;
  if (is_constr(constrs)) {
    append_pair(self, coeffs, constrs);
    return py::none();
  }
  if (!is_iterable(coeffs) || !is_iterable(constrs))
    raise_invalid_argument("Unsupported data type (" + type_text(constrs) +
                           ") for constraint argument");
  check_lengths(coeffs, constrs);
  py::object kseq = as_sequence(constrs);
  if (seq_size(kseq.ptr()) == 0) raise(PyExc_ValueError, "min() arg is an empty sequence");
  // Looks at the whole list before any coefficient is converted, so a wrong constraint is reported
  // ahead of a wrong number.
  for (Py_ssize_t i = 0; i < seq_size(kseq.ptr()); ++i)
    if (!is_constr(seq_items(kseq.ptr())[i]))
      raise_invalid_argument("Second argument should be a list of Constr");
  py::object cseq = as_sequence(coeffs);
  append_pairs(self, floats_of(cseq.ptr()), kseq.ptr());
  return py::none();
}

// Measures the coefficient list alone, relying on both lists having the same length.
RV_MEMBER(column_size, "Column.size", "(self)", kDoc_size) {
  py::object coeffs = get(a.raw(0), RV_STR("_coeffs"));
  Py_ssize_t n = PyObject_Size(coeffs.ptr());
  if (n < 0) throw PythonError{};
  return checked(PyLong_FromSsize_t(n));
}

// Hands the index to Python's own item access, so on a list -1 gives the last coefficient and an
// index out of range raises an IndexError.
RV_MEMBER(column_getCoeff, "Column.getCoeff", "(self, i)", kDoc_getCoeff) {
  return checked(PyObject_GetItem(get(a.raw(0), RV_STR("_coeffs")).ptr(), a.raw(1)));
}

RV_MEMBER(column_getConstr, "Column.getConstr", "(self, i)", kDoc_getConstr) {
  return checked(PyObject_GetItem(get(a.raw(0), RV_STR("_constrs")).ptr(), a.raw(1)));
}

RV_MEMBER(column_remove, "Column.remove", "(self, which)", kDoc_remove) {
  PyObject *self = a.raw(0), *which = a.raw(1);
  py::object constrs = list_attr(self, RV_STR("_constrs"));
  py::object coeffs = list_attr(self, RV_STR("_coeffs"));
  // Python's bool is a kind of int, so remove(True) takes out the pair at position 1.
  if (PyLong_Check(which)) {
    // Passing IndexError makes an integer too large for Py_ssize_t raise that error; it would
    // otherwise be clipped to the nearest limit.
    Py_ssize_t i = PyNumber_AsSsize_t(which, PyExc_IndexError);
    // -1 is also a valid position, the last pair, so only a pending error tells failure apart.
    if (i == -1 && PyErr_Occurred()) throw PythonError{};
    Py_ssize_t nk = PyList_GET_SIZE(constrs.ptr()), nc = PyList_GET_SIZE(coeffs.ptr());
    // Negative positions count from the end: with three pairs, -1 becomes 2.
    Py_ssize_t ik = i < 0 ? i + nk : i, ic = i < 0 ? i + nc : i;
    // Both positions are tested before either list is edited, so a bad index cannot shorten just
    // one of them.
    if (ik < 0 || ik >= nk || ic < 0 || ic >= nc)
      raise(PyExc_IndexError, "list assignment index out of range");
    // Assigning a null value to a slice deletes it, here exactly one item.
    check(PyList_SetSlice(constrs.ptr(), ik, ik + 1, nullptr));
    check(PyList_SetSlice(coeffs.ptr(), ic, ic + 1, nullptr));
    return py::none();
  }
  ConstrTest is_constr;
  // Anything that is neither an int nor a Constr is ignored without an error.
  if (!is_constr(which)) return py::none();
  py::object kseq = as_sequence(constrs.ptr()), cseq = as_sequence(coeffs.ptr());
  if (seq_size(cseq.ptr()) < seq_size(kseq.ptr())) raise(PyExc_IndexError, "list index out of range");
  std::vector<py::object> kept_c, kept_k;
  for (Py_ssize_t i = 0; i < seq_size(kseq.ptr()); ++i) {
    PyObject* constr = seq_items(kseq.ptr())[i];
    // Identical objects count as equal without a call to their comparison method; others are
    // compared through Python. If that raises, the column is still untouched, because the new
    // lists are stored only after the loop.
    int other = PyObject_RichCompareBool(constr, which, Py_NE);
    if (other < 0) throw PythonError{};
    if (!other) continue;
    kept_k.push_back(borrowed(constr));
    kept_c.push_back(borrowed(seq_items(cseq.ptr())[i]));
  }
  set(self, RV_STR("_coeffs"), list_from(kept_c).ptr());
  set(self, RV_STR("_constrs"), list_from(kept_k).ptr());
  return py::none();
}

RV_MEMBER(column_clear, "Column.clear", "(self)", kDoc_clear) {
  set_empty(a.raw(0));
  return py::none();
}

// Goes through the constructor, which fills fresh lists, so later edits of the copy do not reach
// this column. The class is looked up by the name Column and not taken from the object, so the
// type of a subclass is not carried over.
RV_MEMBER(column_copy, "Column.copy", "(self)", kDoc_copy) {
  PyObject* self = a.raw(0);
  py::object coeffs = get(self, RV_STR("_coeffs"));
  py::object constrs = get(self, RV_STR("_constrs"));
  py::object cls = global(RV_STR("Column"));
  PyObject* args[] = {coeffs.ptr(), constrs.ptr()};
  return checked(PyObject_Vectorcall(cls.ptr(), args, 2, nullptr));
}

}  // namespace
}  // namespace rv
