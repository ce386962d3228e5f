// Model.printAttr: the values of one or more attributes as a table in the
// model's log, one row per element whose name matches a filter and whose
// values are not all near zero.
#include "elements/attrutil.h"
#include "expr/expr_support.h"
#include "model/fields.h"
#include "model/reports/report_lines.h"
#include "module/registry.h"

#include <vector>

namespace rv {
namespace {

const char* const kDoc_printAttr =
    "\n"
    "    ROUTINE:\n"
    "      printAttr(attrname, filter)\n"
    "\n"
    "    PURPOSE:\n"
    "      Print attribute values.  For a model attribute, its value is printed;\n"
    "      for an element attribute, one row per element whose name matches the\n"
    "      filter, leaving out rows whose numeric values are all zero.\n"
    "\n"
    "    ARGUMENTS:\n"
    "      attrname (string, or list of strings): Name of the attribute, or the\n"
    "        names of several attributes of the same kind of element\n"
    "      filter (string, optional): Pattern for the element names, with the\n"
    "        wildcards '*' and '?' (default is '*', every element)\n"
    "\n"
    "    RETURN VALUE:\n"
    "      None.\n"
    "\n"
    "    EXAMPLE:\n"
    "      model.printAttr(\"X\")\n"
    "      model.printAttr([\"LB\", \"UB\"], \"x*\")\n"
    "      model.printAttr(\"ObjVal\")\n"
    "    ";

// Per element kind (1 to 5): the first column's heading, the listing method
// and the name attribute of the rows (none for SOS, named by position).
struct KindColumns {
  const char* heading;
  const char* listing;
  const char* name_attr;
};
// Indexed directly by the kind number, so the order of entries matters. Entry 0 is a placeholder
// for model attributes, which have no element rows.
const KindColumns kKinds[6] = {{nullptr, nullptr, nullptr},
                               {"Variable", "getVars", "VarName"},
                               {"Constraint", "getConstrs", "ConstrName"},
                               {"SOS", "getSOSs", nullptr},
                               {"QConstraint", "getQConstrs", "QCName"},
                               {"GenConstr", "getGenConstrs", "GenConstrName"}};

long long_value(PyObject* o) {
  long v = PyLong_AsLong(o);
  // -1 is also a legal value, so the error indicator has to confirm a failure.
  if (v == -1 && PyErr_Occurred()) throw PythonError{};
  return v;
}

// A value as a 13-character column.
py::object column(PyObject* value, bool numeric) { return percent(numeric ? "%12g " : "%12s ", {value}); }

// Appends `part` to the line being built.
void extend(py::object& line, PyObject* part) { line = checked(PyNumber_Add(line.ptr(), part)); }

// The names of the rows of an element kind, in list order.
py::object row_names(PyObject* self, int kind, PyObject* elements) {
  // Passing the whole list of elements to getAttr fetches all the names in one call.
  if (kKinds[kind].name_attr)
    return call_method(self, RV_STR("getAttr"), py::str(kKinds[kind].name_attr).ptr(), elements);
  py::object names = checked(PyList_New(0));
  py::object iter = checked(PyObject_GetIter(elements));
  while (PyObject* h = PyIter_Next(iter.ptr())) {
    py::object handle = py::reinterpret_steal<py::object>(h);
    // SOS rows have no name attribute and are named by their index, so index 0 gives "SOS0".
    py::object index = call_method(h, RV_STR("__cindex__"));
    py::object name = percent("SOS%d", {index.ptr()});
    check(PyList_Append(names.ptr(), name.ptr()));
  }
  if (PyErr_Occurred()) throw PythonError{};
  return names;
}

// Whether a row is shown: a text value, or a number above 1e-06 in size.
bool shown(const std::vector<py::object>& values, const std::vector<bool>& numeric) {
  // The bound is strict and applies to the absolute value: -0.5 shows the row, while a row holding
  // only 0 and 1e-06 is left out. One text column is enough to show every row.
  py::object tiny = checked(PyFloat_FromDouble(1e-06));
  for (size_t k = 0; k < values.size(); ++k) {
    if (!numeric[k]) return true;
    py::object size = checked(PyNumber_Absolute(values[k].ptr()));
    int above = PyObject_RichCompareBool(size.ptr(), tiny.ptr(), Py_GT);
    check(above);
    if (above) return true;
  }
  return false;
}

RV_MEMBER(model_printAttr, "Model.printAttr", "(self, attrname, filter='*')", kDoc_printAttr) {
  PyObject* self = a.raw(0);
  PyObject* filter = a.raw(2);
  live_model(self);
  py::object names;
  // A str is itself iterable, so it must be tested first; otherwise "LB" would be read as the two
  // attributes "L" and "B".
  if (PyUnicode_Check(a.raw(1))) {
    names = checked(PyList_New(1));
    // PyList_SET_ITEM takes over a reference, and the argument is only borrowed, so one is added
    // for the list.
    Py_INCREF(a.raw(1));
    PyList_SET_ITEM(names.ptr(), 0, a.raw(1));
  } else if (is_iterable(a.raw(1))) {
    names = borrowed(a.raw(1));
  } else {
    throw PelmoraException(0, "Invalid argument");
  }

  // Metadata of every name before anything is printed.
  Py_ssize_t count = PyObject_Length(names.ptr());
  if (count < 0) throw PythonError{};
  std::vector<py::object> attr(static_cast<size_t>(count));
  std::vector<bool> numeric(static_cast<size_t>(count));
  long kind = 0;
  for (Py_ssize_t k = 0; k < count; ++k) {
    attr[k] = checked(PySequence_GetItem(names.ptr(), k));
    // The tuple holds the value type first and the kind of owner second. Types 1 and 2 are
    // formatted with %g, the others as text.
    py::object info = attr_info_tuple(self, attr[k].ptr());
    long type = long_value(PyTuple_GET_ITEM(info.ptr(), 0));
    long owner = long_value(PyTuple_GET_ITEM(info.ptr(), 1));
    numeric[k] = type == 1 || type == 2;
    // The first attribute fixes the kind for the table. A variable attribute followed by a
    // constraint attribute throws here, before a line has been sent.
    if (k == 0) kind = owner;
    else if (owner != kind) throw PelmoraException(0, "Attribute types are not compatible");
  }
  // Keeps the index into kKinds in range; a kind outside the table is treated as a model
  // attribute.
  if (kind < 0 || kind > 5) kind = 0;

  send_line(self, "");
  py::object heading = py::str("");
  if (kind > 0) heading = column(py::str(kKinds[kind].heading).ptr(), false);
  for (const py::object& name : attr) extend(heading, column(name.ptr(), false).ptr());
  send_line(self, heading.ptr());
  // Each column is 12 characters and a blank, and the last blank is not underlined. Two variable
  // attributes give 13 * 2 - 1 + 13 = 38 dashes. An empty list of names gives -1, which the next
  // line turns into 0.
  long width = 13 * static_cast<long>(count) - 1 + (kind > 0 ? 13 : 0);
  send_line(self, std::string(width > 0 ? width : 0, '-').c_str());

  // Model attributes have one value each, so they form a single line, with neither the filter nor
  // the near-zero test applied.
  if (kind == 0) {
    py::object line = py::str("");
    for (size_t k = 0; k < attr.size(); ++k) {
      py::object value = call_method(self, RV_STR("getAttr"), attr[k].ptr());
      extend(line, column(value.ptr(), numeric[k]).ptr());
    }
    send_line(self, line.ptr());
    return py::none();
  }

  // Names and columns are all fetched for this one list of elements, so position i means the same
  // element in each of them.
  py::object elements = call_method(self, py::str(kKinds[kind].listing).ptr());
  py::object rows = row_names(self, kind, elements.ptr());
  std::vector<py::object> columns(attr.size());
  for (size_t k = 0; k < attr.size(); ++k)
    columns[k] = call_method(self, RV_STR("getAttr"), attr[k].ptr(), elements.ptr());
  py::object fnmatch = checked(PyImport_ImportModule("fnmatch"));
  Py_ssize_t n = PyObject_Length(rows.ptr());
  if (n < 0) throw PythonError{};
  std::vector<py::object> values(attr.size());
  for (Py_ssize_t i = 0; i < n; ++i) {
    py::object row = checked(PySequence_GetItem(rows.ptr(), i));
    // Python's fnmatch also understands [seq] sets, and it folds case on platforms whose file
    // names ignore case.
    py::object matches = call_method(fnmatch.ptr(), RV_STR("fnmatch"), row.ptr(), filter);
    int match = PyObject_IsTrue(matches.ptr());
    check(match);
    if (!match) continue;
    // The vector is reused between rows; each slot is overwritten before shown looks at it.
    for (size_t k = 0; k < attr.size(); ++k) values[k] = checked(PySequence_GetItem(columns[k].ptr(), i));
    if (!shown(values, numeric)) continue;
    // Padding never cuts, so a name longer than 12 characters pushes the rest of its row to the
    // right.
    py::object line = column(row.ptr(), false);
    for (size_t k = 0; k < attr.size(); ++k) extend(line, column(values[k].ptr(), numeric[k]).ptr());
    send_line(self, line.ptr());
  }
  return py::none();
}

}  // namespace
}  // namespace rv
