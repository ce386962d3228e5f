// An environment: parameter values, the log outputs and the last error text.
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

#include "core/error_text.h"
#include "params/param_table.h"
#include "pelmora_c.h"

namespace pelmora {

class Environment {
 public:
  Environment() = default;
  // A started copy of another environment's parameters and log settings, as a
  // model or a concurrent/multi-objective environment gets it.
  static std::unique_ptr<Environment> copy_of(const Environment& source);
  Environment(Environment&&) = delete;
  ~Environment();

  ParamValues params;
  bool started = false;
  ErrorText error;  // last error text

  // Parameter writes by id; a LogFile value is tried for writing first.
  void set_int_param(int id, int value) { params.set_int(id, value); }
  void set_dbl_param(int id, double value) { params.set_dbl(id, value); }
  void set_str_param(int id, std::string value);
  void reset_params();

  void set_log_callback(PMRlogcallback cb, void* usrdata) {
    log_callback_ = cb;
    log_usrdata_ = usrdata;
  }
  // Writes one text (the caller supplies the newline) to the console, which is
  // the log callback or, when there is none, standard output (not with
  // LogToConsole 0), and to the log file; nothing when OutputFlag is 0.
  void log(std::string_view text);

 private:
  Environment(const Environment&) = default;
  void close_log_file();

  PMRlogcallback log_callback_ = nullptr;
  void* log_usrdata_ = nullptr;
  std::FILE* log_file_ = nullptr;  // opened on the first line written
};

}  // namespace pelmora
