#include "cpu.h"

namespace wv {

Isa BestIsa() {
#if defined(WA_AVX2_KERNELS)
  if (__builtin_cpu_supports("avx2")) return Isa::kAvx2;
#endif
  return Isa::kBaseline;
}

}  // namespace wv
