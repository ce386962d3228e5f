/*
 * Sends log text to the console and to a log file whose handle stays open between lines. Setting
 * the file name or resetting the parameters closes that handle, and the next logged line opens the
 * name then in force. Copies open their own handle.
 */
#include "env/environment.h"

#include "core/errors.h"

namespace pelmora {

std::unique_ptr<Environment> Environment::copy_of(const Environment& source) {
  std::unique_ptr<Environment> copy(new Environment(source));
  copy->started = true;
  copy->error.clear();
  // The copied raw handle still belongs to the source; keeping it would make both destructors
  // close one file.
  copy->log_file_ = nullptr;
  return copy;
}

Environment::~Environment() { close_log_file(); }

void Environment::close_log_file() {
  if (log_file_) std::fclose(log_file_);
  log_file_ = nullptr;
}

void Environment::set_str_param(int id, std::string value) {
  if (id == P_LogFile && !value.empty()) {
    // Refuse a log file that cannot be written rather than lose the log silently.
    std::FILE* f = std::fopen(value.c_str(), "a");
    if (!f) fail(PMR_ERROR_FILE_WRITE, "Unable to open log file '", value, "' for writing");
    std::fclose(f);
  }
  // Reached only once the trial open succeeded, so a refused name leaves the current log and
  // parameter unchanged.
  if (id == P_LogFile) close_log_file();
  params.set_str(id, std::move(value));
}

void Environment::reset_params() {
  close_log_file();
  params.reset();
}

void Environment::log(std::string_view text) {
  if (params.get_int(P_OutputFlag) == 0) return;
  if (params.get_int(P_LogToConsole) != 0) {
    if (log_callback_) {
      // A string_view need not be null-terminated; this copy is.
      std::string line(text);
      log_callback_(line.data(), log_usrdata_);
    } else {
      std::fwrite(text.data(), 1, text.size(), stdout);
      std::fflush(stdout);
    }
  }
  const std::string& name = params.get_str(P_LogFile);
  if (name.empty()) return;
  if (!log_file_) log_file_ = std::fopen(name.c_str(), "a");
  if (log_file_) {
    std::fwrite(text.data(), 1, text.size(), log_file_);
    std::fflush(log_file_);
  }
}

}  // namespace pelmora
