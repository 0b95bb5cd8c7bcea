// The square decomposition of the programs' calls (every dimension the order,
// no extra columns) in work storage the caller keeps: the decompositions of
// a call go through RSVD's steps in batches, side by side. Step 1 takes them
// four at a time in AVX2 lanes or two at a time in SSE2 lanes
// (rsvd_lanes.h), a last one alone; steps 2 to 5 take them one step of
// each in turn (rsvd_square_steps.cpp), so that their chains of dependent
// roots and divisions overlap, the rotations of U recorded in step 3 applied
// after it four or two rows at a time (rsvd_lanes.h). Each decomposition is bit for bit what RSVD
// delivers.
#include <cmath>
#include <cstddef>

#include "cpu.h"
#include "rsvd.h"
#include "rsvd_lanes.h"
#include "rsvd_square.h"
#include "work.h"

namespace wv {
namespace {

using square::Diagonalisation;
using square::kBatch;
using square::Square;

// Step 1 for the decompositions in `live`: groups of four (with AVX2) or two
// in the lanes of a register, a last one alone. A group of three takes four
// lanes, one of them empty.
void Bidiagonalise(const Square* p, const int* live, int count, Isa isa, float* m, double* f) {
  const int n = count > 0 ? p[live[0]].n : 0;
  int done = 0;
  while (count - done >= 2) {
#if defined(WA_AVX2_KERNELS)
    const int width = HasAvx2(isa) && count - done >= 3 ? 4 : 2;
#else
    (void)isa;
    const int width = 2;
#endif
    float* a[4];
    float* colnrm[4];
    float* rownrm[4];
    for (int w = 0; w < width; ++w) {
      const Square* const q = done + w < count ? &p[live[done + w]] : nullptr;
      a[w] = q != nullptr ? q->a.p : nullptr;
      colnrm[w] = q != nullptr ? &q->colnrm(1) : nullptr;
      rownrm[w] = q != nullptr ? &q->rownrm(1) : nullptr;
    }
#if defined(WA_AVX2_KERNELS)
    if (width == 4) {
      lanes4::Bidiagonalise(n, a, colnrm, rownrm, m, f);
    } else {
      lanes2::Bidiagonalise(n, a, colnrm, rownrm, m, f);
    }
#else
    lanes2::Bidiagonalise(n, a, colnrm, rownrm, m, f);
#endif
    done += width;
  }
  if (done < count) square::Bidiagonalise(p, live + done, count - done);
}

// The rotations of U recorded in step 3, then steps 4 and 5, for the
// decompositions in `live`.
void RotateSortAndBackTransform(const Square* p, const int* live, int count, Isa isa) {
  if (count == 0) return;
  const int n = p[live[0]].n;
  float* u[kBatch];
  const RsvdWork::Rotation* r[kBatch];
  int steps[kBatch];
  for (int c = 0; c < count; ++c) {
    const Square& q = p[live[c]];
    u[c] = &q.u(1, 1);
    r[c] = q.rotations->data();
    steps[c] = static_cast<int>(q.rotations->size());
  }
  const long ld = p[live[0]].u.ld;
#if defined(WA_AVX2_KERNELS)
  if (HasAvx2(isa) && n >= 4) {
    lanes4::ApplyRotations(n, count, u, ld, r, steps);
  } else {
    lanes2::ApplyRotations(n, count, u, ld, r, steps);
  }
#else
  (void)isa;
  lanes2::ApplyRotations(n, count, u, ld, r, steps);
#endif
  square::SortAndBackTransform(p, live, count);
}

}  // namespace

void RSVDSquareBatch(int count, int N, SvdParts parts, float* const* A, float* const* S,
                     float* const* U, float* const* V, RsvdWork& work) {
  if (N <= 0) return;
  const bool wantV = parts == SvdParts::kUAndV;
  const bool allOfU = parts != SvdParts::kFirstColumnOfU;
  const std::size_t size = static_cast<std::size_t>(N) * static_cast<std::size_t>(N);
  for (int c0 = 0; c0 < count; c0 += kBatch) {
    const int batch = count - c0 < kBatch ? count - c0 : kBatch;
    float* const colnrm = Grow(work.colnrm, std::size_t(batch * N));
    float* const rownrm = Grow(work.rownrm, std::size_t(batch * N));
    float* const offdiag = Grow(work.offdiag, std::size_t(batch * N));
    double* const sums = Grow(work.sums, std::size_t((batch > 4 ? batch : 4) * N));
    if (work.rotations.size() < static_cast<std::size_t>(batch)) {
      work.rotations.resize(static_cast<std::size_t>(batch));
    }
    Square p[kBatch];
    Diagonalisation d[kBatch];
    int live[kBatch];
    int nlive = 0;
    for (int b = 0; b < batch; ++b) {
      const int c = c0 + b;
      p[b] = Square{N,
                    Mat{A[c], N},
                    Mat{U[c], N},
                    Mat{wantV ? V[c] : nullptr, N},
                    Vec{S[c]},
                    Vec{colnrm + b * N},
                    Vec{rownrm + b * N},
                    Vec{offdiag + b * N},
                    sums + b * N,
                    wantV,
                    allOfU,
                    &work.rotations[b]};
      work.rotations[b].clear();
      d[b] = Diagonalisation{&p[b], 0.0f, N, 0, 0, 0, 0.0f, 0.0f, 1.0, 1.0, false};
      bool finite = true;
      for (std::size_t e = 0; e < size && finite; ++e) finite = std::isfinite(A[c][e]);
      if (finite) {
        live[nlive++] = b;
      } else {
        d[b].failed = true;
      }
    }
    Bidiagonalise(p, live, nlive, work.isa, Grow(work.lanes, std::size_t(4 * N * N)), sums);
    square::Diagonalise(d, batch);
    nlive = 0;
    for (int b = 0; b < batch; ++b) {
      if (d[b].failed) {
        square::FillNaN(p[b]);
      } else {
        live[nlive++] = b;
      }
    }
    RotateSortAndBackTransform(p, live, nlive, work.isa);
  }
}

void RSVDSquare(float* A, int N, SvdParts parts, float* S, float* U, float* V, RsvdWork& work) {
  RSVDSquareBatch(1, N, parts, &A, &S, &U, &V, work);
}

}  // namespace wv
