// Ctrl-C during a solve: PMRsetsignal arms it for the next solve of a model,
// which then catches SIGINT until it returns and puts the previous handler
// back. Solves on several threads share one handler.
#pragma once

namespace pelmora::solve {

class SignalWatch {
 public:
  explicit SignalWatch(bool armed);  // installs the handler when armed
  ~SignalWatch();                    // restores the previous one
  SignalWatch(const SignalWatch&) = delete;
  SignalWatch& operator=(const SignalWatch&) = delete;

  // Whether Ctrl-C arrived since this watch began (always false unarmed).
  bool fired() const;

 private:
  bool armed_;
  unsigned start_;
};

}  // namespace pelmora::solve
