// "list" and the series files.
#include "series_files.h"

#include <string_view>

#include "console.h"
#include "edit.h"
#include "freeform.h"
#include "matrix.h"
#include "runtime.h"

namespace agg {

namespace {

// A line of "list" as a name: its first 256 characters, kept without the
// blanks that would fill it to 256 (no use of a name sees them), so that the
// names of a long "list" take no more memory than their text.
std::string NameOf(const std::string& line) {
  std::string name = line.substr(0, kNameLength);
  const std::size_t end = name.find_last_not_of(' ');
  name.resize(end == std::string::npos ? 0 : end + 1);
  return name;
}

// The name moved to the left over its leading blanks.
std::string WithoutLeadingBlanks(const std::string& name) {
  const std::size_t start = name.find_first_not_of(' ');
  return start == std::string::npos ? std::string() : name.substr(start);
}

// The first 15 characters of a name, filled with blanks.
std::string ReportField(const std::string& name) {
  std::string field = name.substr(0, 15);
  field.resize(15, ' ');
  return field;
}

// Passes over `count` lines; false when the file ends before.
bool SkipLines(rt::InputFile& file, int count) {
  std::string line;
  for (int n = 1; n <= count; ++n) {
    if (!file.ReadLine(line)) return false;
  }
  return true;
}

[[noreturn]] void MissingListStop() {
  rt::WriteFree("Input file \"list\" with list of filenames,");
  rt::WriteFree("where time series are located, is absent.");
  rt::WriteFree("Press <Enter> to terminate the program...");
  rt::WaitEnter();
  rt::StopProgram();
}

}  // namespace

std::unique_ptr<rt::InputFile> OpenList(std::int64_t& lines) {
  std::unique_ptr<rt::InputFile> list = rt::InputFile::TryOpen("list");
  if (!list) MissingListStop();
  std::string line;
  lines = 0;
  while (list->ReadLine(line)) ++lines;
  return list;
}

void ReadNames(rt::InputFile& list, int Nser, std::vector<std::string>& SerName) {
  list.Rewind();
  std::string line;
  for (int i = 1; i <= Nser; ++i) {
    if (!list.ReadLine(line)) break;
    SerName[i - 1] = NameOf(line);
  }
}

// Probe of series file 1: lowers Leng to the number of lines it holds after
// the skipped ones.
void ProbeFirstFile(const std::string& name, RunParams& run) {
  rt::InputFile file(name);
  if (run.Nstart > 1 && !SkipLines(file, run.Nstart - 1)) {
    rt::WriteFree("The file #1 is finished when missing first records !");
    rt::StopProgram();
  }
  std::string line;
  int k = 0;
  while (k < run.Leng && file.ReadLine(line)) ++k;
  if (k < run.Leng) {
    rt::WriteFree("Real number of samples to be processed <=" + rt::FreeInt(k));
    run.Leng = k;
  }
}

namespace {

// Reads up to Leng values of series i into its row; returns how many were read.
// A line without a value is passed over; the end of the file or a line that
// does not begin with a number ends the series.
int ReadSeriesValues(rt::InputFile& file, const RunParams& run, int i, float* SerCoef) {
  const wv::Mat S{SerCoef, run.Nser};
  std::string line;
  int k = 0;
  while (k < run.Leng) {
    if (!file.ReadLine(line)) break;
    std::size_t pos = 0;
    std::string_view token;
    if (!rt::NextToken(line, pos, token)) continue;
    float value = 0.0f;
    if (!rt::ParseFloat(token, value)) break;
    ++k;
    S(i, k) = value;
  }
  return k;
}

}  // namespace

void ReadAllSeries(const ProgramTraits& traits, const RunParams& run, std::vector<std::string>& SerName,
                   std::vector<int>& NRead, float* SerCoef) {
  for (int i = 1; i <= run.Nser; ++i) {
    SerName[i - 1] = WithoutLeadingBlanks(SerName[i - 1]);
    rt::InputFile file(SerName[i - 1]);
    if (run.Nstart > 1 && !SkipLines(file, run.Nstart - 1)) {
      rt::WriteFree("The " + rt::FreeInt(i) + "-th serie is finished.");
      rt::StopProgram();
    }
    NRead[i - 1] = ReadSeriesValues(file, run, i, SerCoef);
    rt::WriteRecord(" From the serie " + ReportField(SerName[i - 1]) +
                    rt::EditI(NRead[i - 1], traits.countWidth) + " samples were read.");
  }
}

}  // namespace agg
