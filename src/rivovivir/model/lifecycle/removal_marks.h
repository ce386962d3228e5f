// The removals marked since the last update, remembered per model for
// variables and linear constraints, so that the update can find the marked
// handles without reading every handle of a long list. The handles' own
// position fields stay the record the update trusts: a remembered mark is
// used only while every remembered handle still sits at its position with
// its mark, and only while no mark can have been made past this record.
#pragma once

#include "elements/handle_kinds.h"

#include <utility>
#include <vector>

namespace rv {

struct RemovalMarks {
  std::vector<std::pair<long, py::object>> marks;  // (position, handle)
  bool complete = true;  // every mark in the list is among `marks`
};

// _removeone marked `handle` at position `p`.
void remember_mark(PMRmodel* model, ElementKind k, long p, PyObject* handle);

// Hands over (and forgets) what was remembered for one kind.
RemovalMarks take_marks(PMRmodel* model, ElementKind k);

// After a deletion pass that stopped part way, or anything else that may
// leave marks or removed handles the record does not know: the next
// update reads every handle.
void distrust_marks(PMRmodel* model, ElementKind k);

// The model is gone.
void forget_marks(PMRmodel* model);

}  // namespace rv
