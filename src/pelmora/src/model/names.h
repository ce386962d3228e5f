// The names of the elements of one kind, one per element (empty: unnamed).
#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "model/lists.h"

namespace pelmora {

// Until an element gets a name, the list holds its length only: a model
// without names keeps no text per element. The first name spells the
// whole list out.
class NameList {
 public:
  size_t size() const { return spelled_ ? names_.size() : count_; }
  bool empty() const { return size() == 0; }
  // Some element has a name.
  bool any() const {
    for (const std::string& n : names_)
      if (!n.empty()) return true;
    return false;
  }

  const std::string& operator[](size_t i) const { return spelled_ ? names_[i] : blank(); }
  void set(size_t i, std::string name) {
    if (name.empty() && !spelled_) return;
    spell();
    names_[i] = std::move(name);
  }

  void push_back(std::string name) {
    if (name.empty() && !spelled_) {
      ++count_;
      return;
    }
    spell();
    names_.push_back(std::move(name));
  }
  template <class... Args>
  void emplace_back(Args&&... args) {
    push_back(std::string(std::forward<Args>(args)...));
  }
  // Room for n names once they are spelled out, growing geometrically.
  void reserve(size_t n) {
    if (spelled_ && names_.capacity() < n) names_.reserve(n > 2 * names_.capacity() ? n : 2 * names_.capacity());
  }
  void resize(size_t n) {
    if (spelled_)
      names_.resize(n);
    else
      count_ = n;
  }
  void clear() {
    names_.clear();
    count_ = 0;
    spelled_ = false;
  }
  // Appends the names of `more`, which is left empty.
  void append(NameList&& more) {
    if (!more.spelled_ && !spelled_) {
      count_ += more.count_;
    } else if (empty()) {
      *this = std::move(more);
    } else {
      more.spell();
      spell();
      names_.insert(names_.end(), std::make_move_iterator(more.names_.begin()),
                    std::make_move_iterator(more.names_.end()));
    }
    more.clear();
  }
  // Keeps the names whose flag is set (a mask shorter than the list keeps
  // the names beyond it).
  void keep(const std::vector<char>& flags) {
    if (spelled_) {
      keep_flagged(names_, flags);
      return;
    }
    size_t n = count_ < flags.size() ? count_ : flags.size();
    size_t kept = count_ - n;
    for (size_t i = 0; i < n; ++i) kept += flags[i] ? 1 : 0;
    count_ = kept;
  }

 private:
  static const std::string& blank() {
    static const std::string empty;
    return empty;
  }
  void spell() {
    if (spelled_) return;
    names_.assign(count_, std::string());
    count_ = 0;
    spelled_ = true;
  }

  std::vector<std::string> names_;
  size_t count_ = 0;  // the length while nothing is spelled out
  bool spelled_ = false;
};

}  // namespace pelmora
