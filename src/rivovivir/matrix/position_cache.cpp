// The stored positions of the cells of an array handle, and the model the
// cells share. Reading them visits every handle object, scattered through
// memory, and costs far more than the library's attribute call itself; so
// a large array remembers what it read, with the handles it read it from,
// and the reading is reused while
//  - no handle's position changed anywhere (position_epoch() unchanged), and
//  - the array holds the very same objects in the same order (compared by
//    address against the references kept, so no address can be reused).
// The memory is released when the array goes (weak reference callback).
#include "matrix/handle_array.h"

#include "matrix/ndarray.h"
#include "model/building/build_support.h"

#include <climits>
#include <cstring>
#include <unordered_map>

namespace rv {

namespace {

// Smaller arrays are read afresh each time: cheap enough, nothing kept.
constexpr Py_ssize_t kRememberedFrom = 4096;

// What one reading of the cells gives: their positions and, when the
// models were read too, the one model they all belong to (null when they
// belong to different ones).
struct Reading {
  Positions positions;
  bool models_read = false;
  py::object model;
};

struct Remembered {
  unsigned long long epoch = 0;
  ElementKind kind = ElementKind::Var;
  std::vector<Py_ssize_t> shape;
  std::vector<PyObject*> cells;  // strong references, in row-major order
  Reading reading;
  py::object watch;              // weak reference to the array
  Remembered() = default;
  Remembered(const Remembered&) = delete;
  Remembered& operator=(const Remembered&) = delete;
  ~Remembered() {
    for (PyObject* cell : cells) Py_DECREF(cell);
  }
};

using Table = std::unordered_map<const PyObject*, std::shared_ptr<Remembered>>;

// Never destroyed: entries hold references that must not be released after
// the interpreter is gone.
Table& table() {
  static Table* t = new Table();
  return *t;
}

PyObject* forget(PyObject* key, PyObject* /*weakref*/) {
  auto* array = static_cast<const PyObject*>(PyLong_AsVoidPtr(key));
  if (!array && PyErr_Occurred()) return nullptr;
  auto it = table().find(array);
  if (it != table().end()) {
    std::shared_ptr<Remembered> gone = std::move(it->second);
    table().erase(it);
  }
  Py_RETURN_NONE;
}

PyMethodDef g_forget_def = {"forget_positions", forget, METH_O, nullptr};

bool same_model_object(PyObject* a, PyObject* b) {
  if (a == b) return true;
  int r = PyObject_RichCompareBool(a, b, Py_EQ);
  check(r);
  return r == 1;
}

// `plain`: every cell is of the module's own handle class, whose position
// field changes only through the module's routines (a subclass might
// compute it).
Reading read_cells(const ObjectCells& cells, ElementKind k, bool with_models, bool& plain) {
  std::vector<int> positions;
  positions.reserve(static_cast<size_t>(cells.size()));
  PyObject* own_class = handle_class(k);
  plain = true;
  Reading out;
  out.models_read = with_models;
  bool mixed = false;
  cells.for_each([&](PyObject* cell) {
    plain = plain && reinterpret_cast<PyObject*>(Py_TYPE(cell)) == own_class;
    PyObject* model;
    long s;
    py::object held;
    if (!direct_fields(cell, k, &model, &s)) {
      s = read_position(cell, k);
      if (with_models) {
        held = own_cmodel(cell);
        model = held.ptr();
      }
    }
    if (s < INT_MIN || s > INT_MAX)
      raise_format(PyExc_OverflowError, "%s index %ld does not fit a 32-bit index", kind_name(k), s);
    positions.push_back(static_cast<int>(s));
    if (!with_models || mixed) return;
    if (!out.model)
      out.model = py::reinterpret_borrow<py::object>(model);
    else
      mixed = !same_model_object(model, out.model.ptr());
  });
  if (mixed) out.model = py::object();
  out.positions = std::make_shared<const std::vector<int>>(std::move(positions));
  return out;
}

bool same_cells(const Remembered& r, const ObjectCells& cells) {
  if (r.shape != cells.shape()) return false;
  if (cells.contiguous())
    return std::memcmp(cells.data(), r.cells.data(), r.cells.size() * sizeof(PyObject*)) == 0;
  size_t i = 0;
  bool same = true;
  for_each_offset(cells.shape(), cells.strides(), [&](Py_ssize_t offset) {
    same = same && cells.at(offset) == r.cells[i];
    ++i;
  });
  return same;
}

// Remembers a reading; nothing is remembered when the array takes no weak
// reference.
void remember(PyObject* arr, const ObjectCells& cells, ElementKind k, unsigned long long epoch,
              const Reading& reading) {
  auto entry = std::make_shared<Remembered>();
  py::object key = checked(PyLong_FromVoidPtr(arr));
  py::object callback = checked(PyCFunction_New(&g_forget_def, key.ptr()));
  PyObject* watch = PyWeakref_NewRef(arr, callback.ptr());
  if (!watch) {
    PyErr_Clear();
    return;
  }
  entry->watch = py::reinterpret_steal<py::object>(watch);
  entry->epoch = epoch;
  entry->kind = k;
  entry->shape = cells.shape();
  entry->cells = cells.collect();
  for (PyObject* cell : entry->cells) Py_INCREF(cell);
  entry->reading = reading;
  table()[arr] = std::move(entry);
}

// The reading of an array's cells, remembered for a large array (see
// the top of this file); with the models of the cells when asked.
Reading cell_reading(PyObject* arr, ElementKind k, bool with_models) {
  ObjectCells cells(arr);
  bool large = !cells.converted() && cells.size() >= kRememberedFrom;
  if (large) {
    auto it = table().find(arr);
    if (it != table().end()) {
      std::shared_ptr<Remembered> r = it->second;
      if (r->epoch == position_epoch() && r->kind == k && (r->reading.models_read || !with_models) &&
          same_cells(*r, cells))
        return r->reading;
    }
  }
  // Reading may run code (a handle's own attribute lookup): the count is
  // taken before, so that a change made meanwhile is not covered up.
  unsigned long long epoch = position_epoch();
  bool plain;
  Reading reading = read_cells(cells, k, with_models, plain);
  if (large && plain) remember(arr, cells, k, epoch, reading);
  return reading;
}

}  // namespace

Positions stored_positions(PyObject* arr, ElementKind k) { return cell_reading(arr, k, false).positions; }

Positions positions_in_model(PyObject* arr, ElementKind k, PyObject* cmodel) {
  Reading reading = cell_reading(arr, k, true);
  bool empty = reading.positions->empty();
  if (!empty && (!reading.model || !same_model_object(reading.model.ptr(), cmodel)))
    raise_not_in_model(k == ElementKind::Var ? "Variable not in model" : "Constraint not in model");
  return reading.positions;
}

}  // namespace rv
