// The matrix product with its dimension guard, in its plain form.
#include "matmul_plain.h"

#include "console.h"
#include "matrix.h"
#include "runtime.h"

namespace cc::plain {

void MATMUL(const float* A, int Na, int Ma, const float* B, int Nb, int Mb, float* AB) {
  if (Ma != Nb) {
    rt::WriteFree("MatMul: Ma must be equal to Nb !");
    rt::WriteFree("Press <Enter> to terminate...");
    rt::WaitEnter();
    rt::StopProgram();
  }
  // The views only read A and B; the casts do not let anything write them.
  const wv::Mat a{const_cast<float*>(A), Na};
  const wv::Mat b{const_cast<float*>(B), Nb};
  const wv::Mat ab{AB, Na};
  for (int i = 1; i <= Na; ++i) {
    for (int j = 1; j <= Mb; ++j) {
      double sum = 0.0;
      for (int l = 1; l <= Ma; ++l) sum += double(a(i, l)) * double(b(l, j));
      ab(i, j) = float(sum);
    }
  }
}

}  // namespace cc::plain
