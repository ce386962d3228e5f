#include "scip/library.h"

#include <dirent.h>
#include <dlfcn.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/errors.h"
#include "core/fork_locks.h"
#include "scip/console_streams.h"

namespace pelmora::scip {
namespace {

constexpr const char* kPrefix = "libscip-";
constexpr const char* kSuffix = ".so.10.0";
constexpr int kMajorVersion = 10;

std::string folder_of(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

// This library's own file, found from one of its functions.
std::string own_file() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&functions), &info) == 0 || !info.dli_fname) return "";
  return info.dli_fname;
}

// The folders that may hold pyscipopt's libraries, in the order they are tried.
std::vector<std::string> candidate_folders() {
  std::vector<std::string> folders;
  std::string own = own_file();
  if (!own.empty()) folders.push_back(folder_of(folder_of(own)) + "/pyscipopt.libs");
#ifdef PELMORA_SCIP_BUILD_FOLDER
  folders.push_back(PELMORA_SCIP_BUILD_FOLDER);
#endif
  return folders;
}

// libscip-<hash>.so.10.0 in `folder`, or "".
std::string library_in(const std::string& folder) {
  std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(folder.c_str()), closedir);
  if (!dir) return "";
  std::string prefix = kPrefix, suffix = kSuffix;
  while (dirent* entry = readdir(dir.get())) {
    std::string name = entry->d_name;
    if (name.size() > prefix.size() + suffix.size() && name.compare(0, prefix.size(), prefix) == 0 &&
        name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
      return folder + "/" + name;
  }
  return "";
}

// SCIP's error texts (printed to stderr by default) are dropped: every call
// is checked, and the failure that reaches the caller names it.
void drop_error_text(void*, std::FILE*, const char*) {}

struct Loaded {
  Functions table;
  std::string failure;  // empty when the table is complete
};

Loaded load() {
  Loaded out;
  std::vector<std::string> folders = candidate_folders();
  std::string path;
  for (const std::string& folder : folders) {
    path = library_in(folder);
    if (!path.empty()) break;
  }
  if (path.empty()) {
    std::string looked;
    for (const std::string& folder : folders) looked += cat(looked.empty() ? "" : ", ", folder);
    out.failure = cat("SCIP is needed to solve this model, and its library (", kPrefix, "*", kSuffix,
                      " of the package pyscipopt==6.3.0) was not found in ", looked,
                      ": pip install pyscipopt==6.3.0");
    return out;
  }
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* why = dlerror();
    out.failure = cat("SCIP is needed to solve this model, and its library ", path,
                      " could not be loaded: ", why ? why : "unknown reason");
    return out;
  }
  // The handle stays open for the life of the process: solves on other
  // threads may use it at any time.
  std::string missing;
#define PELMORA_SCIP_RESOLVE(name, result, parameters)                                   \
  out.table.name = reinterpret_cast<result(*) parameters>(dlsym(handle, #name));         \
  if (!out.table.name) missing += cat(missing.empty() ? "" : ", ", #name);
  PELMORA_SCIP_FUNCTIONS(PELMORA_SCIP_RESOLVE)
  PELMORA_SCIP_PLUGIN_FUNCTIONS(PELMORA_SCIP_RESOLVE)
  PELMORA_SCIP_NLP_FUNCTIONS(PELMORA_SCIP_RESOLVE)
#undef PELMORA_SCIP_RESOLVE
  if (!missing.empty()) {
    out.failure = cat("SCIP's library ", path, " lacks the functions ", missing);
    return out;
  }
  int major = out.table.SCIPmajorVersion();
  if (major != kMajorVersion) {
    out.failure = cat("SCIP's library ", path, " is version ", major, ", not ", kMajorVersion);
    return out;
  }
  out.table.SCIPmessageSetErrorPrinting(drop_error_text, nullptr);
  route_console_streams();
  return out;
}

// Published once complete; a child of fork() keeps it.
std::atomic<const Loaded*> published{nullptr};

// Held while libscip is loaded, and across every fork(): a child forked
// during the load would find the dynamic loader's state and libscip's
// statics half made by a thread it lacks (and crash, or fail, loading
// libscip again). A fork waits for the load to end.
std::mutex load_lock;
const bool kHeldAcrossFork = (hold_across_fork(ForkRank::ScipLoad, load_lock), true);

}  // namespace

const Functions& functions() {
  const Loaded* done = made_once(published, load_lock, [] { return new Loaded(load()); });
  if (!done->failure.empty()) fail(PMR_ERROR_NOT_SUPPORTED, done->failure);
  return done->table;
}

}  // namespace pelmora::scip
