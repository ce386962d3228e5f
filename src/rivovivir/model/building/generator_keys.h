// The keys of a constraint family given as a generator expression: the
// value of its loop variable, or the tuple of its loop variables' values,
// read from the suspended generator's frame after each item.
#pragma once

#include "module/api.h"

namespace rv {

class GeneratorKey {
 public:
  // Finds the generator's variables and their binding order. The
  // interpreter's AttributeError when `generator` has no frame (not a
  // generator, or one that has finished).
  explicit GeneratorKey(PyObject* generator);

  // The key of the item just produced: a bare value for a generator with
  // fewer than two variables, else a tuple in binding order. KeyError when
  // a variable is not bound yet, IndexError when there is none at all.
  py::object operator()() const;

  // The key function as a Python callable of no arguments, and the key
  // back from that callable's state.
  py::object as_function() const;
  static GeneratorKey from_state(PyObject* state);

 private:
  GeneratorKey() = default;

  py::object frame_;
  py::object names_;  // tuple of str
  bool bare_ = false;
};

}  // namespace rv
