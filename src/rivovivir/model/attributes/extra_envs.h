// The concurrent and multi-objective environments handed out for a model.
// Their Env wrappers are invalidated when the library drops the
// environments (discard, or the model's disposal), so that none of them
// ever reaches the library with a stale pointer.
#pragma once

#include <pelmora_c.h>

namespace rv {

// Marks every wrapper handed out for `model` as freed and forgets them.
void invalidate_extra_envs(PMRmodel* model);

}  // namespace rv
