// The kernels of this build. The build for AVX2 and FMA hands its table to
// the library through the one symbol it exports (solve/kernels/choice.cpp).
#include "solve/kernels/kernels.h"

namespace pelmora::solve {

const Kernels& built_kernels() {
  static const Kernels table{dense_semidefinite, dense_definite, proxqp_sparse, proxqp_dense, piqp_sparse, piqp_dense,
                              dense_end_ldl};
  return table;
}

}  // namespace pelmora::solve

#ifdef PELMORA_KERNELS_AVX2
extern "C" __attribute__((visibility("default"))) const pelmora::solve::Kernels* pelmora_avx2_kernels() {
  return &pelmora::solve::built_kernels();
}
#endif
