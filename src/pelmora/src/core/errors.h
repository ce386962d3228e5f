// Failures of the library core: a code from the public error table and a text.
// The C entry points turn them into return codes and stored messages.
#pragma once

#include <stdexcept>
#include <string>
#include <utility>

#include "core/text.h"
#include "pelmora_c.h"

namespace pelmora {

class Failure : public std::exception {
 public:
  Failure(int code, std::string message) : code_(code), message_(std::move(message)) {}
  int code() const noexcept { return code_; }
  const std::string& message() const noexcept { return message_; }
  const char* what() const noexcept override { return message_.c_str(); }

 private:
  int code_;
  std::string message_;
};

// Throws a Failure whose text is the concatenation of the parts (never a format).
template <class... Parts>
[[noreturn]] void fail(int code, const Parts&... parts) {
  throw Failure(code, cat(parts...));
}

// The element kinds, named as in messages ("Index 7 out of range for variables").
enum class Kind { Var, Constr, Sos, QConstr, GenConstr };
const char* plural(Kind kind);

// Throws PMR_ERROR_INDEX_OUT_OF_RANGE unless 0 <= index < count.
void check_index(long long index, long long count, Kind kind);
// The same for the committed elements, where an index from `committed` up to
// `space` (additions that wait for the next update) is said to be pending.
void check_committed(long long index, long long committed, long long space, Kind kind);

}  // namespace pelmora
