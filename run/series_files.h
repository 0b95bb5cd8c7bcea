// "list" and the series files, read as the dialogue goes on (the parts of
// the dialogue in dialogue.cpp that touch files).
//
//   routine         argument  in/out  shape / meaning
//   OpenList        lines     out     the lines of "list" (every line counts, blank ones too)
//                   returns           "list", open; missing: the missing-list stop
//   ReadNames       list      in      "list", open
//                   Nser      in      names read
//                   SerName   out     Nser names from the start of "list", each its line's first
//                                     kNameLength characters
//   ProbeFirstFile  name      in      SerName(1) as read, leading blanks included
//                   run       in/out  Nstart in; Leng lowered to the lines the file holds from Nstart on
//   ReadAllSeries   traits    in      width of the per-file count
//                   run       in      Nser, Nstart, Leng, Nfour
//                   SerName   in/out  the names; each loses its leading blanks as it is opened
//                   NRead     out     Nser: the values read from each file
//                   SerCoef   out     Nser by Nfour: series i in row i, up to Leng values
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "dialogue.h"
#include "files.h"

namespace agg {

// A name is the first 256 characters of its line of "list".
constexpr std::size_t kNameLength = 256;

// Opens "list" and counts its lines (every line counts, blank ones too); a
// "list" that cannot be opened is the missing-list stop. The count is 64-bit:
// one beyond the 32-bit range fails the size check of the names.
std::unique_ptr<rt::InputFile> OpenList(std::int64_t& lines);

// Reads the Nser names back from the start of "list".
void ReadNames(rt::InputFile& list, int Nser, std::vector<std::string>& SerName);

// Probe of series file 1 (SerName(1) as read, leading blanks included):
// lowers Leng to the number of lines it holds after the skipped ones.
void ProbeFirstFile(const std::string& name, RunParams& run);

// Reads every series into its row of SerCoef (Nser by Nfour), up to Leng
// values, with its report line; NRead(i) = the values read from file i.
void ReadAllSeries(const ProgramTraits& traits, const RunParams& run, std::vector<std::string>& SerName,
                   std::vector<int>& NRead, float* SerCoef);

}  // namespace agg
