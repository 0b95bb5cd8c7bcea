#include "process.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace fs = std::filesystem;

namespace support {

namespace {

void Check(bool ok, const char* what) {
  if (!ok) throw std::runtime_error(what);
}

// How the child ended, into r.
void SetEnd(int wstatus, RunResult& r) {
  if (!r.timedOut && WIFEXITED(wstatus)) {
    r.exited = true;
    r.status = WEXITSTATUS(wstatus);
  } else if (WIFSIGNALED(wstatus)) {
    r.signal = WTERMSIG(wstatus);
  }
}

// Waits for the child, killing it at the deadline; `poll` runs between looks.
int WaitWithDeadline(pid_t pid, int timeoutSeconds, RunResult& r, const std::function<void()>& poll) {
  int wstatus = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
  for (;;) {
    if (poll) poll();
    const pid_t done = waitpid(pid, &wstatus, WNOHANG);
    if (done == pid) return wstatus;
    Check(done == 0, "waitpid");
    if (std::chrono::steady_clock::now() >= deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, &wstatus, 0);
      r.timedOut = true;
      return wstatus;
    }
    if (!poll) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

// Reads both streams until both are closed (a pseudo-terminal reports EIO
// once the child's side is gone).
void Drain(int out_fd, int err_fd, std::string& out, std::string& err) {
  pollfd fds[2] = {{out_fd, POLLIN, 0}, {err_fd, POLLIN, 0}};
  std::string* sinks[2] = {&out, &err};
  int open_count = 2;
  while (open_count > 0) {
    if (poll(fds, 2, -1) < 0) continue;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char buf[4096];
      ssize_t n = read(fds[i].fd, buf, sizeof buf);
      if (n > 0) {
        sinks[i]->append(buf, static_cast<std::size_t>(n));
      } else {
        close(fds[i].fd);
        fds[i].fd = -1;
        --open_count;
      }
    }
  }
}

// A pseudo-terminal: the master, and the name of its other side.
int OpenTerminal(std::string& slaveName) {
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  Check(master >= 0 && grantpt(master) == 0 && unlockpt(master) == 0, "posix_openpt");
  slaveName = ptsname(master);
  return master;
}

// The first two fields of /proc/<pid>/syscall: the system call the process
// is blocked in and its first argument; false while it runs.
bool BlockedInRead(pid_t pid, int fd) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/syscall");
  long number = -1;
  std::string first;
  if (!(in >> number >> first)) return false;
  return number == SYS_read && std::stol(first, nullptr, 16) == fd;
}

// The state letter and the count of voluntary context switches from
// /proc/<pid>/status.
struct Sched {
  char state = '?';
  long voluntary = -1;
};

Sched ReadSched(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  Sched s;
  std::string key;
  while (in >> key) {
    if (key == "State:") {
      in >> s.state;
    } else if (key == "voluntary_ctxt_switches:") {
      in >> s.voluntary;
    }
    in.ignore(1 << 16, '\n');
  }
  return s;
}

// Asleep in a read of `fd`. /proc/<pid>/syscall also names the read of a
// process that has just been given its line and waits for a processor, its
// read count already grown; only a process that sleeps before and after the
// look, without a switch in between, is waiting for the next line.
bool WaitingInRead(pid_t pid, int fd) {
  const Sched before = ReadSched(pid);
  if (before.state != 'S') return false;
  const bool inRead = BlockedInRead(pid, fd);
  const Sched after = ReadSched(pid);
  return inRead && after.state == 'S' && after.voluntary == before.voluntary;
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
void DrainTerminal(int master, std::string& shown, int ms) {
  pollfd p{master, POLLIN, 0};
  bool any = false;
  while (poll(&p, 1, any ? 0 : ms) > 0) {
    char buf[4096];
    const ssize_t n = read(master, buf, sizeof buf);
    if (n <= 0) break;  // EIO: the program's side is closed
    shown.append(buf, static_cast<std::size_t>(n));
    any = true;
  }
}

constexpr uid_t kNobody = 65534;

}  // namespace

RunResult RunChild(const std::function<void()>& body, const std::string& input, Output output, Input in) {
  std::fflush(nullptr);
  int out_read = -1;
  int out_write = -1;
  if (output == Output::kPipe) {
    int p[2];
    Check(pipe(p) == 0, "pipe");
    out_read = p[0];
    out_write = p[1];
  } else {
    std::string slave;
    out_read = OpenTerminal(slave);
    out_write = open(slave.c_str(), O_RDWR | O_NOCTTY);
    Check(out_write >= 0, "open pty slave");
    termios t;
    Check(tcgetattr(out_write, &t) == 0, "tcgetattr");
    cfmakeraw(&t);  // bytes pass unchanged, no echo
    Check(tcsetattr(out_write, TCSANOW, &t) == 0, "tcsetattr");
  }
  int err_pipe[2];
  Check(pipe(err_pipe) == 0, "pipe");

  int in_fd = -1;
  if (in == Input::kFile) {
    std::FILE* f = std::tmpfile();
    Check(f != nullptr, "tmpfile");
    std::fwrite(input.data(), 1, input.size(), f);
    std::fflush(f);
    in_fd = dup(fileno(f));
    std::fclose(f);
    lseek(in_fd, 0, SEEK_SET);
  } else {
    Check(output == Output::kTerminal, "terminal input needs terminal output");
    Check(write(out_read, input.data(), input.size()) == static_cast<ssize_t>(input.size()), "write pty");
    in_fd = dup(out_write);
  }

  pid_t pid = fork();
  Check(pid >= 0, "fork");
  if (pid == 0) {
    dup2(in_fd, STDIN_FILENO);
    dup2(out_write, STDOUT_FILENO);
    dup2(err_pipe[1], STDERR_FILENO);
    close(in_fd);
    close(out_write);
    close(out_read);
    close(err_pipe[0]);
    close(err_pipe[1]);
    body();
    std::exit(0);
  }
  close(in_fd);
  close(out_write);
  close(err_pipe[1]);
  RunResult r;
  Drain(out_read, err_pipe[0], r.out, r.err);
  int status = 0;
  waitpid(pid, &status, 0);
  SetEnd(status, r);
  return r;
}

RunResult Run(const std::string& binary, const std::string& dir, const std::string& input,
              const RunOptions& options) {
  // Standard input and the two outputs go through files of a scratch directory
  // of their own, so nothing appears in the program's working directory and no
  // pipe can fill up.
  TempDir io;
  chmod(io.path().c_str(), 0777);  // reachable by an unprivileged child
  const std::string inPath = io.file("stdin");
  const std::string outPath = options.stdoutPath != nullptr ? std::string(options.stdoutPath) : io.file("stdout");
  const std::string errPath = io.file("stderr");
  WriteFile(inPath, input);

  const pid_t pid = fork();
  Check(pid >= 0, "fork");
  if (pid == 0) {
    const int in = open(inPath.c_str(), O_RDONLY);
    const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0 || err < 0) _exit(126);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    close(in);
    close(out);
    close(err);
    if (options.unprivileged && geteuid() == 0) {
      if (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0) _exit(125);
    }
    if (chdir(dir.c_str()) != 0) _exit(124);
    if (options.addressSpaceMiB > 0) {
      const rlimit lim{rlim_t(options.addressSpaceMiB) << 20, rlim_t(options.addressSpaceMiB) << 20};
      if (setrlimit(RLIMIT_AS, &lim) != 0) _exit(123);
    }
    execl(binary.c_str(), binary.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }

  RunResult r;
  SetEnd(WaitWithDeadline(pid, options.timeoutSeconds, r, nullptr), r);
  if (options.stdoutPath == nullptr) r.out = ReadFile(outPath);
  r.err = ReadFile(errPath);
  return r;
}

RunResult RunTyped(const std::string& binary, const std::string& dir,
                   const std::vector<std::string>& answers, int timeoutSeconds) {
  TempDir io;
  const std::string errPath = io.file("stderr");
  std::string slaveName;
  const int master = OpenTerminal(slaveName);
  // A console's settings: whole lines, echo, line feeds shown as CR LF.
  {
    const int slave = open(slaveName.c_str(), O_RDWR | O_NOCTTY);
    termios t;
    Check(slave >= 0 && tcgetattr(slave, &t) == 0, "pty set-up");
    t.c_lflag |= ICANON | ECHO;
    t.c_oflag |= OPOST | ONLCR;
    tcsetattr(slave, TCSANOW, &t);
    close(slave);
  }

  const pid_t pid = fork();
  Check(pid >= 0, "fork");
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
  // The next answer once the program waits in a read that began after the
  // last answer was taken: a read has completed since then. The count is
  // taken first, so that the read found asleep is a later one.
  auto typeWhenWaiting = [&] {
    DrainTerminal(master, r.out, 1);
    if (next < answers.size() && CompletedReads(pid) != readsWhenTyped && WaitingInRead(pid, 0)) {
      DrainTerminal(master, r.out, 0);
      readsWhenTyped = CompletedReads(pid);
      const std::string line = answers[next++] + "\n";
      Check(write(master, line.data(), line.size()) == static_cast<ssize_t>(line.size()), "typing");
    }
  };
  SetEnd(WaitWithDeadline(pid, timeoutSeconds, r, typeWhenWaiting), r);
  DrainTerminal(master, r.out, 0);
  close(master);
  r.err = ReadFile(errPath);
  return r;
}

std::string CaptureStdout(const std::function<void()>& body) {
  std::fflush(stdout);
  std::FILE* tmp = std::tmpfile();
  const int saved = dup(1);
  dup2(fileno(tmp), 1);
  body();
  std::fflush(stdout);
  dup2(saved, 1);
  close(saved);
  std::string text;
  std::rewind(tmp);
  char buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, tmp)) > 0) text.append(buf, n);
  std::fclose(tmp);
  return text;
}

namespace {

std::string MakeTempDir() {
  std::string templ = (fs::temp_directory_path() / "wavagg-test-XXXXXX").string();
  Check(mkdtemp(templ.data()) != nullptr, "mkdtemp");
  return templ;
}

}  // namespace

TempDir::TempDir() : path_(MakeTempDir()) {}

TempDir::~TempDir() {
  std::error_code ec;
  fs::remove_all(path_, ec);
}

void TempDir::Write(const std::string& name, const std::string& content) const { WriteFile(file(name), content); }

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
      fs::copy_file(entry.path(), fs::path(to) / entry.path().filename(), fs::copy_options::overwrite_existing);
  }
}

std::string Lines(const std::vector<std::string>& lines) {
  std::string s;
  for (const auto& l : lines) s += l + "\n";
  return s;
}

}  // namespace support
