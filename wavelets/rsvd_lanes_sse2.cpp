// Step 1 of the square decomposition for two matrices in the two lanes of
// one register, and the rotations of U two rows at a time
// (rsvd_lanes_kernels.h), for every x86-64.
#include <cmath>
#include <type_traits>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "lanes.h"
#include "rsvd_constants.h"
#include "rsvd_lanes.h"

namespace wv::lanes2 {
namespace {

// The lane primitives of rsvd_lanes_kernels.h for two lanes.
struct Lanes {
  static constexpr int W = 2;
  using V = lanes::D2;
  typedef long long M __attribute__((vector_size(16)));
  using F = lanes::F2;
  static V Splat(double x) { return lanes::Splat(x); }
  static V Load(const float* p) { return lanes::Widen(p); }
  static void Store(float* p, V v) { lanes::Narrow(p, v); }
  // One instruction for the two roots where the processor has it.
  static V Sqrt(V x) {
#if defined(__SSE2__)
    return _mm_sqrt_pd(x);
#else
    return V{std::sqrt(x[0]), std::sqrt(x[1])};
#endif
  }
  static bool All(M m) { return m[0] && m[1]; }
  static bool Any(M m) { return m[0] || m[1]; }
};

}  // namespace

#include "rsvd_lanes_kernels.h"

}  // namespace wv::lanes2
