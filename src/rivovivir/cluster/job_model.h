// The model of a batch job, rebuilt on a worker from the job input (see
// job_format.h) on an environment of its own that logs nothing.
#pragma once

#include "module/api.h"

#include <pelmora_c.h>

namespace rv::cluster {

class JobModel {
 public:
  // Throws Failure: the code and message of the library call that failed.
  explicit JobModel(const py::object& job);
  ~JobModel();
  JobModel(const JobModel&) = delete;
  JobModel& operator=(const JobModel&) = delete;

  PMRmodel* model() const { return model_; }
  PMRenv* env() const { return env_; }

 private:
  void check(int rc) const;
  void set_attribute(const py::handle& entry);
  void set_parameter(const py::handle& entry);

  PMRenv* env_ = nullptr;
  PMRmodel* model_ = nullptr;
};

}  // namespace rv::cluster
