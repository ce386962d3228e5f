// The input of a batch job, made from the model being submitted (see
// job_format.h): self-contained, so that any worker solves the model as
// this process would.
#pragma once

#include "module/api.h"

#include <pelmora_c.h>

#include <string>

namespace rv::cluster {

// The job input of an updated model. Throws Failure.
py::object job_input(PMRmodel* model);

// A new directory for scratch files, removed with the object.
class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  std::string file(const char* name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// Whole-file reads and writes. Throw Failure.
std::string read_file(const std::string& path);
void write_file(const std::string& path, const char* data, size_t size);

}  // namespace rv::cluster
