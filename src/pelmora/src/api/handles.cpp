#include "api/handles.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_map>
#include <unordered_set>

namespace pelmora::api {
namespace {

struct Registry {
  std::mutex lock;
  std::unordered_set<const void*> live;
  std::unordered_map<const Environment*, PMRenv*> env_handles;
};

Registry& registry() {
  static Registry* r = new Registry();  // never destroyed: handles may be used during exit
  return *r;
}

}  // namespace

char* caller_text(const std::string& text) {
  char* out = static_cast<char*>(std::malloc(text.size() + 1));
  if (!out) throw std::bad_alloc();
  std::memcpy(out, text.c_str(), text.size() + 1);
  return out;
}

std::string& thread_error() {
  thread_local std::string text;
  return text;
}

PMRenv* register_env(Environment* env, bool owned_by_model) {
  PMRenv* h = new PMRenv{env, owned_by_model};
  Registry& r = registry();
  std::lock_guard<std::mutex> g(r.lock);
  r.live.insert(h);
  r.env_handles[env] = h;
  return h;
}

PMRmodel* register_model(Model* model, PMRenv* creator) {
  PMRenv* env = register_env(&model->env(), true);
  PMRmodel* h = new PMRmodel{model, env, creator};
  Registry& r = registry();
  std::lock_guard<std::mutex> g(r.lock);
  r.live.insert(h);
  return h;
}

PMRbatch* register_batch(batch::Request* request) {
  request->env_handle = register_env(request->env.get(), true);
  PMRbatch* h = new PMRbatch{request};
  Registry& r = registry();
  std::lock_guard<std::mutex> g(r.lock);
  r.live.insert(h);
  return h;
}

PMRenv* handle_of(Environment* env) {
  {
    Registry& r = registry();
    std::lock_guard<std::mutex> g(r.lock);
    auto it = r.env_handles.find(env);
    if (it != r.env_handles.end()) return it->second;
  }
  return register_env(env, true);
}

void retire(PMRenv* handle) {
  Registry& r = registry();
  std::lock_guard<std::mutex> g(r.lock);
  r.live.erase(handle);
  r.env_handles.erase(handle->impl);
  handle->impl = nullptr;
}

void retire(PMRmodel* handle) {
  Registry& r = registry();
  std::lock_guard<std::mutex> g(r.lock);
  r.live.erase(handle);
  handle->impl = nullptr;
}

void retire(PMRbatch* handle) {
  Registry& r = registry();
  std::lock_guard<std::mutex> g(r.lock);
  r.live.erase(handle);
  handle->impl = nullptr;
}

// The registered object behind a handle, or null with the reason kept.
template <class Handle>
bool registered(Handle* handle, const char* what) {
  if (!handle) {
    thread_error() = cat("NULL ", what);
    return false;
  }
  Registry& r = registry();
  std::lock_guard<std::mutex> g(r.lock);
  if (r.live.count(handle)) return true;
  thread_error() = cat("Invalid ", what, ": it was freed or never created");
  return false;
}

Environment* lookup(PMRenv* handle) { return registered(handle, "environment") ? handle->impl : nullptr; }
Model* lookup(PMRmodel* handle) { return registered(handle, "model") ? handle->impl : nullptr; }
batch::Request* lookup(PMRbatch* handle) { return registered(handle, "batch") ? handle->impl : nullptr; }

}  // namespace pelmora::api
