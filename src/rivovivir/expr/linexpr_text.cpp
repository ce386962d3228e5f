// LinExpr text forms: the readable form, the printable form and the debug
// dump of the tail chain.
#include "core/text_form.h"
#include "elements/handle_kinds.h"
#include "expr/expr_support.h"
#include "expr/expr_text.h"
#include "expr/linexpr_api.h"
#include "expr/linexpr_methods.h"

namespace rv {

// Builds the text of a LinExpr as Python strings: each term is its coefficient's text followed by
// its variable's, and the pieces are collected in a list and joined once. A coefficient equal to
// one adds nothing, so coefficients 1.0 and 2.0 read "x + 2.0 y". Both str() and repr() go through
// `pretty`, so a subclass's `_asprettystring` decides what they show. The debug dump stands apart:
// it does not flatten, and so shows how the terms are spread over the chain.
py::object coefficient_text(PyObject* coeff) {
  if (equals_one(coeff)) return checked(PyUnicode_FromString(""));
  py::object text = checked(PyObject_Str(coeff));
  return checked(PyUnicode_FromFormat("%U ", text.ptr()));
}

namespace {

// `_safename` must yield at least three items: the name and two flags. If either flag is true the
// variable's repr is shown in place of the name.
py::object variable_name_text(PyObject* var) {
  py::object names = call_method(var, RV_STR("_safename"));
  py::object seq = checked(PySequence_Tuple(names.ptr()));
  if (PyTuple_GET_SIZE(seq.ptr()) < 3) raise(PyExc_IndexError, "tuple index out of range");
  // PyObject_IsTrue returns -1 on failure, which would count as true below, so it is tested before
  // the flag is used.
  int awaiting = PyObject_IsTrue(PyTuple_GET_ITEM(seq.ptr(), 1));
  if (awaiting < 0) throw PythonError{};
  // The second flag is evaluated only when the first is false, as one is enough to choose the
  // repr.
  int removed = awaiting ? 0 : PyObject_IsTrue(PyTuple_GET_ITEM(seq.ptr(), 2));
  if (removed < 0) throw PythonError{};
  if (awaiting || removed) return checked(PyObject_Repr(var));
  return checked(PyObject_Str(PyTuple_GET_ITEM(seq.ptr(), 0)));
}

}  // namespace

py::object variable_text(PyObject* var) {
  // A variable whose name is out of reach (its model is being solved on
  // another thread) shows its own text form, which says why; an object that
  // is no variable has no name to give.
  if (!is_handle_instance(var, ElementKind::Var)) return variable_name_text(var);
  return text_or([&] { return variable_name_text(var); },
                 [&](const py::object&) { return checked(PyObject_Repr(var)); });
}

py::object join_texts(PyObject* pieces) {
  py::object empty = checked(PyUnicode_FromString(""));
  return checked(PyUnicode_Join(empty.ptr(), pieces));
}

// The list takes its own reference, so callers may pass a temporary.
void append_text(PyObject* pieces, PyObject* text) { check(PyList_Append(pieces, text)); }

// `format` needs exactly one %U, which accepts only a str. A subclass's `_asprettystring` may
// return something else, so other objects are first formatted with an empty format specification.
py::object wrapped_form(const char* format, PyObject* text) {
  py::object formatted = PyUnicode_Check(text) ? borrowed(text)
                                               : checked(PyObject_Format(text, nullptr));
  return checked(PyUnicode_FromFormat(format, formatted.ptr()));
}

namespace lin {

py::object pretty(PyObject* self) {
  if (is_exact_linexpr(self)) return own::pretty(self);
  return call_method(self, RV_STR("_asprettystring"));
}

py::object own::pretty(PyObject* self) {
  // Qualified because plain `flatten` would name `own::flatten` inside this function.
  lin::flatten(self);
  LinExprObject* e = as_linexpr(self);
  py::object coeffs = borrowed(field_list(coeffs_field(e)));
  py::object vars = borrowed(field_list(vars_field(e)));
  py::object pieces = checked(PyList_New(0));
  double constant = e->constant;
  // A zero constant is left out when there are terms and shown as "0.0" when there are none.
  // Constant 1 with terms 2 x and 1 y gives "1.0 + 2.0 x + y".
  bool show_constant = constant != 0.0;  // NaN shows too
  if (show_constant) {
    py::object c = new_float(constant);
    append_text(pieces.ptr(), checked(PyObject_Str(c.ptr())).ptr());
  } else if (PyList_GET_SIZE(coeffs.ptr()) == 0) {
    append_text(pieces.ptr(), RV_STR("0.0"));
  }
  for (Py_ssize_t i = 0; i < PyList_GET_SIZE(coeffs.ptr()); ++i) {
    // The separator goes before every piece but the first, and a shown constant counts as the
    // first piece.
    if (i > 0 || show_constant) append_text(pieces.ptr(), RV_STR(" + "));
    py::object coeff = borrowed(PyList_GET_ITEM(coeffs.ptr(), i));
    // Checked on each pass, since making the previous term's text may have run Python code that
    // shortened the list.
    if (i >= PyList_GET_SIZE(vars.ptr())) raise(PyExc_IndexError, "list index out of range");
    py::object var = borrowed(PyList_GET_ITEM(vars.ptr(), i));
    py::object ctext = coefficient_text(coeff.ptr());
    py::object vtext = variable_text(var.ptr());
    append_text(pieces.ptr(), checked(PyUnicode_Concat(ctext.ptr(), vtext.ptr())).ptr());
  }
  return join_texts(pieces.ptr());
}

namespace {

// Six decimals whatever the locale, so 1.5 gives "1.500000". The buffer belongs to Python's
// allocator and must go back through PyMem_Free.
std::string fixed(double value) {
  char* text = PyOS_double_to_string(value, 'f', 6, 0, nullptr);
  if (!text) throw PythonError{};
  std::string result(text);
  PyMem_Free(text);
  return result;
}

// Counts this node alone, without its tail, and leaves native terms in their block.
Py_ssize_t own_terms(PyObject* node) {
  LinExprObject* e = as_linexpr(node);
  return is_native(e) ? e->nterms : PyList_GET_SIZE(field_list(e->var_list));
}

// One line per node of the chain, the head unflattened.
py::object debug_text(PyObject* self) {
  std::string text = "<DBGLinExpr len=" + std::to_string(own_terms(self)) +
                     " const=" + fixed(as_linexpr(self)->constant);
  std::vector<PyObject*> nodes = own::chain(self);
  // The head's bracket is still open here. Two terms, constant 1 and no chain give "<DBGLinExpr
  // len=2 const=1.000000>"; otherwise it closes after the last node's line.
  if (nodes.empty()) {
    text += ">";
  } else {
    for (PyObject* node : nodes)
      text += "\n  |  <DBGLinExpr " + std::to_string(own_terms(node)) +
              " const=" + fixed(as_linexpr(node)->constant) + ">";
    text += " >";
  }
  return checked(PyUnicode_FromStringAndSize(text.data(), static_cast<Py_ssize_t>(text.size())));
}

}  // namespace

namespace methods {

PyObject* str(PyObject* self) {
  return guarded([&] { return pretty(self); });
}

PyObject* repr(PyObject* self) {
  return guarded([&] { return wrapped_form("<pelmora.LinExpr: %U>", pretty(self).ptr()); });
}

namespace {

// Calls the `own::` form because `pretty` would look up `_asprettystring` on a subclass and return
// here without end.
PyObject* pretty_method(PyObject* self, PyObject*) {
  return guarded([&] { return own::pretty(self); });
}

PyObject* dbgprint_method(PyObject* self, PyObject*) {
  return guarded([&] {
    py::object text = debug_text(self);
    py::object print = global(RV_STR("print"));
    checked(PyObject_CallOneArg(print.ptr(), text.ptr()));
    return py::none();
  });
}

}  // namespace

const PyMethodDef kAsPrettyString = {"_asprettystring", pretty_method, METH_NOARGS, nullptr};
const PyMethodDef kDbgPrint = {"_dbgprint", dbgprint_method, METH_NOARGS, nullptr};

}  // namespace methods
}  // namespace lin
}  // namespace rv
