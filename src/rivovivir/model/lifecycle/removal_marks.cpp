/*
 * Keeps, per model, the removal marks made since the last update. Marking an element adds an entry
 * through remember_mark, and the update collects them with take_marks, which leaves a fresh
 * record. After a failed pass distrust_marks makes the next update read the whole list.
 */
#include "model/lifecycle/removal_marks.h"

#include <unordered_map>

namespace rv {

namespace {

struct ModelMarks {
  RemovalMarks vars;
  RemovalMarks constrs;
  RemovalMarks& of(ElementKind k) { return k == ElementKind::Var ? vars : constrs; }
};

// Touched only with the interpreter lock held; never destroyed, so no
// reference is released after the interpreter has gone.
std::unordered_map<PMRmodel*, ModelMarks>& registry() {
  static auto* marks = new std::unordered_map<PMRmodel*, ModelMarks>();
  return *marks;
}

bool tracked(ElementKind k) { return k == ElementKind::Var || k == ElementKind::Constr; }

}  // namespace

void remember_mark(PMRmodel* model, ElementKind k, long p, PyObject* handle) {
  if (!model || !tracked(k)) return;
  registry()[model].of(k).marks.emplace_back(p, py::reinterpret_borrow<py::object>(handle));
}

RemovalMarks take_marks(PMRmodel* model, ElementKind k) {
  auto it = registry().find(model);
  if (it == registry().end()) return {};
  RemovalMarks taken = std::move(it->second.of(k));
  it->second.of(k) = RemovalMarks{};
  // A missing entry reads as complete and empty, so the entry may go only when both kinds are
  // exactly that; otherwise the other kind's distrust would be lost.
  if (it->second.vars.complete && it->second.vars.marks.empty() && it->second.constrs.complete &&
      it->second.constrs.marks.empty())
    registry().erase(it);
  return taken;
}

void distrust_marks(PMRmodel* model, ElementKind k) {
  RemovalMarks& r = registry()[model].of(k);
  r.marks.clear();
  r.complete = false;
}

void forget_marks(PMRmodel* model) { registry().erase(model); }

}  // namespace rv
