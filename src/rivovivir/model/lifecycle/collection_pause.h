// Building many handle objects at once: the interpreter's collector would
// otherwise walk the growing set of young objects again and again while
// they are made. It is paused instead and walks them once afterwards.
#pragma once

#include "module/api.h"

namespace rv {

// Pauses automatic collection while it lives, when it is on; it is turned
// back on however the build ends.
class CollectionPause {
 public:
  CollectionPause() : was_enabled_(PyGC_Disable() == 1) {}
  ~CollectionPause() {
    if (was_enabled_) PyGC_Enable();
  }
  CollectionPause(const CollectionPause&) = delete;
  CollectionPause& operator=(const CollectionPause&) = delete;

 private:
  bool was_enabled_;
};

}  // namespace rv
