// The last error text of an environment or a model, as PMRgeterrormsg and
// PMRgetmerrormsg give it.
//
// Calls on one object may come from several threads, and a caller reads the
// text only after the call that failed has returned: by then another
// thread's call may have failed too, or a solve that refused the call may
// have ended. So each thread also keeps its own last failure with the
// objects it was kept on, and reading gives a thread its own failure on the
// object first.
#pragma once

#include <cstdint>
#include <string>

namespace pelmora {

class ErrorText {
 public:
  ErrorText();
  // A copy is another object: the text comes along, the threads' failures
  // on the original stay with the original.
  ErrorText(const ErrorText& other);
  ErrorText& operator=(const ErrorText& other) { return *this = other.text_; }

  // Keeps a failure's text on the object, and for the calling thread.
  ErrorText& operator=(std::string text);
  ErrorText& operator=(const char* text) { return *this = std::string(text); }
  void clear() { text_.clear(); }

  // Keeps a failure for the calling thread alone: the object itself is left
  // to another thread (a model that another thread is solving).
  void keep_here(std::string text);

  // The calling thread's own last failure when it was kept on this object,
  // else null.
  const char* own() const;
  // own(), else the object's text.
  const char* read() const;
  const std::string& text() const { return text_; }

 private:
  std::uint64_t serial_;  // never reused, unlike an address
  std::string text_;
};

}  // namespace pelmora
