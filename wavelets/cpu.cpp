/*
 * Chooses the kernels' instruction set at run time: AVX-512 first, then AVX2, else baseline, each
 * only where built.
 */
#include "cpu.h"

namespace wv {

Isa BestIsa() {
#if defined(WA_AVX512_KERNELS)
  if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq") &&
      __builtin_cpu_supports("avx512vl"))
    return Isa::kAvx512;
#endif
#if defined(WA_AVX2_KERNELS)
  if (__builtin_cpu_supports("avx2")) return Isa::kAvx2;
#endif
  return Isa::kBaseline;
}

}  // namespace wv
