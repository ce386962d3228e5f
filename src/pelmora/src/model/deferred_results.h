// Results of a solve that cost about as much as another solve (sensitivity
// ranges, condition numbers of the final basis): worked out when first read,
// then kept with the solution they belong to.
#pragma once

#include <vector>

namespace pelmora {

class Model;

class DeferredResults {
 public:
  virtual ~DeferredResults() = default;
  // The values of element attribute `attr` (one per element of its kind), or
  // null when this object does not provide them or cannot work them out.
  // The vector stays valid and unchanged as long as this object lives.
  virtual const std::vector<double>* element_values(int attr, const Model& model) = 0;
  // The value of model attribute `attr`; false when not provided.
  virtual bool model_value(int attr, const Model& model, double& value) = 0;
};

}  // namespace pelmora
