#include "e2e_util.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace fs = std::filesystem;

namespace e2e {

namespace {

std::string MakeTempDir() {
  std::string templ = (fs::temp_directory_path() / "wavagg-e2e-XXXXXX").string();
  if (mkdtemp(templ.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  return templ;
}

}  // namespace

TempDir::TempDir() : path_(MakeTempDir()) {}

TempDir::~TempDir() {
  std::error_code ec;
  fs::remove_all(path_, ec);
}

void TempDir::Write(const std::string& name, const std::string& content) const {
  WriteFile(file(name), content);
}

std::string TempDir::Read(const std::string& name) const { return ReadFile(file(name)); }

bool TempDir::Exists(const std::string& name) const { return fs::exists(file(name)); }

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void WriteFile(const std::string& path, const std::string& content) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) throw std::runtime_error("cannot write " + path);
  out << content;
  if (!out.flush()) throw std::runtime_error("cannot write " + path);
}

void CopyFiles(const std::string& from, const std::string& to) {
  for (const auto& entry : fs::directory_iterator(from)) {
    if (entry.is_regular_file())
      fs::copy_file(entry.path(), fs::path(to) / entry.path().filename(),
                    fs::copy_options::overwrite_existing);
  }
}

RunResult Run(const std::string& binary, const std::string& dir, const std::string& input,
              int timeoutSeconds, long addressSpaceMiB) {
  // Standard input and the two outputs go through files of a scratch directory
  // of their own, so nothing appears in the program's working directory and no
  // pipe can fill up.
  TempDir io;
  const std::string inPath = io.file("stdin");
  const std::string outPath = io.file("stdout");
  const std::string errPath = io.file("stderr");
  WriteFile(inPath, input);

  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    const int in = open(inPath.c_str(), O_RDONLY);
    const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0 || err < 0 || chdir(dir.c_str()) != 0) _exit(126);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    close(in);
    close(out);
    close(err);
    if (addressSpaceMiB > 0) {
      const rlimit lim{rlim_t(addressSpaceMiB) << 20, rlim_t(addressSpaceMiB) << 20};
      if (setrlimit(RLIMIT_AS, &lim) != 0) _exit(125);
    }
    execl(binary.c_str(), binary.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }

  RunResult r;
  int wstatus = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
  for (;;) {
    const pid_t done = waitpid(pid, &wstatus, WNOHANG);
    if (done == pid) break;
    if (done < 0) throw std::runtime_error("waitpid failed");
    if (std::chrono::steady_clock::now() >= deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, &wstatus, 0);
      r.timedOut = true;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  if (!r.timedOut && WIFEXITED(wstatus)) {
    r.exited = true;
    r.status = WEXITSTATUS(wstatus);
  } else if (WIFSIGNALED(wstatus)) {
    r.signal = WTERMSIG(wstatus);
  }
  r.out = ReadFile(outPath);
  r.err = ReadFile(errPath);
  return r;
}

namespace {

// The first two fields of /proc/<pid>/syscall: the system call the process
// is blocked in and its first argument; false while it runs.
bool BlockedInRead(pid_t pid, int fd) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/syscall");
  long number = -1;
  std::string first;
  if (!(in >> number >> first)) return false;
  return number == SYS_read && std::stol(first, nullptr, 16) == fd;
}

// Read system calls the process has completed.
long CompletedReads(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/io");
  std::string key;
  long value = 0;
  while (in >> key >> value) {
    if (key == "syscr:") return value;
  }
  return -1;
}

// Appends what the terminal has to show, waiting up to `ms` for the first byte.
bool DrainTerminal(int master, std::string& shown, int ms) {
  pollfd p{master, POLLIN, 0};
  bool any = false;
  while (poll(&p, 1, any ? 0 : ms) > 0) {
    char buf[4096];
    const ssize_t n = read(master, buf, sizeof buf);
    if (n <= 0) break;  // EIO: the program's side is closed
    shown.append(buf, static_cast<std::size_t>(n));
    any = true;
  }
  return any;
}

}  // namespace

RunResult RunTyped(const std::string& binary, const std::string& dir,
                   const std::vector<std::string>& answers, int timeoutSeconds) {
  TempDir io;
  const std::string errPath = io.file("stderr");
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0)
    throw std::runtime_error("posix_openpt failed");
  const std::string slaveName = ptsname(master);
  // A console's settings: whole lines, echo, line feeds shown as CR LF.
  {
    const int slave = open(slaveName.c_str(), O_RDWR | O_NOCTTY);
    termios t;
    if (slave < 0 || tcgetattr(slave, &t) != 0) throw std::runtime_error("pty set-up failed");
    t.c_lflag |= ICANON | ECHO;
    t.c_oflag |= OPOST | ONLCR;
    tcsetattr(slave, TCSANOW, &t);
    close(slave);
  }

  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    setsid();
    const int slave = open(slaveName.c_str(), O_RDWR);  // the controlling terminal
    const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (slave < 0 || err < 0 || chdir(dir.c_str()) != 0) _exit(126);
    dup2(slave, 0);
    dup2(slave, 1);
    dup2(err, 2);
    close(slave);
    close(err);
    close(master);
    execl(binary.c_str(), binary.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }

  RunResult r;
  std::size_t next = 0;
  long readsWhenTyped = -1;
  int wstatus = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
  for (;;) {
    DrainTerminal(master, r.out, 1);
    const pid_t done = waitpid(pid, &wstatus, WNOHANG);
    if (done == pid) break;
    if (std::chrono::steady_clock::now() >= deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, &wstatus, 0);
      r.timedOut = true;
      break;
    }
    // The next answer once the program waits in a read that began after the
    // last answer was taken: a read completed since then.
    if (next < answers.size() && BlockedInRead(pid, 0) && CompletedReads(pid) != readsWhenTyped) {
      DrainTerminal(master, r.out, 0);
      readsWhenTyped = CompletedReads(pid);
      const std::string line = answers[next++] + "\n";
      if (write(master, line.data(), line.size()) != static_cast<ssize_t>(line.size()))
        throw std::runtime_error("typing failed");
    }
  }
  DrainTerminal(master, r.out, 0);
  close(master);
  if (!r.timedOut && WIFEXITED(wstatus)) {
    r.exited = true;
    r.status = WEXITSTATUS(wstatus);
  } else if (WIFSIGNALED(wstatus)) {
    r.signal = WTERMSIG(wstatus);
  }
  r.err = ReadFile(errPath);
  return r;
}

std::string Lines(const std::vector<std::string>& lines) {
  std::string s;
  for (const auto& l : lines) s += l + "\n";
  return s;
}

}  // namespace e2e
