// Adaptive normalisation by the range of a sliding window, the forward
// transforms, and the clearing of the level loop's arrays.
#include <string>

#include "console.h"
#include "edit.h"
#include "matrix.h"
#include "normalise.h"
#include "pwt.h"
#include "sliding_range.h"
#include "sliding_range_plain.h"

namespace agg {

namespace {

void SeriesProgress(const std::string& text, int i) { rt::WriteRecord("+" + text + rt::EditI(i, 2)); }

// Loads row i of SerCoef into a: samples 1..Leng, zeros up to Nfour.
void LoadRow(const RunParams& run, const wv::Mat& S, int i, const wv::Vec& a) {
  for (int k = 1; k <= run.Leng; ++k) a(k) = S(i, k);
  for (int k = run.Leng + 1; k <= run.Nfour; ++k) a(k) = 0.0f;
}

void StoreRow(const RunParams& run, const wv::Mat& S, int i, const wv::Vec& a) {
  for (int k = 1; k <= run.Nfour; ++k) S(i, k) = a(k);
}

}  // namespace

void NormaliseAndTransform(const RunParams& run, float* SerCoef, float* AggCoef, float* NormWork,
                           float* Cleared, Forms forms) {
  const wv::Mat S{SerCoef, run.Nser};
  const wv::Vec a{AggCoef};
  const wv::Vec work{NormWork};
  RangeWork range;  // kept from series to series

  for (int i = 1; i <= run.Nser; ++i) {
    SeriesProgress("Transformation for series #", i);
    LoadRow(run, S, i, a);
    if (run.Idiff == 1) {
      // Ascending, so that every difference uses the sample after it unchanged.
      for (int k = 1; k <= run.Leng - 1; ++k) a(k) = float(double(a(k + 1)) - double(a(k)));
      a(run.Leng) = 0.0f;
    }
    for (int k = 1; k <= run.Nfour; ++k) work(k) = a(k);
    if (forms == Forms::kPlain) {
      plain::DivideBySlidingRange(run.Leng, run.Lwin, AggCoef, NormWork);
    } else {
      DivideBySlidingRange(run.Leng, run.Lwin, AggCoef, NormWork, range);
    }
    StoreRow(run, S, i, a);
  }
  rt::WriteFree(" ");

  for (int i = 1; i <= run.Nser; ++i) {
    SeriesProgress("Direct FWT for series #", i);
    LoadRow(run, S, i, a);
    if (run.WAVORD == 2) {
      wv::HAAR(AggCoef, run.Nfour, 1);
    } else {
      wv::WT1(AggCoef, run.Nfour, 1);
    }
    StoreRow(run, S, i, a);
  }

  const wv::Mat C{Cleared, run.Nser};
  for (int k = 1; k <= run.Nfour; ++k) {
    for (int i = 1; i <= run.Nser; ++i) C(i, k) = 0.0f;
  }
  for (int k = 1; k <= run.Nfour; ++k) a(k) = 0.0f;
  if (run.Lwin < run.Leng) rt::WriteFree(" ");
}

}  // namespace agg
