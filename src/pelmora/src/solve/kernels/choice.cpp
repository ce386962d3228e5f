// Which build of the kernels runs: the one for AVX2 and FMA where the
// processor (and the system, which must keep their registers) has them and
// its library loads, else the library's own. The other build is a library of
// its own, loaded only here: its code, static initialisers included, never
// runs on a processor without those instructions, and none of its symbols
// but its table reaches anything else.
#include <dlfcn.h>

#include <atomic>
#include <mutex>
#include <string>

#include "core/fork_locks.h"
#include "solve/kernels/kernels.h"

namespace pelmora::solve {
namespace {

#if defined(__x86_64__) && defined(PELMORA_HAS_AVX2_KERNELS)
const Kernels* avx2_kernels() {
  __builtin_cpu_init();
  if (!__builtin_cpu_supports("avx2") || !__builtin_cpu_supports("fma")) return nullptr;
  // Beside this library, whose path the loader knows from any of its functions.
  Dl_info self{};
  if (dladdr(reinterpret_cast<void*>(&built_kernels), &self) == 0 || self.dli_fname == nullptr) return nullptr;
  std::string path = self.dli_fname;
  path = path.substr(0, path.find_last_of('/') + 1) + "libpelmora100_avx2.so";
  void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) return nullptr;
  auto table = reinterpret_cast<const Kernels* (*)()>(dlsym(library, "pelmora_avx2_kernels"));
  return table == nullptr ? nullptr : table();
}
#else
const Kernels* avx2_kernels() { return nullptr; }
#endif

// The choice, made at the first solve that needs it, under a lock held
// across fork(): a child forked while another thread loaded the AVX2 build
// would find that load half made.
std::atomic<const Kernels*> chosen{nullptr};
std::mutex choice_lock;
const bool kHeldAcrossFork = (hold_across_fork(ForkRank::KernelChoice, choice_lock), true);

}  // namespace

const Kernels& kernels() {
  return *made_once(chosen, choice_lock, [] {
    const Kernels* wide = avx2_kernels();
    return wide != nullptr ? wide : &built_kernels();
  });
}

}  // namespace pelmora::solve
