/*
 * Forwards the two moment-sum routines to a kernel namespace chosen by the caller's wv::Isa. The
 * avx2 one is used when built in (WA_AVX2_KERNELS) and wv::HasAvx2 accepts the isa, sse2
 * otherwise. Both namespaces include the same kernel source, so the order of every sum is the
 * same.
 */
#include "moment_sums.h"

namespace ivra::moments {

namespace sse2 {
void AddSlots(const double* slots, int width, int first, int count, double* sums);
void AddProducts(const float* X, int Nser, int first, int last, double* sums, double* column);
}
#if defined(WA_AVX2_KERNELS)
namespace avx2 {
void AddSlots(const double* slots, int width, int first, int count, double* sums);
void AddProducts(const float* X, int Nser, int first, int last, double* sums, double* column);
}
#endif

void AddSlots(wv::Isa isa, const double* slots, int width, int first, int count, double* sums) {
#if defined(WA_AVX2_KERNELS)
  if (wv::HasAvx2(isa)) {
    avx2::AddSlots(slots, width, first, count, sums);
    return;
  }
#endif
  (void)isa;
  // Without WA_AVX2_KERNELS the isa is ignored and every call takes this path.
  sse2::AddSlots(slots, width, first, count, sums);
}

void AddProducts(wv::Isa isa, const float* X, int Nser, int first, int last, double* sums, double* column) {
#if defined(WA_AVX2_KERNELS)
  if (wv::HasAvx2(isa)) {
    avx2::AddProducts(X, Nser, first, last, sums, column);
    return;
  }
#endif
  (void)isa;
  sse2::AddProducts(X, Nser, first, last, sums, column);
}

}  // namespace ivra::moments
