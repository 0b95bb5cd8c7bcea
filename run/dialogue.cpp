// The dialogue of a run: banner, prompts with their checks and re-asking,
// the allocation points, and the stops that need no file.
#include "dialogue.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "console.h"
#include "matrix.h"
#include "pwt.h"
#include "runtime.h"
#include "series_files.h"

namespace agg {

namespace {

// Both the asked length and the real length found after reading the series must reach this
// minimum.
constexpr int kMinLeng = 64;
constexpr int kMaxLeng = 1 << 30;  // Nfour = 2^31 would leave the 32-bit range

void WriteLines(const std::vector<std::string>& lines) {
  for (const auto& line : lines) rt::WriteFree(line);
}

// A prompt: its lines, then one answer; a read error or a refused answer
// writes all of its lines again and reads a new answer.
template <class Accept>
int AskInt(const std::vector<std::string>& lines, Accept accept) {
  // A failed read skips the accept test, so accept only ever sees a value that was really read;
  // the loop has no retry limit.
  for (;;) {
    WriteLines(lines);
    int value = 0;
    if (rt::ReadInt(value) && accept(value)) return value;
  }
}

// Any number that reads is taken, with no range test.
double AskDouble(const std::vector<std::string>& lines) {
  for (;;) {
    WriteLines(lines);
    double value = 0.0;
    if (rt::ReadDouble(value)) return value;
  }
}

// Each size is checked here before Allocate runs, so a fatal size stop happens before any of the
// arrays takes memory.
void CheckSizes(const RealArrays& arrays) {
  for (const RealArray& a : arrays) rt::CheckArraySize(a.count, static_cast<std::int64_t>(sizeof(float)));
}

void Allocate(const RealArrays& arrays) {
  for (const RealArray& a : arrays) *a.array = rt::AllocReals(a.count);
}

[[noreturn]] void TooFewSeriesStop() {
  rt::WriteFree("Number of series must be => 3 !");
  rt::WriteFree("Press <Enter> to terminate...");
  rt::WaitEnter();
  rt::StopProgram();
}

// Accepts even orders 2 to 20 and 108 to 120: 22 falls in the refused band 21 to 107, and 109 is
// refused as odd.
bool WaveletOrderAccepted(int order) {
  return order >= 2 && order <= 120 && !(order >= 21 && order <= 107) && order % 2 == 0;
}

// Prompts 3 to 8 and the closing blank line.
void AskComputation(RunParams& run) {
  run.Idiff = AskInt({"Do you want to come to incremental (diff.) series (0/1) ?"},
                     [](int v) { return v == 0 || v == 1; });

  // A window below one sample has no range to divide by: refused.
  run.Lwin = AskInt({"Length of adaptation window (number of samples) = ?"},
                    [](int v) { return v >= 1; });
  // run.Leng is the real common length at this point, because RunDialogue calls AskComputation
  // last; a window of 500 on 300 samples becomes 300.
  if (run.Lwin > run.Leng) run.Lwin = run.Leng;

  run.WAVORD = AskInt({"Wavelet order= ? (2,4,6,8,10,12,14,16,18,20) - for usual Daubechies wavelets,",
                       "               (108,110,112,114,116,118,120) - for symlets of order = m-100",
                       "(Sym_02 is Haar, Sym_04 and Sym_06 are Daub_04 and Daub_06)."},
                      WaveletOrderAccepted);
  if (run.WAVORD != 2) wv::PWTSET(run.WAVORD);

  // The bound uses run.WAVORD as this function leaves it, so an answer of 110 gives a bound of
  // 111.
  const int LminBound = run.WAVORD + 1;
  run.Lmin = AskInt({"What is the value of Lmin - minimal number",
                     "of wavelet coefficients on the last MRA-level,",
                     "which is sufficient for estimating covariational matrices ?",
                     "(" + rt::FreeInt(LminBound) + "  <= *    )"},
                    [LminBound](int v) { return v >= LminBound; });

  run.Tini = AskDouble({"What is the initial value for time marks in the output files Tini = ?"});

  // Tscale and dT are stored only once the pair passes every test, so a refused pair leaves run
  // unchanged; dT of zero is refused before the division, and Tscale 1 with dT -0.5 gives Tstep
  // -2, which is asked again.
  for (;;) {
    rt::WriteFree("Introduce the step for time marks in the output files: Tstep = Tscale/dT.");
    rt::WriteFree("What are the values of Tscale and dT ?");
    float Tscale = 0.0f;
    float dT = 0.0f;
    if (!rt::ReadRealPair(Tscale, dT)) continue;
    if (dT == 0.0f) continue;
    const double Tstep = double(Tscale) / double(dT);
    if (Tstep <= 0.0) continue;
    run.Tscale = Tscale;
    run.dT = dT;
    run.Tstep = Tstep;
    break;
  }

  rt::WriteFree(" ");
}

}  // namespace

// The bound test comes first, so doubling cannot overflow: Leng 2^30 stops at length 2^30. Leng 64
// gives p 6 and Nfour 64, Leng 65 gives p 7 and Nfour 128, and Leng 1 or 2 gives p 1 and Nfour 2.
bool TransformLength(int Leng, int& p, int& Nfour) {
  if (Leng > kMaxLeng) return false;
  int levels = 1;
  int length = 2;
  while (length < Leng) {
    ++levels;
    length *= 2;
  }
  p = levels;
  Nfour = length;
  return true;
}

void RunDialogue(const ProgramTraits& traits, RunParams& run, std::vector<float>& SerCoef,
                 const AllocationHooks& hooks) {
  WriteLines(traits.banner);
  rt::WriteFree(" ");
  rt::WriteFree("---------------------------------------------------");

  std::int64_t lines = 0;
  std::unique_ptr<rt::InputFile> list = OpenList(lines);
  rt::WriteFree("Number of series to process =" + rt::FreeInt(lines));
  if (lines < 3) TooFewSeriesStop();

  // Stage 1 (names, NRead) and the program's own arrays: every size is
  // checked before any of them is allocated.
  rt::CheckArraySize(lines, static_cast<std::int64_t>(kNameLength));
  rt::CheckArraySize(lines, static_cast<std::int64_t>(sizeof(int)));
  run.Nser = static_cast<int>(lines);
  // run.Nser is set first so that the hook can size its arrays from it; an empty hook adds no
  // arrays.
  const RealArrays arrays = hooks.afterNser ? hooks.afterNser(run) : RealArrays{};
  CheckSizes(arrays);
  std::vector<std::string> SerName(static_cast<std::size_t>(run.Nser));
  std::vector<int> NRead = rt::AllocInts(run.Nser);
  Allocate(arrays);
  ReadNames(*list, run.Nser, SerName);
  list.reset();

  run.Nstart = AskInt({"What is the number of sample to start from = ?"},
                      [](int v) { return v > 0; });
  run.Leng = AskInt({"What is the desirable number of samples to be processed ?", "64 <= Leng"},
                    [](int v) { return v >= kMinLeng; });

  // TransformLength takes run.Leng as the probe of the first file leaves it.
  ProbeFirstFile(SerName[0], run);
  if (!TransformLength(run.Leng, run.p, run.Nfour))
    rt::StopProgram("The real time window is too long !");
  rt::WriteFree("Nfour=" + rt::FreeInt(run.Nfour));
  const std::int64_t coefficients = static_cast<std::int64_t>(run.Nser) * run.Nfour;
  // The hook sees run.Nfour; its sizes and the size of SerCoef are all checked before either is
  // allocated.
  const RealArrays stage4 = hooks.afterNfour ? hooks.afterNfour(run) : RealArrays{};
  rt::CheckArraySize(coefficients, static_cast<std::int64_t>(sizeof(float)));
  CheckSizes(stage4);
  SerCoef = rt::AllocReals(coefficients);
  Allocate(stage4);

  ReadAllSeries(traits, run, SerName, NRead, SerCoef.data());

  // The real length is the shortest count read over all series, which can fall below the asked
  // Leng.
  int Leng = NRead[0];
  for (int i = 2; i <= run.Nser; ++i) {
    if (NRead[i - 1] < Leng) Leng = NRead[i - 1];
  }
  run.Leng = Leng;
  rt::WriteFree("Real number of samples to be processed =" + rt::FreeInt(run.Leng));
  // The minimum is tested again because the shortest series may end before 64 samples.
  if (run.Leng < kMinLeng) rt::StopProgram("The real time window is too short !");

  // Every row is zeroed from column Leng+1 to Nfour: for Leng 100 and Nfour 128, columns 101 to
  // 128 of each series become zero.
  const wv::Mat S{SerCoef.data(), run.Nser};
  for (int i = 1; i <= run.Nser; ++i) {
    for (int k = run.Leng + 1; k <= run.Nfour; ++k) S(i, k) = 0.0f;
  }

  AskComputation(run);
}

}  // namespace agg
