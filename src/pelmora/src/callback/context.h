// The data of one call of the user's solver callback. The cbdata pointer the
// callback receives points at one of these; it is valid for PMRcb* calls only
// while that call runs (a stale pointer is recognised and refused).
#pragma once

#include <array>
#include <utility>

namespace pelmora {
class Model;
}

namespace pelmora::callback {

class Submissions;

struct CallbackContext {
  int where = 0;
  Model* model = nullptr;          // receives the error texts of PMRcb* calls
  void* model_handle = nullptr;    // the model pointer the callback was given
  int num_vars = 0;
  Submissions* submissions = nullptr;
  const double* vector = nullptr;  // the where's vector value (solution, relaxation), NumVars long
  const char* message = nullptr;   // MSG_STRING

  // Scalar values of this call by what code; a code served by the where but
  // absent here is "data not available".
  void set(int what, double value) { values_[count_++] = {what, value}; }
  const double* find(int what) const {
    for (int k = 0; k < count_; ++k)
      if (values_[k].first == what) return &values_[k].second;
    return nullptr;
  }

 private:
  std::array<std::pair<int, double>, 12> values_{};
  int count_ = 0;
};

// Registers a context as live for its lifetime.
class LiveContext {
 public:
  explicit LiveContext(CallbackContext* context);
  ~LiveContext();
  LiveContext(const LiveContext&) = delete;
  LiveContext& operator=(const LiveContext&) = delete;

 private:
  CallbackContext* context_;
};

// The live context behind a cbdata pointer, or null for a stale or foreign one.
CallbackContext* live_context(void* cbdata);

}  // namespace pelmora::callback
