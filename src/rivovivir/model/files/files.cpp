// Model: model data to and from files. The library reads and writes and
// picks the kind of data from the file name; here pending changes are
// applied before a model or attribute file is written, wildcards in a
// name to read are expanded, and some reads are confirmed in the log.
#include "core/extern.h"
#include "expr/expr_support.h"
#include "model/fields.h"
#include "module/registry.h"

namespace rv {

namespace {

const char* const kDoc_write =
    "\n"
    "    ROUTINE:\n"
    "      write(filename)\n"
    "\n"
    "    PURPOSE:\n"
    "      Write model data to a file.  The kind of data follows from the file\n"
    "      name suffix: the model itself (for example .lp or .mps), its solution\n"
    "      (.sol), a MIP start (.mst), a basis (.bas), its parameters (.prm) and\n"
    "      so on.  Pending modifications are applied first when a model or\n"
    "      attribute file is written.\n"
    "\n"
    "    ARGUMENTS:\n"
    "      filename (string): Name of the file to write\n"
    "\n"
    "    RETURN VALUE:\n"
    "      None.\n"
    "\n"
    "    EXAMPLE:\n"
    "      model.write(\"model.lp\")\n"
    "      model.optimize()\n"
    "      model.write(\"model.sol\")\n"
    "    ";

const char* const kDoc_read =
    "\n"
    "    ROUTINE:\n"
    "      read(filename)\n"
    "\n"
    "    PURPOSE:\n"
    "      Read model data (MIP start, basis, parameters, branching order and so\n"
    "      on) from a file into this model.  The kind of data follows from the\n"
    "      file name suffix.  The name may contain the wildcards '*' and '?';\n"
    "      the first matching file is read.\n"
    "\n"
    "    ARGUMENTS:\n"
    "      filename (string): Name of the file to read\n"
    "\n"
    "    RETURN VALUE:\n"
    "      None.\n"
    "\n"
    "    EXAMPLE:\n"
    "      model.read(\"start.mst\")\n"
    "      model.read(\"tuned.prm\")\n"
    "    ";

bool contains(PyObject* text, const char* part) {
  py::object needle = checked(PyUnicode_FromString(part));
  int r = PySequence_Contains(text, needle.ptr());
  check(r);
  return r == 1;
}

void send_line(PyObject* self, PyObject* line) {
  checked(PyObject_CallMethodOneArg(self, RV_STR("message"), line));
}

// The confirmation a read of this kind of file gives; the texts are looked
// for anywhere in the name, in this order.
const char* confirmation(PyObject* filename) {
  static const char* const kKinds[][2] = {
      {".mst", "Read MIP start from file %S"},
      {".prm", "Read parameters from file %S"},
      {".ord", "Read branching order from file %S"},
      {".bas", "Read basis from file %S"},
  };
  for (const auto& kind : kKinds) {
    if (contains(filename, kind[0])) return kind[1];
  }
  return nullptr;
}

RV_MEMBER(model_write, "Model.write", "(self, filename)", kDoc_write) {
  PyObject* self = a.raw(0);
  live_model(self);
  LibraryText name(a.raw(1));
  if (PMRismodelfile(name.c_str()) || PMRisattrfile(name.c_str()))
    checked(PyObject_CallMethodNoArgs(self, RV_STR("update")));
  check_model_call(PMRwrite(live_model(self), name.c_str()), self);
  return py::none();
}

RV_MEMBER(model_read, "Model.read", "(self, filename)", kDoc_read) {
  PyObject* self = a.raw(0);
  live_model(self);
  py::object filename = borrowed(a.raw(1));
  if (contains(filename.ptr(), "*") || contains(filename.ptr(), "?")) {
    // Sorted, so that which file is read does not depend on the order in
    // which the file system lists them.
    py::object found = global("glob").attr("glob")(filename);
    py::object matches = checked(PySequence_List(found.ptr()));
    check(PyList_Sort(matches.ptr()));
    if (PyList_GET_SIZE(matches.ptr()) == 0) {
      send_line(self, checked(PyUnicode_FromFormat("No file matching '%S' found", filename.ptr())).ptr());
      return py::none();
    }
    filename = borrowed(PyList_GET_ITEM(matches.ptr(), 0));
  }
  LibraryText name(filename.ptr());
  check_model_call(PMRread(live_model(self), name.c_str()), self);
  if (const char* line = confirmation(filename.ptr()))
    send_line(self, checked(PyUnicode_FromFormat(line, filename.ptr())).ptr());
  return py::none();
}

}  // namespace
}  // namespace rv
