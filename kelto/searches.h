// The searches of the robust regression and the robust principal direction,
// written once for both forms of the routines: the plain forms drive them one
// at a time, the fast forms several side by side. The constants are
// single-precision values used in double arithmetic: the tolerance, for
// instance, is the float nearest to 0.001, not the double.
//
//   routine / member            argument  in/out  meaning
//   RegressionSearch            (state)           golden-section search of a step t along -SG
//     Pass                                 out    starts a pass; false when a point is due:
//                                                 Point1 / Point2 give its unrounded value
//     Probed1, Probed2          x, F       in     the pass's point and the criterion there
//     EndPass                              out    true when the search has ended: t, Fnew
//   DescentStep                 iter       in     line searches made, this one included
//                               F, Fnew    in     criterion at E and the search's promise
//                               result            kStop (no step), kLast (step, then stop),
//                                                 kGoOn (step, then another iteration)
//   DirectionClimb              (state)           the climb of ROBPRINC from Dir
//     Start                     M          in     channels
//                               dir        in/out M floats: the start, then the direction
//                               grad,tang  work   M floats each
//                               Y          out    M floats: the probes, then the result
//                               trace      out    counts of searches and probes, or null
//     need                                 out    what the climb waits for:
//                                                 kGradient: F0 at dir and grad (M floats,
//                                                   sums not divided by N), then Gradient(F0);
//                                                 kProbe: the criterion at Y, then Probed(f);
//                                                 kDone: Y holds the result
#pragma once

#include <cmath>

namespace rb {

// Counts kept by the iterative routines when asked to: line searches made and
// criterion evaluations (probes) over all of them. Tests use it to check the
// fixed shape of the searches; the programs pass no trace.
struct SearchTrace {
  long searches = 0;
  long probes = 0;
};

namespace regression_search {
constexpr double kLow = double(0.381966f);
constexpr double kHigh = double(0.618034f);
constexpr double kTol = double(0.001f);
constexpr double kMinGain = double(-0.01f);
constexpr double kBracket = double(10.0f);
constexpr double kHalf = double(0.5f);
constexpr int kMaxIter = 1000;
}  // namespace regression_search

namespace direction_search {
constexpr double kLow = double(0.381966f);
constexpr double kHigh = double(0.618034f);
constexpr float kMinGain = 0.01f;
constexpr int kMaxIter = 1000;
// A search over a finite bracket ends after 16 passes. One that is still
// running long after that has a bracket whose width cannot fall below its
// tolerance (denormal or vanishing step lengths) and would never end.
constexpr int kMaxPasses = 100;
}  // namespace direction_search

// Golden-section search for the step of the regression descent on [0, 10]:
// every search makes 21 passes and 22 evaluations, whatever the data.
struct RegressionSearch {
  double a = 0.0, b = regression_search::kBracket;
  double width = 0.0;
  float x1 = 0.0f, x2 = 0.0f, F1 = 0.0f, F2 = 0.0f;
  bool need1 = true, need2 = true;
  double t = 0.0, Fnew = 0.0;  // the result

  void Pass() { width = b - a; }
  double Point1() const { return a + regression_search::kLow * width; }
  double Point2() const { return a + regression_search::kHigh * width; }
  void Probed1(double x, float F) { F1 = F, x1 = float(x); }
  void Probed2(double x, float F) { F2 = F, x2 = float(x); }
  // The width test after the pass's new point, then the bracket moves.
  bool EndPass() {
    using namespace regression_search;
    if (width < kTol) {
      t = (a + b) * kHalf;
      Fnew = (double(F1) + double(F2)) * kHalf;
      return true;
    }
    if (F1 < F2) {
      b = double(x2);
      x2 = x1;
      F2 = F1;
      need1 = true;
      need2 = false;
    } else {  // equal, or a NaN on either side: the lower end moves
      a = double(x1);
      x1 = x2;
      F1 = F2;
      need1 = false;
      need2 = true;
    }
    return false;
  }
};

enum class Descent { kStop, kLast, kGoOn };

// What the descent does after its iter-th line search: a step whenever the
// search promises any decrease, another iteration only while the promised
// relative decrease exceeds 1 %, at most 1001 of them.
inline Descent DescentStep(int iter, double F, double Fnew) {
  using namespace regression_search;
  const double rel = (Fnew - F) / F;
  if (rel >= 0.0 || std::isnan(rel)) return Descent::kStop;
  if (iter > kMaxIter || !(rel < kMinGain)) return Descent::kLast;
  return Descent::kGoOn;
}

// The climb of the robust principal direction: in every iteration the
// tangent part of the gradient at Dir, a golden-section search for the
// maximum of the criterion over the normalised points Dir + x Tang (probes
// built in Y), and the step to the midpoint of the final bracket.
class DirectionClimb {
 public:
  enum class Need { kGradient, kProbe, kDone };
  Need need = Need::kDone;

  void Start(int M, float* dir, float* grad, float* tang, float* Y, SearchTrace* trace) {
    M_ = M, dir_ = dir, grad_ = grad, tang_ = tang, Y_ = Y, trace_ = trace;
    it_ = 0;
    need = Need::kGradient;
  }

  // F0 at Dir, with the gradient in grad.
  void Gradient(float F0) {
    F0_ = F0;
    // c. Tangent part.
    double dg = 0.0;
    for (int i = 0; i < M_; ++i) dg += double(dir_[i]) * double(grad_[i]);
    for (int i = 0; i < M_; ++i) tang_[i] = float(double(grad_[i]) - dg * double(dir_[i]));
    // d. Bracket of step lengths 0 to 1 beside Dir.
    double tt = 0.0;
    for (int i = 0; i < M_; ++i) tt += double(tang_[i]) * double(tang_[i]);
    const double r = 1.0 / std::sqrt(tt);
    a_ = 0.0f;
    b_ = float(r);
    tol_ = float(r / 1000.0);
    // No usable bracket (Tang zero or without a finite norm): the search could
    // never end, so the current direction is the result.
    if (!std::isfinite(b_) || !(tol_ > 0.0f)) return Finish(true);
    // e. Golden-section search for the maximum.
    if (trace_) ++trace_->searches;
    need1_ = need2_ = true;
    pass_ = 0;
    NextPass();
  }

  // The criterion at the probe in Y.
  void Probed(float f) {
    if (point_ == 1) {
      f1_ = f;
      x1_ = float(xv_);
      if (need2_) return ProbeAt(2, double(a_) + direction_search::kHigh * double(width_));
    } else {
      f2_ = f;
      x2_ = float(xv_);
    }
    if (width_ < tol_) return Step();
    if (f1_ > f2_) {
      b_ = x2_;
      x2_ = x1_;
      f2_ = f1_;
      need1_ = true;
      need2_ = false;
    } else {  // equal, or unordered: the lower end moves
      a_ = x1_;
      x1_ = x2_;
      f1_ = f2_;
      need1_ = false;
      need2_ = true;
    }
    NextPass();
  }

 private:
  void Finish(bool copyDir) {
    if (copyDir)
      for (int i = 0; i < M_; ++i) Y_[i] = dir_[i];
    need = Need::kDone;
  }

  void NextPass() {
    if (++pass_ > direction_search::kMaxPasses) return Finish(true);
    width_ = float(double(b_) - double(a_));
    if (need1_) return ProbeAt(1, double(a_) + direction_search::kLow * double(width_));
    ProbeAt(2, double(a_) + direction_search::kHigh * double(width_));
  }

  // u(x) = (Dir + x Tang) / |Dir + x Tang| in Y, from the unrounded point.
  void ProbeAt(int point, double xv) {
    point_ = point;
    xv_ = xv;
    for (int i = 0; i < M_; ++i) Y_[i] = float(double(dir_[i]) + xv * double(tang_[i]));
    double ss = 0.0;
    for (int i = 0; i < M_; ++i) ss += double(Y_[i]) * double(Y_[i]);
    const double nrm = std::sqrt(ss);
    for (int i = 0; i < M_; ++i) Y_[i] = float(double(Y_[i]) / nrm);
    if (trace_) ++trace_->probes;
    need = Need::kProbe;
  }

  // f-i. Step from the final bracket, renormalised; Y keeps the last probe.
  void Step() {
    ++it_;
    const double Fnew = (double(f1_) + double(f2_)) / 2.0;
    const double lambda = (double(a_) + double(b_)) / 2.0;
    const float rel = float((Fnew - double(F0_)) / double(F0_));
    if (!(rel > 0.0f)) return Finish(false);  // no gain: Dir stays
    for (int i = 0; i < M_; ++i) dir_[i] = float(double(dir_[i]) + lambda * double(tang_[i]));
    double ss = 0.0;
    for (int i = 0; i < M_; ++i) ss += double(dir_[i]) * double(dir_[i]);
    const double nrm = std::sqrt(ss);
    for (int i = 0; i < M_; ++i) dir_[i] = float(double(dir_[i]) / nrm);
    // At most 1001 iterations; go on only while the gain exceeds 1 %.
    if (it_ > direction_search::kMaxIter || !(rel > direction_search::kMinGain))
      return Finish(false);
    need = Need::kGradient;
  }

  int M_ = 0;
  float *dir_ = nullptr, *grad_ = nullptr, *tang_ = nullptr, *Y_ = nullptr;
  SearchTrace* trace_ = nullptr;
  int it_ = 0, pass_ = 0, point_ = 0;
  float F0_ = 0.0f, a_ = 0.0f, b_ = 0.0f, tol_ = 0.0f, width_ = 0.0f;
  float x1_ = 0.0f, x2_ = 0.0f, f1_ = 0.0f, f2_ = 0.0f;
  bool need1_ = true, need2_ = true;
  double xv_ = 0.0;
};

}  // namespace rb
