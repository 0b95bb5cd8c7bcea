// Periodic orthonormal wavelet transforms: filter set-up, one filter step, the
// multi-level pyramid and the Haar transform. Vectors are arrays of N floats
// (element 1 at a[0]); transforms work in place.
//
//   routine           argument  in/out  shape / meaning
//   PWTSET            WAVORD    in/out  4..20 (Daubechies) or 108..120 (symlets, lowered by 100):
//                                       WFILT set to its filter
//   CoefficientTable  order     in      4..20 or 108..120
//                     count     out     the table's length (NTAPS)
//                     returns           the table, or null for an order without one
//   TapIndex          j, k      in      output pair j, tap k (1-based)
//                     offset    in      LOOFF or HIOFF;  ntaps: NTAPS;  N: step length, a power of 2
//                     returns           ((2j + k - 1 + offset) mod N) + 1
//   NextStepUp        m, N      in      the step on m values of an inverse pyramid on N values
//                     returns           2m, or 0 when 2m > N
//   PWT               A         in/out  N: one filter step with WFILT (smooth half, then detail half)
//                     N         in      a power of two; below 4: A unchanged
//                     IDIR      in      >= 0 forward, < 0 inverse
//   WT1               A, N, IDIR        as PWT: the whole pyramid, steps on N..4 (forward) or 4..N
//   HAAR              A, N, IDIR        as PWT: the Haar pyramid, IDIR 1 forward, -1 inverse, other
//                                       values leave A unchanged; WFILT not used
#pragma once

namespace wv {

// The current wavelet filter, one per process; zero until PWTSET runs.
struct WaveletFilter {
  float CLO[50];  // low-pass (scaling) filter, entries 1..NTAPS used
  float CHI[50];  // high-pass (wavelet) filter
  int NTAPS;
  int LOOFF;
  int HIOFF;
};
extern WaveletFilter WFILT;

// Sets the filter for WAVORD (4..20 Daubechies, 108..120 symlets, lowered by
// 100 in place). An order without a table stops the program with
// "unimplemented value n in pwtset".
void PWTSET(int& WAVORD);

// The coefficient table of `order` (4..20 or 108..120) and its length, or
// nullptr for an order without a table.
const float* CoefficientTable(int order, int& count);

// The 1-based tap position of output pair j and tap k with index offset
// `offset` in a step on N values: ((2j + k - 1 + offset) mod N) + 1 for N a
// power of two, formed so that nothing overflows for any N up to 2^30.
int TapIndex(int j, int k, int offset, int ntaps, int N);
// The step after one on m values in the inverse pyramid on N values: 2m, or
// 0 when 2m would pass N (so the doubling never leaves the 32-bit range).
int NextStepUp(int m, int N);

void PWT(float* A, int N, int IDIR);   // one periodic step (IDIR >= 0 forward)
void WT1(float* A, int N, int IDIR);   // whole pyramid by repeated PWT
void HAAR(float* A, int N, int IDIR);  // Haar pyramid (IDIR 1 forward, -1 inverse)

}  // namespace wv
