#include "api/handles.h"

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

PMRmodel* register_model(Model* model) {
  PMRenv* env = register_env(&model->env(), true);
  PMRmodel* h = new PMRmodel{model, env};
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

Environment* lookup(PMRenv* handle) {
  if (!handle) {
    thread_error() = "NULL environment";
    return nullptr;
  }
  Registry& r = registry();
  std::lock_guard<std::mutex> g(r.lock);
  if (!r.live.count(handle)) {
    thread_error() = "Invalid environment: it was freed or never created";
    return nullptr;
  }
  return handle->impl;
}

Model* lookup(PMRmodel* handle) {
  if (!handle) {
    thread_error() = "NULL model";
    return nullptr;
  }
  Registry& r = registry();
  std::lock_guard<std::mutex> g(r.lock);
  if (!r.live.count(handle)) {
    thread_error() = "Invalid model: it was freed or never created";
    return nullptr;
  }
  return handle->impl;
}

bool is_live(PMRbatch* handle) {
  if (!handle) {
    thread_error() = "NULL batch";
    return false;
  }
  Registry& r = registry();
  std::lock_guard<std::mutex> g(r.lock);
  if (!r.live.count(handle)) {
    thread_error() = "Invalid batch: it was freed or never created";
    return false;
  }
  return true;
}

}  // namespace pelmora::api
