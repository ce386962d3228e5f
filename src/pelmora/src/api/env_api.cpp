// Environments: creation, start, freeing, error texts, log output, version.
#include <fstream>

#include "api/handles.h"

using namespace pelmora;
using namespace pelmora::api;

extern "C" {

// A null envP is reported through the thread's text, as there is no environment yet to hold it.
// Otherwise *envP is cleared first, so it stays null if the construction fails.
int PMRemptyenvadvinternal(PMRenv** envP, int apitype, int major, int minor, int technical, void*, void*, void*,
                           void*, void*, void*, void*) {
  (void)apitype;
  if (!envP) {
    thread_error() = "NULL environment pointer";
    return PMR_ERROR_NULL_ARGUMENT;
  }
  *envP = nullptr;
  ErrorText& slot = thread_error();
  Environment* env = nullptr;
  int rc = guarded(slot, [&] { env = new Environment(); });
  if (rc) return rc;
  *envP = register_env(env, false);
  // Only the major number is compared; minor and technical serve the text alone. A mismatch still
  // hands out a registered environment: the caller can read the text through it and has to free it
  // with PMRfreeenv despite the error code.
  if (major != PMR_VERSION_MAJOR) {
    env->error = cat("Version mismatch: the library is ", PMR_VERSION_MAJOR, ".", PMR_VERSION_MINOR, ".",
                     PMR_VERSION_TECHNICAL, ", the caller expects ", major, ".", minor, ".", technical);
    return PMR_ERROR_INVALID_ARGUMENT;
  }
  return 0;
}

// PMRreadmodel refuses an environment until this flag is set. Setting it again changes nothing.
int PMRstartenv(PMRenv* env) {
  return on_env(env, [](Environment& e) { e.started = true; });
}

void PMRfreeenv(PMRenv* handle) {
  Environment* env = lookup(handle);
  if (!env) return;
  // With no return code to give, the refusal is left as text on the environment, which stays
  // alive.
  if (owned_by_model(handle)) {
    env->error = "This environment belongs to a model or a batch and is freed with it";
    return;
  }
  // Retiring comes before the delete, so that no later lookup returns the pointer and the
  // registry's entry for this address is gone before the address can be reused.
  retire(handle);
  delete env;
}

const char* PMRgeterrormsg(PMRenv* handle) {
  Environment* env = lookup(handle);
  return env ? env->error.read() : thread_error().read();
}

// The result of on_env is dropped: a bad handle leaves its reason only in the thread's text.
void PMRmsg(PMRenv* handle, const char* message) {
  if (!message) return;
  on_env(handle, [&](Environment& e) { e.log(message); });
}

int PMRsetlogcallbackfuncenv(PMRenv* env, PMRlogcallback cb, void* usrdata) {
  return on_env(env, [&](Environment& e) { e.set_log_callback(cb, usrdata); });
}

// Only the handle is checked, so a live environment gives 0.
int PMRgetcommstats(PMRenv* env, double*, double*, double*, double*, double*, double*) {
  // Nothing is ever sent or received: the figures are left as the caller set them.
  return on_env(env, [](Environment&) {});
}

void PMRversion(int* majorP, int* minorP, int* technicalP) {
  if (majorP) *majorP = PMR_VERSION_MAJOR;
  if (minorP) *minorP = PMR_VERSION_MINOR;
  if (technicalP) *technicalP = PMR_VERSION_TECHNICAL;
}

// Fixed when the library is built. The result is a string literal, which the caller must not free.
const char* PMRplatform(void) {
#if defined(__linux__) && defined(__x86_64__)
  return "linux64";
#elif defined(__linux__) && defined(__aarch64__)
  return "armlinux64";
#elif defined(__APPLE__)
  return "macos_universal2";
#elif defined(_WIN64)
  return "win64";
#else
  return "unknown";
#endif
}

int PMRisContainer(void) {
  // A container runtime leaves one of these marks behind.
  if (std::ifstream("/.dockerenv").good() || std::ifstream("/run/.containerenv").good()) return 1;
  return 0;
}

}  // extern "C"
