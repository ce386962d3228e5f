// LinExpr terms held natively in term blocks: making expressions that hold
// them, turning them into lists, and reading the own terms of an
// expression in either form.
#pragma once

#include "expr/expr_types.h"
#include "expr/term_block.h"

namespace rv {
namespace lin {
namespace native {

// The own terms of `e` become block[0, n) (a reference to the block is
// taken; null for no terms); its lists, or the block it held, go.
void set_terms(LinExprObject* e, TermBlockObject* block, Py_ssize_t n);

// A new plain LinExpr, no tail, whose own terms are block[0, n).
py::object make(double constant, TermBlockObject* block, Py_ssize_t n);

// The number of own terms: native, or the length of the _coeffs list.
Py_ssize_t own_count(LinExprObject* e);

// Appends `extra` terms to the own terms of the native expression `e`:
// in place when `e` ends its block and the block has room, else into a new
// block that copies e's terms first. `fill(block)` writes the terms with
// terms::append, or returns false before writing any when its source no
// longer qualifies. Between the allocation and `fill` no Python code runs.
// False, and nothing changed, when `e` does not hold native terms or
// `fill` declined. Throws PythonError.
template <class Fill>
bool append(LinExprObject* e, Py_ssize_t extra, Fill fill) {
  if (extra == 0) return is_native(e);
  for (;;) {
    if (!is_native(e)) return false;
    TermBlockObject* block = e->block;
    Py_ssize_t n = e->nterms;
    if (block && n == block->size && terms::room(block) >= extra) {
      if (!fill(block)) return false;
      e->nterms = n + extra;
      return true;
    }
    // A new block: its allocation may run user code that changes `e`.
    py::object fresh = py::reinterpret_steal<py::object>(
        reinterpret_cast<PyObject*>(terms::new_block(terms::capacity_for(n + extra))));
    if (!is_native(e) || e->block != block || e->nterms != n) continue;
    auto* target = reinterpret_cast<TermBlockObject*>(fresh.ptr());
    for (Py_ssize_t i = 0; i < n; ++i) terms::append(target, block->terms[i].coeff, block->terms[i].var);
    if (!fill(target)) return false;
    set_terms(e, target, n + extra);
    return true;
  }
}

}  // namespace native

// The own terms of one expression as the hot paths read them, in either
// form. It holds the block or the lists it read, so user code run while it
// is used (a subclass's position lookup, say) cannot free them; the lists
// of the list form may still change, so their size is read at each term.
class OwnTerms {
 public:
  explicit OwnTerms(PyObject* linexpr);
  OwnTerms(py::object coeffs, py::object vars)
      : native_(false), coeffs_(std::move(coeffs)), vars_(std::move(vars)) {}
  bool native() const { return native_; }
  // Native: the term count. List form: the length of _coeffs now.
  Py_ssize_t size() const {
    return native_ ? n_ : PyList_GET_SIZE(coeffs_.ptr());
  }
  const Term& term(Py_ssize_t i) const { return block_->terms[i]; }  // native only
  PyObject* coeff_list() const { return coeffs_.ptr(); }             // list form only
  PyObject* var_list() const { return vars_.ptr(); }                 // list form only

 private:
  bool native_;
  TermBlockObject* block_ = nullptr;  // held through holder_
  Py_ssize_t n_ = 0;
  py::object holder_, coeffs_, vars_;
};

}  // namespace lin
}  // namespace rv
