// What the adders of variables and constraints share: the update-mode
// lookup, the character codes of types and senses, the refusals with the
// PMR error codes, and the reservation of a new handle's place in its list.
#pragma once

#include "elements/handle_kinds.h"
#include "model/fields.h"

namespace rv {

// Model.__getupdatemode(): UpdateMode, read from the model's parameters
// once per update cycle and kept in the model's __updatemode field.
py::object update_mode(PyObject* model);

// __getupdatemode() == 1: new Var and Constr handles get their position at
// once instead of -1.
bool numbers_at_once(PyObject* model);

// The library model of a Model: null once it is disposed (the library then
// reports the call as an error).
PMRmodel* model_pointer(PyObject* model);

// A number as a double: floats, ints and objects with a float or index
// conversion; TypeError for anything else, texts included.
double float_value(PyObject* value);

// The code of a type, sense or name character, as the interpreter's ord()
// takes it: a one-character text, or a bytes or bytearray object of length
// one (ValueError or TypeError with ord()'s texts otherwise).
long char_ordinal(PyObject* item);
// Its low eight bits, the byte the library receives.
inline char char_code(PyObject* item) { return static_cast<char>(char_ordinal(item) & 0xff); }

// char_code(value[0]).
char first_char_code(PyObject* value);

// PelmoraError(PMR.<code name>, text), the code read from PMR now.
[[noreturn]] void raise_pmr_error(const char* code_name, const char* text);
// PelmoraError(PMR.ERROR_NOT_IN_MODEL, text).
[[noreturn]] void raise_not_in_model(const char* text);
// PelmoraError(PMR.ERROR_OUT_OF_MEMORY, model): the model's last message.
[[noreturn]] void raise_out_of_memory(PyObject* model);

// AssertionError without text: a per-key option of the wrong length. The
// test is made whatever the interpreter's optimisation mode.
[[noreturn]] void raise_length_mismatch();

// obj._cmodel == cmodel: the object carries this model's own handle object.
bool same_model(PyObject* obj, PyObject* cmodel);

// The decoded index of any element handle: read directly from an exact
// handle class, through its own __cindex__() otherwise.
long element_index(PyObject* handle, ElementKind k);
// The index that any object reports through its own __cindex__().
long reported_index(PyObject* handle);

// A new handle placed at the end of the model's list of its kind before the
// library call that adds its element: if that call fails, the handle is
// taken out again, and nothing can fail once it has succeeded.
class HandleReservation {
 public:
  // `numbered`: the handle's position is its place in the list, else -1.
  HandleReservation(PyObject* model, ElementKind k, bool numbered);
  ~HandleReservation();
  // The element was added: the handle stays.
  py::object keep() {
    kept_ = true;
    return handle_;
  }

 private:
  py::object list_;
  py::object handle_;
  Py_ssize_t place_ = 0;
  bool kept_ = false;
};

// A list of `count` new handles of kind k for elements that the library is
// about to append after the `base` elements the model's list holds: their
// positions are base, base + 1, ... under UpdateMode 1, else -1. The
// collector is paused while they are made.
py::object new_handles(PyObject* model, ElementKind k, Py_ssize_t count, Py_ssize_t base);

// New handles placed at the end of one of the model's handle lists before
// the library call that adds their elements: unless kept, they are taken
// out again when this object goes (the call failed).
class HandleListExtension {
 public:
  // `handles`: a list of the new handles.
  HandleListExtension(PyObject* list, PyObject* handles);
  // Nothing placed yet: append_new() makes the handles.
  explicit HandleListExtension(PyObject* list);
  ~HandleListExtension();
  HandleListExtension(const HandleListExtension&) = delete;
  HandleListExtension& operator=(const HandleListExtension&) = delete;
  void keep() { kept_ = true; }
  // Makes `count` handles of kind k as new_handles() does (positions from
  // the list's length on) and appends them to the list, storing each also
  // into cells[i] (the cells of a new object array, in order; what a cell
  // held is released): one pass over the handles, no list in between.
  void append_new(PyObject* model, ElementKind k, PyObject** cells, Py_ssize_t count);

 private:
  py::object list_;
  Py_ssize_t at_;
  bool kept_ = false;
};

}  // namespace rv
