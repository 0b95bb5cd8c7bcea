// Runs of code and programs in child processes, with standard input given and
// standard output, standard error and the way the process ended captured,
// and the scratch folders they work in.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace support {

struct RunResult {
  bool exited = false;    // ended by exit (not by a signal or the time-out)
  int status = -1;        // exit status when `exited`
  int signal = 0;         // terminating signal otherwise
  bool timedOut = false;  // killed after the time-out
  std::string out;        // standard output, byte for byte
  std::string err;        // standard error
};

// ---- A piece of code in a child ----

enum class Output {
  kPipe,      // standard output is a pipe (redirected output)
  kTerminal,  // standard output is a pseudo-terminal in raw mode (no echo)
};

enum class Input {
  kFile,      // standard input is a file holding the given text
  kTerminal,  // standard input is the same pseudo-terminal (needs Output::kTerminal)
};

// Runs `body` in a child; the child ends by exit(0) when `body` returns.
RunResult RunChild(const std::function<void()>& body, const std::string& input = "",
                   Output output = Output::kPipe, Input in = Input::kFile);

// ---- A program binary ----

struct RunOptions {
  int timeoutSeconds = 120;     // a child still running then is killed
  long addressSpaceMiB = 0;     // above 0: the child's address-space limit
  bool unprivileged = false;    // as root: run as "nobody", so that file modes bind
  const char* stdoutPath = nullptr;  // standard output to this file or device instead
};

// Runs `binary` with no arguments in the working directory `dir`, standard
// input fed from `input`.
RunResult Run(const std::string& binary, const std::string& dir, const std::string& input,
              const RunOptions& options = {});

// Runs `binary` in `dir` with standard input and standard output on one
// pseudo-terminal set up as a console, as a person at it: each of `answers`
// is typed, with its Enter, only once the program waits in a read of its
// standard input. `out` receives the raw bytes the terminal shows (the
// program's output and the echo of the typing, every line feed as carriage
// return + line feed).
RunResult RunTyped(const std::string& binary, const std::string& dir,
                   const std::vector<std::string>& answers, int timeoutSeconds = 120);

// What `body` writes on standard output, run in this process.
std::string CaptureStdout(const std::function<void()>& body);

// ---- Files ----

// A fresh directory under the system's temporary directory, removed with
// everything in it when the object goes.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }
  // Writes `content` to `name` inside the directory (created or replaced).
  void Write(const std::string& name, const std::string& content) const;
  std::string Read(const std::string& name) const;
  bool Exists(const std::string& name) const;

 private:
  std::string path_;
};

std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& content);
// Copies the regular files of `from` (not its sub-directories) into `to`.
void CopyFiles(const std::string& from, const std::string& to);
// A text of one line per element.
std::string Lines(const std::vector<std::string>& lines);

}  // namespace support
