#include "scip/console_streams.h"

#include <iostream>
#include <streambuf>

#include "scip/session.h"

namespace pelmora::scip {
namespace {

thread_local ConsoleCapture* capture = nullptr;

// Unbuffered, so that every write reaches overflow or xsputn on the thread
// that writes; the streams' own buffers (stdio's, synchronised) take the rest.
class RoutedBuffer : public std::streambuf {
 public:
  explicit RoutedBuffer(std::streambuf* own) : own_(own) {}

 protected:
  int_type overflow(int_type c) override {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    char ch = traits_type::to_char_type(c);
    if (capture) {
      capture->take(&ch, 1);
      return c;
    }
    return own_ ? own_->sputc(ch) : traits_type::eof();
  }

  std::streamsize xsputn(const char* text, std::streamsize size) override {
    if (capture) {
      capture->take(text, static_cast<long>(size));
      return size;
    }
    return own_ ? own_->sputn(text, size) : 0;
  }

  int sync() override { return capture || !own_ ? 0 : own_->pubsync(); }

 private:
  std::streambuf* own_;
};

void route(std::ostream& stream) {
  // Never destroyed: streams are written until the process ends.
  stream.rdbuf(new RoutedBuffer(stream.rdbuf()));
}

}  // namespace

void route_console_streams() {
  route(std::cout);
  route(std::cerr);
  route(std::clog);
}

ConsoleCapture::ConsoleCapture(ScipSession& session) : session_(session), outer_(capture) { capture = this; }

ConsoleCapture::~ConsoleCapture() {
  if (!open_line_.empty()) session_.log_line(open_line_ + "\n");
  capture = outer_;
}

void ConsoleCapture::take(const char* text, long size) {
  open_line_.append(text, static_cast<size_t>(size));
  size_t end;
  while ((end = open_line_.find('\n')) != std::string::npos) {
    std::string line = open_line_.substr(0, end + 1);
    open_line_.erase(0, end + 1);
    session_.log_line(line);
  }
}

}  // namespace pelmora::scip
