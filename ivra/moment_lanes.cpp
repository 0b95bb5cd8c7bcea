/*
 * Forwards each moment-sum call to one of two kernel builds: the avx2 one when the caller's flag
 * is set and the build targets x86-64, otherwise the sse2 one. Both routines add into sums in
 * place with the kernels' own arguments.
 */
#include "moment_lanes.h"

namespace ivra::moments {

namespace sse2 {
void AddSlots(const double* slots, int width, int first, int count, double* sums);
void AddProducts(const float* X, int Nser, int first, int last, double* sums, double* column);
}
#if defined(__x86_64__)
namespace avx2 {
void AddSlots(const double* slots, int width, int first, int count, double* sums);
void AddProducts(const float* X, int Nser, int first, int last, double* sums, double* column);
}
#endif

void AddSlots(bool avx2, const double* slots, int width, int first, int count, double* sums) {
#if defined(__x86_64__)
  if (avx2) {
    avx2::AddSlots(slots, width, first, count, sums);
    return;
  }
#endif
  (void)avx2;
  // Reached on every non-x86-64 build, and whenever the flag is false.
  sse2::AddSlots(slots, width, first, count, sums);
}

void AddProducts(bool avx2, const float* X, int Nser, int first, int last, double* sums, double* column) {
#if defined(__x86_64__)
  if (avx2) {
    avx2::AddProducts(X, Nser, first, last, sums, column);
    return;
  }
#endif
  (void)avx2;
  sse2::AddProducts(X, Nser, first, last, sums, column);
}

}  // namespace ivra::moments
