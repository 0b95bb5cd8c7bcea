// Run-time choice between the baseline, the AVX2 and the AVX-512 build of the
// lane kernels.
#include "klanes.h"


namespace rb {

// Each instruction-set build defines the same kernel set in its own namespace. These declarations
// must match those definitions exactly: any difference shows up only at link time, as a missing
// symbol. Every kernel that takes a window has both a double and a float overload.
#define KLANES_DECLARE(ns)                                                                     \
  namespace klanes::ns {                                                                       \
  void Vinzor(double* w, int ld, int n, double dn);                                            \
  void Vinzor(float* w, int ld, int n, double dn);                                             \
  void GramFloat(const double* w, int ld, int n, int M, int lanes, float* G);                  \
  void GramFloat(const float* w, int ld, int n, int M, int lanes, float* G);                   \
  void SecondMoments(const double* w, int ld, int n, int M, int lanes, double dn, double* acc, \
                     float* S);                                                                \
  void SecondMoments(const float* w, int ld, int n, int M, int lanes, double dn, double* acc,  \
                     float* S);                                                                \
  void RegressionProbe(const double* const* xs, const int* lane, int ldx, bool gathered, int ld, int n, int m, \
                       int P, const unsigned char* active, const double* D, double dn,         \
                       float* F);                                                              \
  void RegressionGradient(const double* const* xs, const double* const* ds, const int* lane,   \
                          int ldx, bool gathered, int ld, int n, int m,                        \
                          const unsigned char* active,                                         \
                          const double* E, double dn, double* F, double* SG, double* sg);      \
  void ProbeCoefficients(int ld, int m, int P, const unsigned char* active, const float* E,     \
                         const float* SG, const double* x, double* D);                         \
  void RegressionFit(const double* const* xs, const int* lane, int ldx, bool gathered, int ld, int k0, int n, \
                     int m, const double* E, float* fit);                                      \
  float ProjectionCriterion(const double* xr, int ldr, int n, int M, const double* y,          \
                            double dn, double* sign);                                          \
  void ProjectionCriteria(int count, const double* const* xr, int ldr, int n, int M,           \
                          const double* const* y, double dn, float* F);                        \
  void SignedSums(const double* xr, int ldr, int M, int n, const double* sign, double* grad);  \
  }
// The sse2 set is always declared; the other two are declared only when the build compiles them.
KLANES_DECLARE(sse2)
#if defined(WA_AVX2_KERNELS)
KLANES_DECLARE(avx2)
#endif
#if defined(WA_AVX512_KERNELS)
KLANES_DECLARE(avx512)
#endif
#undef KLANES_DECLARE

namespace klanes {

// (The build defines WA_AVX512_KERNELS only together with WA_AVX2_KERNELS.)
#if defined(WA_AVX512_KERNELS)
#define KLANES_CALL(fn, ...)                                                   \
  (isa == Isa::kAvx512 ? avx512::fn(__VA_ARGS__)                               \
   : isa == Isa::kAvx2 ? avx2::fn(__VA_ARGS__)                                 \
                       : sse2::fn(__VA_ARGS__))
#else
// In this form isa is evaluated and discarded, so the parameter draws no unused-variable warning.
#define KLANES_CALL(fn, ...) ((void)isa, sse2::fn(__VA_ARGS__))
#endif

// The templates are defined only in this file and explicitly instantiated below, so callers link
// against the double and float versions through the header's declarations.
template <class T>
void Vinzor(Isa isa, T* w, int ld, int n, double dn) {
  KLANES_CALL(Vinzor, w, ld, n, dn);
}
template void Vinzor(Isa, double*, int, int, double);
template void Vinzor(Isa, float*, int, int, double);

template <class T>
void GramFloat(Isa isa, const T* w, int ld, int n, int M, int lanes, float* G) {
  KLANES_CALL(GramFloat, w, ld, n, M, lanes, G);
}
template void GramFloat(Isa, const double*, int, int, int, int, float*);
template void GramFloat(Isa, const float*, int, int, int, int, float*);

template <class T>
void SecondMoments(Isa isa, const T* w, int ld, int n, int M, int lanes, double dn, double* acc,
                   float* S) {
  KLANES_CALL(SecondMoments, w, ld, n, M, lanes, dn, acc, S);
}
template void SecondMoments(Isa, const double*, int, int, int, int, double, double*, float*);
template void SecondMoments(Isa, const float*, int, int, int, int, double, double*, float*);

void RegressionProbe(Isa isa, const double* const* xs, const int* lane, int ldx, bool gathered, int ld, int n,
                     int m, int P, const unsigned char* active, const double* D, double dn,
                     float* F) {
  KLANES_CALL(RegressionProbe, xs, lane, ldx, gathered, ld, n, m, P, active, D, dn, F);
}

void RegressionGradient(Isa isa, const double* const* xs, const double* const* ds,
                        const int* lane, int ldx, bool gathered, int ld, int n, int m,
                        const unsigned char* active, const double* E, double dn, double* F,
                        double* SG, double* sg) {
  KLANES_CALL(RegressionGradient, xs, ds, lane, ldx, gathered, ld, n, m, active, E, dn, F, SG, sg);
}

void ProbeCoefficients(Isa isa, int ld, int m, int P, const unsigned char* active,
                       const float* E, const float* SG, const double* x, double* D) {
  KLANES_CALL(ProbeCoefficients, ld, m, P, active, E, SG, x, D);
}

void RegressionFit(Isa isa, const double* const* xs, const int* lane, int ldx, bool gathered, int ld, int k0,
                   int n, int m, const double* E, float* fit) {
  KLANES_CALL(RegressionFit, xs, lane, ldx, gathered, ld, k0, n, m, E, fit);
}

float ProjectionCriterion(Isa isa, const double* xr, int ldr, int n, int M, const double* y,
                          double dn, double* sign) {
  // Only this wrapper returns a value: the conditional in KLANES_CALL yields the float from
  // whichever kernel it chose.
  return KLANES_CALL(ProjectionCriterion, xr, ldr, n, M, y, dn, sign);
}

void ProjectionCriteria(Isa isa, int count, const double* const* xr, int ldr, int n, int M,
                        const double* const* y, double dn, float* F) {
  KLANES_CALL(ProjectionCriteria, count, xr, ldr, n, M, y, dn, F);
}

void SignedSums(Isa isa, const double* xr, int ldr, int M, int n, const double* sign,
                double* grad) {
  KLANES_CALL(SignedSums, xr, ldr, M, n, sign, grad);
}

#undef KLANES_CALL

// This tests whether n rows of doubles, padded to eight-lane channels, fit in 1 MiB. For M = 9 the
// padding gives 16 channels, so n = 8192 gives exactly 1,048,576 bytes and passes, while n = 8193
// fails.
bool CacheSized(int M, int n) {
  return long(n) * PaddedChannels(Isa::kAvx512, M) * long(sizeof(double)) <= (1L << 20);
}

// Fewer than five channels fill one four-lane group: eight lanes would only
// double the work. Where eight-lane groups pad a window with more lanes than
// four-lane groups do, and the window is too large for the caches, the
// kernels wait on memory: the padding would cost time and memory.
Isa KernelIsa(Isa isa, int M, int n) {
  // Only an AVX-512 request is ever lowered; any other ISA passes through unchanged.
  if (isa != Isa::kAvx512) return isa;
  if (M <= 4) return Isa::kAvx2;
  // For M = 5 both widths pad to 8, so AVX-512 is kept at any n. For M = 9 they pad to 16 and 12;
  // with n = 20000, 20000 * 16 * 8 = 2,560,000 bytes is over the bound, so the result is kAvx2.
  // For M = 16 both give 16 and AVX-512 stays.
  const bool padded = PaddedChannels(Isa::kAvx512, M) != PaddedChannels(Isa::kAvx2, M);
  return padded && !CacheSized(M, n) ? Isa::kAvx2 : isa;
}

// This rounds M up to a multiple of the group: eight lanes for AVX-512, four for every other ISA,
// including the baseline. M = 5 gives 8 either way, M = 9 gives 16 or 12, and M = 0 gives 0.
int PaddedChannels(Isa isa, int M) {
  const int group = isa == Isa::kAvx512 ? 8 : 4;
  return (M + group - 1) / group * group;
}

}  // namespace klanes
}  // namespace rb
