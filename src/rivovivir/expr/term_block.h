// Linear terms held natively: a coefficient as a double beside its
// variable. A block is shared by the expressions whose own terms are a
// prefix of it. Written terms never change; a block only grows at its end,
// and only for the expression that ends where the block ends, so every
// other sharer keeps seeing exactly its own prefix. The block owns one
// reference to each variable, and the collector sees them through it once.
#pragma once

#include "module/api.h"

namespace rv {

struct Term {
  double coeff;
  PyObject* var;  // owned by the block
};

struct TermBlockObject {
  PyObject_VAR_HEAD      // ob_size: the capacity
  Py_ssize_t size;       // terms written
  Term terms[1];
};

extern PyTypeObject TermBlockType;

// Fills the type table (start-up step, before PyType_Ready).
void init_term_block_type();

namespace terms {

// A new empty block with room for `capacity` terms. Throws PythonError.
TermBlockObject* new_block(Py_ssize_t capacity);

inline Py_ssize_t room(const TermBlockObject* b) { return Py_SIZE(b) - b->size; }

// Appends a term; the block must have room. Runs no Python code.
inline void append(TermBlockObject* b, double coeff, PyObject* var) {
  b->terms[b->size].coeff = coeff;
  b->terms[b->size].var = Py_NewRef(var);
  ++b->size;
}

// The capacity of a new block that starts with `n` terms: room to grow, so
// that sums built term by term append in place.
inline Py_ssize_t capacity_for(Py_ssize_t n) { return n < 4 ? 8 : 2 * n; }

}  // namespace terms
}  // namespace rv
