// The linearized model: general constraints as the rows and variables that a
// solve states them by. A model without them is its own linearization.
#include "derived/derived.h"

namespace pelmora::derived {

ModelData linearized(const ModelData& source) {
  refuse_special_constraints(source, "Linearizing");
  return source;
}

}  // namespace pelmora::derived
