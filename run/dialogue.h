// The dialogue that both programs share: banner, "list", prompts 1 and 2, the
// probe of the first series file, the series files, the common length and
// prompts 3 to 8. A program supplies its texts and numbers (ProgramTraits)
// and its arrays (AllocationHooks).
//
//   routine          argument  in/out  shape / meaning
//   RunDialogue      traits    in      the program's banner, count width, progress interval, output name
//                    run       out     every run parameter the dialogue sets (Nser .. Tstep)
//                    SerCoef   out     Nser by Nfour, column-major: samples 1..Leng, zero beyond
//                    hooks     in      the program's arrays at the two allocation points
//   TransformLength  Leng      in      samples after the probe
//                    p, Nfour  out     Nfour = 2^p, the smallest power of two >= Leng (at least 2)
//
// Stops and fatal errors end the process from inside RunDialogue.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace agg {

struct ProgramTraits {
  std::vector<std::string> banner;  // lines before the blank line and the dashes
  int countWidth;                   // width of the per-file sample count
  int progressInterval;             // progress line when WinStart is a multiple of it
  std::string outputName;           // output file in the working directory
};

struct RunParams {
  int Nser = 0;
  int Nstart = 0;
  int Leng = 0;
  int p = 0;      // Nfour = 2^p
  int Nfour = 0;
  int Idiff = 0;
  int Lwin = 0;
  int WAVORD = 0;  // lowered by 100 for symlets
  int Lmin = 0;
  double Tini = 0.0;
  float Tscale = 0.0f;
  float dT = 0.0f;
  double Tstep = 0.0;
  int LastLevel = 0;
  int LastLevelCount = 0;
};

// A program's array and its number of single-precision reals.
struct RealArray {
  std::vector<float>* array;
  std::int64_t count;
};
using RealArrays = std::vector<RealArray>;

// The program's arrays of the two allocation points of the dialogue: right
// after Nser passed its test, and right after "Nfour=" is written. At each
// point the sizes of all arrays are checked (fatal 179) before any of them,
// or the names of the series, takes memory.
struct AllocationHooks {
  std::function<RealArrays(const RunParams&)> afterNser;
  std::function<RealArrays(const RunParams&)> afterNfour;
};

void RunDialogue(const ProgramTraits& traits, RunParams& run, std::vector<float>& SerCoef,
                 const AllocationHooks& hooks);

// False, with p and Nfour untouched, when Leng is above 2^30 and Nfour would
// leave the 32-bit range.
bool TransformLength(int Leng, int& p, int& Nfour);

}  // namespace agg
