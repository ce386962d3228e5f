#include "core/error_text.h"

#include <algorithm>
#include <atomic>
#include <vector>

namespace pelmora {
namespace {

std::atomic<std::uint64_t> next_serial{1};

// The calling thread's last failure and the objects it was kept on (one
// failure may be kept on a model and on an environment).
struct ThreadFailure {
  std::vector<std::uint64_t> objects;
  std::string text;
};

ThreadFailure& thread_failure() {
  thread_local ThreadFailure failure;
  return failure;
}

void remember(std::uint64_t serial, const std::string& text) {
  ThreadFailure& f = thread_failure();
  if (f.text != text) {
    f.objects.clear();
    f.text = text;
  }
  if (std::find(f.objects.begin(), f.objects.end(), serial) == f.objects.end()) {
    // A few objects at most; the oldest goes first.
    if (f.objects.size() >= 4) f.objects.erase(f.objects.begin());
    f.objects.push_back(serial);
  }
}

}  // namespace

ErrorText::ErrorText() : serial_(next_serial.fetch_add(1)) {}

ErrorText::ErrorText(const ErrorText& other) : serial_(next_serial.fetch_add(1)), text_(other.text_) {}

ErrorText& ErrorText::operator=(std::string text) {
  remember(serial_, text);
  text_ = std::move(text);
  return *this;
}

void ErrorText::keep_here(std::string text) { remember(serial_, text); }

const char* ErrorText::own() const {
  const ThreadFailure& f = thread_failure();
  bool kept = std::find(f.objects.begin(), f.objects.end(), serial_) != f.objects.end();
  return kept ? f.text.c_str() : nullptr;
}

const char* ErrorText::read() const {
  const char* mine = own();
  return mine ? mine : text_.c_str();
}

}  // namespace pelmora
