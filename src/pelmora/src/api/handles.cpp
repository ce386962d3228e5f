#include "api/handles.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "core/fork_locks.h"
#include "params/param_table.h"
#include "solve/highs_instance.h"

namespace pelmora::api {
namespace {

static_assert(sizeof(void*) == 8, "handles carry a 32-bit generation beside the slot");

// Handle value: generation (32 bits) | slot (30 bits) | kind (2 bits). The
// kind is never 0, so no handle is null.
constexpr unsigned kKindBits = 2;
constexpr std::uint64_t kKindMask = (1u << kKindBits) - 1;
constexpr std::uint64_t kMaxSlots = std::uint64_t{1} << 30;

struct Slot {
  std::uint32_t generation = 1;
  unsigned kind = 0;  // 0: free
  bool owned_by_model = false;
  void* object = nullptr;
  PMRenv* own_env = nullptr;  // a model's own environment
  PMRenv* creator = nullptr;  // the environment a model was made on
};

struct Registry {
  std::mutex lock;
  std::vector<Slot> slots;
  std::vector<std::uint32_t> free_slots;
  std::unordered_map<const Environment*, PMRenv*> env_handles;
};

Registry& registry() {
  static Registry* r = new Registry();  // never destroyed: handles may be used during exit
  return *r;
}

// A child of fork() has only the thread that forked. A solve that ran on
// any other thread has no thread there: its copy ends as a solve that gave
// no result, and the model can be changed and solved again. The registry
// is kept whole across the fork by holding its lock (core/fork_locks.h).
void end_orphaned_solves_in_child() {
  Registry& r = registry();
  std::lock_guard<std::mutex> g(r.lock);
  for (Slot& s : r.slots) {
    if (s.kind != unsigned(HandleKind::Model)) continue;
    Model* model = static_cast<Model*>(s.object);
    if (!model->solve_hooks.orphaned_here()) continue;
    model->solve_hooks.forget_orphaned_solve();
    model->terminate_requested = false;
    model->set_solution(nullptr);
  }
}
const bool kHeldAcrossFork =
    (hold_across_fork(ForkRank::Handles, registry().lock, end_orphaned_solves_in_child), true);

std::uint64_t value_of(const void* handle) { return reinterpret_cast<std::uintptr_t>(handle); }

const char* kind_name(unsigned kind) {
  switch (static_cast<HandleKind>(kind)) {
    case HandleKind::Env:
      return "environment";
    case HandleKind::Model:
      return "model";
    case HandleKind::Batch:
      break;
  }
  return "batch";
}

// Registry lock held.
void* add_slot(Registry& r, unsigned kind, void* object, bool owned_by_model, PMRenv* own_env = nullptr,
               PMRenv* creator = nullptr) {
  std::uint32_t index;
  if (!r.free_slots.empty()) {
    index = r.free_slots.back();
    r.free_slots.pop_back();
  } else {
    if (r.slots.size() >= kMaxSlots) throw std::bad_alloc();
    r.slots.emplace_back();
    index = static_cast<std::uint32_t>(r.slots.size() - 1);
  }
  Slot& s = r.slots[index];
  s.kind = kind;
  s.object = object;
  s.owned_by_model = owned_by_model;
  s.own_env = own_env;
  s.creator = creator;
  std::uint64_t value = (std::uint64_t{s.generation} << 32) | (std::uint64_t{index} << kKindBits) | kind;
  return reinterpret_cast<void*>(static_cast<std::uintptr_t>(value));
}

// The slot of a live handle of `kind`, or null with the reason kept. Registry lock held.
Slot* find(Registry& r, const void* handle, unsigned kind) {
  const char* what = kind_name(kind);
  if (!handle) {
    thread_error() = cat("NULL ", what);
    return nullptr;
  }
  std::uint64_t v = value_of(handle);
  std::uint64_t index = (v & 0xffffffffu) >> kKindBits;
  Slot* s = index < r.slots.size() ? &r.slots[index] : nullptr;
  if (!s || s->generation != (v >> 32) || s->kind == 0) {
    thread_error() = cat("Invalid ", what, ": it was freed or never created");
    return nullptr;
  }
  if ((v & kKindMask) != kind || s->kind != kind) {
    thread_error() = cat("Invalid ", what, ": the handle is of ", s->kind == unsigned(HandleKind::Env) ? "an " : "a ",
                         kind_name(s->kind));
    return nullptr;
  }
  return s;
}

// Frees the slot of a handle (a later handle of the slot gets a new
// generation). Registry lock held.
void release(Registry& r, const void* handle) {
  std::uint64_t v = value_of(handle);
  std::uint64_t index = (v & 0xffffffffu) >> kKindBits;
  if (index >= r.slots.size()) return;
  Slot& s = r.slots[index];
  if (s.kind == 0 || s.generation != (v >> 32)) return;
  if (s.kind == unsigned(HandleKind::Env)) r.env_handles.erase(static_cast<Environment*>(s.object));
  s = Slot{s.generation + 1 == 0 ? 1 : s.generation + 1};
  r.free_slots.push_back(static_cast<std::uint32_t>(index));
}

// Releases the handles of environments that a model keeps. Registry lock held.
void release_envs(Registry& r, const std::vector<std::unique_ptr<Environment>>& envs) {
  for (auto& env : envs) {
    auto it = r.env_handles.find(env.get());
    if (it != r.env_handles.end()) release(r, it->second);
  }
}

// Retires a model's handle and those of all its environments. Registry lock held.
void release_model(Registry& r, PMRmodel* handle, Model* model) {
  release_envs(r, model->concurrent_envs());
  release_envs(r, model->multiobj_envs());
  auto own = r.env_handles.find(&model->env());
  if (own != r.env_handles.end()) release(r, own->second);
  release(r, handle);
}

// The model behind a live model handle, or null with the reason kept. Registry lock held.
Model* model_at(Registry& r, PMRmodel* handle) {
  Slot* s = find(r, handle, unsigned(HandleKind::Model));
  return s ? static_cast<Model*>(s->object) : nullptr;
}

PMRenv* add_env(Registry& r, Environment* env, bool owned_by_model) {
  auto* h = static_cast<PMRenv*>(add_slot(r, unsigned(HandleKind::Env), env, owned_by_model));
  r.env_handles[env] = h;
  return h;
}

void retire_handle(const void* handle) {
  Registry& r = registry();
  std::lock_guard<std::mutex> g(r.lock);
  release(r, handle);
}

void* object_of(const void* handle, HandleKind kind) {
  Registry& r = registry();
  std::lock_guard<std::mutex> g(r.lock);
  Slot* s = find(r, handle, unsigned(kind));
  return s ? s->object : nullptr;
}

}  // namespace

ErrorText& thread_error() {
  thread_local ErrorText text;
  return text;
}

PMRenv* register_env(Environment* env, bool owned_by_model) {
  Registry& r = registry();
  std::lock_guard<std::mutex> g(r.lock);
  return add_env(r, env, owned_by_model);
}

PMRmodel* register_model(Model* model, PMRenv* creator) {
  Registry& r = registry();
  std::lock_guard<std::mutex> g(r.lock);
  PMRenv* env = add_env(r, &model->env(), true);
  return static_cast<PMRmodel*>(add_slot(r, unsigned(HandleKind::Model), model, false, env, creator));
}

PMRbatch* register_batch(batch::Request* request) {
  Registry& r = registry();
  std::lock_guard<std::mutex> g(r.lock);
  request->env_handle = add_env(r, request->env.get(), true);
  return static_cast<PMRbatch*>(add_slot(r, unsigned(HandleKind::Batch), request, false));
}

PMRenv* handle_of(Environment* env) {
  Registry& r = registry();
  std::lock_guard<std::mutex> g(r.lock);
  auto it = r.env_handles.find(env);
  return it != r.env_handles.end() ? it->second : add_env(r, env, true);
}

PMRenv* own_env_handle(PMRmodel* handle) {
  Registry& r = registry();
  std::lock_guard<std::mutex> g(r.lock);
  Slot* s = find(r, handle, unsigned(HandleKind::Model));
  return s ? s->own_env : nullptr;
}

PMRenv* creator_env_handle(PMRmodel* handle) {
  Registry& r = registry();
  std::lock_guard<std::mutex> g(r.lock);
  Slot* s = find(r, handle, unsigned(HandleKind::Model));
  return s ? s->creator : nullptr;
}

bool owned_by_model(PMRenv* handle) {
  Registry& r = registry();
  std::lock_guard<std::mutex> g(r.lock);
  Slot* s = find(r, handle, unsigned(HandleKind::Env));
  return s && s->owned_by_model;
}

void retire(PMRenv* handle) { retire_handle(handle); }
void retire(PMRbatch* handle) { retire_handle(handle); }

Environment* lookup(PMRenv* handle) { return static_cast<Environment*>(object_of(handle, HandleKind::Env)); }
Model* lookup(PMRmodel* handle) { return static_cast<Model*>(object_of(handle, HandleKind::Model)); }
batch::Request* lookup(PMRbatch* handle) {
  return static_cast<batch::Request*>(object_of(handle, HandleKind::Batch));
}

char* caller_text(const std::string& text) {
  char* out = static_cast<char*>(std::malloc(text.size() + 1));
  if (!out) throw std::bad_alloc();
  std::memcpy(out, text.c_str(), text.size() + 1);
  return out;
}

int free_model(PMRmodel* handle) {
  Registry& r = registry();
  Model* model;
  {
    std::lock_guard<std::mutex> g(r.lock);
    model = model_at(r, handle);
    if (!model) return handle_failure(handle);
    SolveHooks& hooks = model->solve_hooks;
    if (hooks.solves_running > 0) {
      // Nobody can reach the results any more: the solve stops, and the
      // solving thread frees the model when it returns.
      model->terminate_requested = true;
      hooks.free_when_solved = true;
      release_model(r, handle, model);
      return 0;
    }
    if (hooks.solving()) {
      // Solving without run_solve (not through the C interface): refused.
      return busy_failure(*model);
    }
    release_model(r, handle, model);
  }
  delete model;
  return 0;
}

void discard_envs(std::vector<std::unique_ptr<Environment>>& envs) {
  {
    Registry& r = registry();
    std::lock_guard<std::mutex> g(r.lock);
    release_envs(r, envs);
  }
  envs.clear();
}

int run_solve(PMRmodel* handle, const std::function<void(Model&)>& body) {
  Registry& r = registry();
  Model* model;
  bool reserved;
  {
    std::lock_guard<std::mutex> g(r.lock);
    model = model_at(r, handle);
    if (!model) return handle_failure(handle);
    if (!model->solve_hooks.usable_here()) return busy_failure(*model);
    ++model->solve_hooks.solves_running;
    // Under the lock: no other thread gets in between the check and this.
    reserved = model->solve_hooks.reserve();
    // A terminate request from before the call is forgotten; one made once
    // the model reads as being solved stands, whatever step the call is at.
    if (reserved) model->terminate_requested = false;
  }
  int rc = guarded(model->error, [&] {
    model->check_not_solving();  // no solve of a model inside its own callback
    // Outlives the solve's HiGHS instances.
    solve::HighsInstance::SolveOnThread on_thread(model->env().params.get_int(P_Threads));
    body(*model);
  });
  if (reserved) model->solve_hooks.release();
  bool free_now;
  {
    std::lock_guard<std::mutex> g(r.lock);
    free_now = --model->solve_hooks.solves_running == 0 && model->solve_hooks.free_when_solved;
  }
  if (free_now) delete model;
  return rc;
}

void request_stop(PMRmodel* handle) {
  // Under the lock, so that the model cannot be freed meanwhile.
  Registry& r = registry();
  std::lock_guard<std::mutex> g(r.lock);
  if (Model* model = model_at(r, handle)) model->terminate_requested = true;
}

}  // namespace pelmora::api
