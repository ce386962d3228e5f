#include "expr/term_block.h"

#include <cstddef>

namespace rv {

namespace {

int block_traverse(PyObject* self, visitproc visit, void* arg) {
  auto* b = reinterpret_cast<TermBlockObject*>(self);
  for (Py_ssize_t i = 0; i < b->size; ++i) Py_VISIT(b->terms[i].var);
  return 0;
}

// No clearing slot: only expressions refer to blocks, so every cycle
// through a block passes an expression, whose clearing breaks it; a block's
// written terms thus stay as they are while anything can see them.
void block_dealloc(PyObject* self) {
  PyObject_GC_UnTrack(self);
  Py_TRASHCAN_BEGIN(self, block_dealloc)
  auto* b = reinterpret_cast<TermBlockObject*>(self);
  while (b->size > 0) {
    --b->size;
    Py_CLEAR(b->terms[b->size].var);
  }
  PyObject_GC_Del(self);
  Py_TRASHCAN_END
}

}  // namespace

PyTypeObject TermBlockType = {PyVarObject_HEAD_INIT(nullptr, 0)};

void init_term_block_type() {
  PyTypeObject& t = TermBlockType;
  t.tp_name = "rivovivir.TermBlock";
  t.tp_basicsize = offsetof(TermBlockObject, terms);
  t.tp_itemsize = sizeof(Term);
  t.tp_flags = Py_TPFLAGS_DEFAULT | Py_TPFLAGS_HAVE_GC;
  t.tp_dealloc = block_dealloc;
  t.tp_traverse = block_traverse;
}

namespace terms {

TermBlockObject* new_block(Py_ssize_t capacity) {
  TermBlockObject* b = PyObject_GC_NewVar(TermBlockObject, &TermBlockType, capacity);
  if (!b) throw PythonError{};
  b->size = 0;
  PyObject_GC_Track(b);
  return b;
}

}  // namespace terms
}  // namespace rv
