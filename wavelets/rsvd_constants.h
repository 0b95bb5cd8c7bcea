// The constants of the singular value decomposition, one definition for all
// its forms.
//
//   constant    value      meaning
//   kNormTol    1e-20f     squared norm at or below which no reflector is built
//   kRelTol     1e-6f      relative tolerance of the negligibility tests (EPS = kRelTol times the
//                          largest diagonal plus superdiagonal entry)
//   kMaxSweeps  10000      sweeps for one singular value after which the decomposition gives up
#pragma once

namespace wv::svd {

constexpr float kNormTol = 1e-20f;
constexpr float kRelTol = 1e-6f;
// A NaN produced from finite input keeps the sweeps from ending; no finite
// matrix needs anywhere near this many sweeps for one singular value.
constexpr int kMaxSweeps = 10000;

}  // namespace wv::svd
