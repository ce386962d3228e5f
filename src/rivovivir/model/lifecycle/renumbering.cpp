// The update's passes over the handle lists: new handles are numbered,
// marked elements are deleted in the library one at a time (at the index
// the library knew before this update), survivors get their new positions,
// and then the library updates its model. Handles are changed in place;
// one pass per list, O(n).
#include "elements/handle_kinds.h"
#include "model/fields.h"
#include "model/lifecycle/removal_marks.h"

#include <algorithm>
#include <climits>
#include <vector>

namespace rv {

namespace {

using DeleteCall = int (*)(PMRmodel*, int, const int*);

void delete_marked(PyObject* self, PMRmodel* model, DeleteCall del, long stored) {
  long p = -(stored + 3);
  if (p > INT_MAX) raise(PyExc_OverflowError, "signed integer is greater than maximum");
  int index = static_cast<int>(p);
  check_model_call(del(model, 1, &index), self);
}

py::object handle_list(PyObject* self, ModelField f) {
  py::object list = get_field(self, f);
  if (!list.is_none() && !PyList_Check(list.ptr()))
    raise_format(PyExc_TypeError, "%U must be a list", field_name(f));
  return list;
}

// One deletion pass: marked handles (-3 and below) are deleted in the
// library and set to -2, removed ones (-2) are dropped, the others survive
// in order; with `renumber`, a survivor's position becomes its place in
// the new list.
py::object deletion_pass(PyObject* self, PMRmodel* model, ElementKind k, PyObject* handles,
                         DeleteCall del, bool renumber) {
  py::object kept = checked(PyList_New(0));
  for (Py_ssize_t i = 0; i < PyList_GET_SIZE(handles); ++i) {
    py::object h = py::reinterpret_borrow<py::object>(PyList_GET_ITEM(handles, i));
    long s = read_position(h.ptr(), k);
    if (s < -2) {
      delete_marked(self, model, del, s);
      write_position(h.ptr(), k, -2);
    } else if (s >= -1) {
      Py_ssize_t j = PyList_GET_SIZE(kept.ptr());
      if (renumber && s != j) write_position(h.ptr(), k, j);
      check(PyList_Append(kept.ptr(), h.ptr()));
    }
  }
  return kept;
}

// The remembered marks, in list order, when they are all still in place:
// each handle at its position with its mark.
bool marks_in_place(RemovalMarks& r, PyObject* handles, ElementKind k) {
  if (!r.complete || r.marks.empty()) return false;
  std::sort(r.marks.begin(), r.marks.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  long previous = -1;
  for (const auto& [p, h] : r.marks) {
    if (p <= previous || p >= PyList_GET_SIZE(handles)) return false;
    if (PyList_GET_ITEM(handles, p) != h.ptr()) return false;
    if (read_position(h.ptr(), k) != -p - 3) return false;
    previous = p;
  }
  return true;
}

// The same pass when the marks are known: the survivors between two marks
// move down together and are written without being read; those in front
// of the first mark keep their positions.
py::object marked_pass(PyObject* self, PMRmodel* model, ElementKind k, PyObject* handles,
                       DeleteCall del, const RemovalMarks& r) {
  Py_ssize_t n = PyList_GET_SIZE(handles);
  py::object kept = checked(PyList_New(n - static_cast<Py_ssize_t>(r.marks.size())));
  Py_ssize_t next = 0;  // first handle not yet placed
  Py_ssize_t out = 0;
  auto place_up_to = [&](Py_ssize_t end) {
    for (; next < end; ++next, ++out) {
      PyObject* h = PyList_GET_ITEM(handles, next);
      Py_INCREF(h);
      PyList_SET_ITEM(kept.ptr(), out, h);
      if (next != out) write_position(h, k, out);
    }
  };
  for (const auto& [p, h] : r.marks) {
    place_up_to(p);
    delete_marked(self, model, del, -p - 3);
    write_position(h.ptr(), k, -2);
    next = p + 1;
  }
  place_up_to(n);
  return kept;
}

// Variables and linear constraints: the handles behind the live count are
// numbered, and when a removal is pending one pass deletes the marked
// elements and renumbers the survivors.
void renumber_tracked(PyObject* self, PMRmodel* model, ElementKind k, ModelField live_f,
                      ModelField del_f, DeleteCall del) {
  ModelField list_f = list_field(k);
  py::object list = handle_list(self, list_f);
  if (list.is_none()) return;
  PyObject* handles = list.ptr();
  // A handle marked (-3 and below) or removed (-2) keeps its value here.
  for (Py_ssize_t i = get_long_field(self, live_f); i < PyList_GET_SIZE(handles); ++i) {
    py::object h = py::reinterpret_borrow<py::object>(PyList_GET_ITEM(handles, i));
    long s = read_position(h.ptr(), k);
    if (s >= -1 && s != i) write_position(h.ptr(), k, i);
  }
  RemovalMarks marks = take_marks(model, k);
  if (get_bool_field(self, del_f)) {
    try {
      list = marks_in_place(marks, handles, k) ? marked_pass(self, model, k, handles, del, marks)
                                               : deletion_pass(self, model, k, handles, del, true);
    } catch (...) {
      // Deleted handles at -2 may stay in the list: read them all next time.
      distrust_marks(model, k);
      throw;
    }
    set_field(self, list_f, list.ptr());
    set_field(self, del_f, Py_False);
  }
  set_long_field(self, live_f, PyList_GET_SIZE(list.ptr()));
}

// SOS, quadratic and general constraints: a pass only when some handle is
// marked or removed, then every handle is numbered by its position.
void renumber_scanned(PyObject* self, PMRmodel* model, ElementKind k, DeleteCall del) {
  ModelField list_f = list_field(k);
  py::object list = handle_list(self, list_f);
  if (list.is_none()) return;
  bool pass = false;
  for (Py_ssize_t i = 0; i < PyList_GET_SIZE(list.ptr()) && !pass; ++i) {
    py::object h = py::reinterpret_borrow<py::object>(PyList_GET_ITEM(list.ptr(), i));
    pass = read_position(h.ptr(), k) <= -2;
  }
  if (pass) {
    list = deletion_pass(self, model, k, list.ptr(), del, false);
    set_field(self, list_f, list.ptr());
  }
  for (Py_ssize_t i = 0; i < PyList_GET_SIZE(list.ptr()); ++i) {
    py::object h = py::reinterpret_borrow<py::object>(PyList_GET_ITEM(list.ptr(), i));
    if (read_position(h.ptr(), k) != i) write_position(h.ptr(), k, i);
  }
}

// The general constraints that the library's update deletes with a deleted
// variable (one they cannot stand without) leave the list as removed, with
// no delete call of their own. A list position is the library index here:
// the list holds the numbered handles, then those added since, in order.
void remove_dependent_general(PyObject* self, PMRmodel* model) {
  py::object list = handle_list(self, ModelField::genconstrs);
  if (list.is_none()) return;
  int n = 0;
  check_model_call(PMRgetdeletedgenconstrs(model, &n, nullptr), self);
  std::vector<int> deleted(static_cast<size_t>(std::max(n, 0)));
  check_model_call(PMRgetdeletedgenconstrs(model, &n, deleted.data()), self);
  Py_ssize_t size = PyList_GET_SIZE(list.ptr());
  for (int p : deleted) {
    if (p < 0 || p >= size) continue;
    PyObject* h = PyList_GET_ITEM(list.ptr(), p);
    if (read_position(h, ElementKind::GenConstr) >= -1) write_position(h, ElementKind::GenConstr, -2);
  }
}

}  // namespace

void update_model(PyObject* self) {
  PMRmodel* model = live_model(self);
  // One variable handle for each range row that brings a column of its own.
  py::object vars = handle_list(self, ModelField::vars);
  if (!vars.is_none()) {
    long ranges = get_long_field(self, ModelField::newranges);
    py::object cmodel = get_field(self, ModelField::cmodel);
    for (long r = 0; r < ranges; ++r) {
      py::object h = new_handle(ElementKind::Var, cmodel.ptr(), -1);
      check(PyList_Append(vars.ptr(), h.ptr()));
    }
  }
  bool vars_deleted = !vars.is_none() && get_bool_field(self, ModelField::delvars);
  renumber_tracked(self, model, ElementKind::Var, ModelField::livevars, ModelField::delvars,
                   PMRdelvars);
  renumber_tracked(self, model, ElementKind::Constr, ModelField::liveconstrs,
                   ModelField::delconstrs, PMRdelconstrs);
  renumber_scanned(self, model, ElementKind::SOS, PMRdelsos);
  renumber_scanned(self, model, ElementKind::QConstr, PMRdelqconstrs);
  if (vars_deleted) remove_dependent_general(self, model);
  renumber_scanned(self, model, ElementKind::GenConstr, PMRdelgenconstrs);
  set_long_field(self, ModelField::newranges, 0);
  set_long_field(self, ModelField::updatemode, -1);
  check_model_call(PMRupdatemodel(model), self);
}

}  // namespace rv
