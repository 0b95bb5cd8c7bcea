// Fast forms of the robust estimators under the regression score. They give
// the bits of the plain forms (robust_plain.h), without their heapsorts: a
// median needs the middle values of the sorted vector, not the sorted vector,
// and any correct selection finds the same values as long as no NaN takes
// part. Vectors with a NaN go through the plain heapsort, whose placement
// rules decide there.
//
//   routine       argument  in/out  shape / meaning
//   AMO           N, X      in      N values, kept; result: median absolute deviation
//                 work      work    kept by the caller
//   ROBCORRCOEFF  N, X, Y   in      N values each, kept
//                 R         out     robust correlation, -1..1
//                 work      work    as above
#pragma once

#include <vector>

namespace rb {

// Work vectors kept by the caller from call to call.
struct EstimatorWork {
  std::vector<float> w, uv;  // AMO's copy; U and V
  std::vector<float> sel, buf;  // selection work
  std::vector<unsigned char> bucket;
};

float AMO(int N, const float* X, EstimatorWork& work);
void ROBCORRCOEFF(int N, const float* X, const float* Y, float& R, EstimatorWork& work);

}  // namespace rb
