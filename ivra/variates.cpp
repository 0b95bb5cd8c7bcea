#include "variates.h"

#include <utility>

#include "matrix.h"

namespace ivra {

void Variates(const agg::Window& w, int Nser, const float* SerCoef, const float* CanWeights,
              float* SerVec, float* CanVec, float* CanVar) {
  const wv::Mat ser{const_cast<float*>(SerCoef), Nser};          // read only
  const wv::Mat weights{const_cast<float*>(CanWeights), Nser};  // read only
  const wv::Mat var{CanVar, Nser};
  const wv::Vec v{SerVec};
  const wv::Vec out{CanVec};
  for (int k = agg::FirstPosition(w); k <= w.WinEnd; ++k) {
    for (int i = 1; i <= Nser; ++i) {
      // The weights of series i stand in the order of the other series once
      // series 1 and series i have changed places.
      for (int l = 1; l <= Nser; ++l) v(l) = ser(l, k);
      std::swap(v(1), v(i));
      double s = 0.0;
      for (int l = 1; l <= Nser - 1; ++l) s = s + double(weights(i, l)) * double(v(l + 1));
      out(i) = float(s);
    }
    for (int i = 1; i <= Nser; ++i) var(i, k) = out(i);
  }
}

}  // namespace ivra
