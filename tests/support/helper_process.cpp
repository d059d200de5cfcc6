/*
 * Starts helper programs with posix_spawn, either running one to its end and collecting its
 * output, or starting one in the background. Both paths describe the child's standard files as
 * posix_spawn file actions and pass them to spawn, which also clears the child's signal mask and
 * handlers. run_helper reads the pipe until end of file or the deadline. It then polls waitpid
 * until the child ends, or kills it with SIGKILL once the deadline passes. start_helper leaves the
 * child running, and reap_helper collects its status later.
 */
#include "helper_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QFile>

#include <chrono>
#include <thread>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// posix_spawn with the helper's standard files set by `files`; the child starts with no signal
// blocked and default handlers, whatever the spawning thread had.
pid_t spawn(const QString& program, const QStringList& args, posix_spawn_file_actions_t* files) {
  const QByteArray path = QFile::encodeName(program);
  // The program path doubles as argv[0]; these byte arrays must stay alive until posix_spawnp
  // returns, because argv holds pointers into their buffers.
  std::vector<QByteArray> texts{path};
  for (const QString& a : args) texts.push_back(a.toLocal8Bit());
  std::vector<char*> argv;
  // Iterating by reference makes each pointer refer to the buffer kept in texts rather than to a
  // temporary copy.
  for (QByteArray& t : texts) argv.push_back(t.data());
  argv.push_back(nullptr);

  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &all);
  // The mask and default handlers set above take effect only when these flags are set.
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  pid_t pid = 0;
  // posix_spawnp searches PATH when the name has no slash and returns an error number, not -1; any
  // failure is reported to callers as pid 0.
  const int failed = posix_spawnp(&pid, path.constData(), files, &attributes, argv.data(), environ);
  posix_spawnattr_destroy(&attributes);
  return failed ? 0 : pid;
}

// A child ended by a signal yields -1, the same value HelperRun uses for a child that never
// started.
int exit_code_of(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : -1; }

}  // namespace

HelperRun run_helper(const QString& program, const QStringList& args, HelperOutput output, int timeout_ms) {
  HelperRun run;
  int pipe_fds[2] = {-1, -1};
  // A pipe exists only when output is kept; if it cannot be made, the run reports exit_code -1
  // without starting anything.
  if (output != HelperOutput::Discard && ::pipe2(pipe_fds, O_CLOEXEC) != 0) return run;
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  posix_spawn_file_actions_addopen(&files, 0, "/dev/null", O_RDONLY, 0);
  if (output == HelperOutput::Discard) {
    posix_spawn_file_actions_addopen(&files, 1, "/dev/null", O_WRONLY, 0);
  } else {
    posix_spawn_file_actions_adddup2(&files, pipe_fds[1], 1);
  }
  // Merged points descriptor 2 at the same pipe write end, so stdout and stderr arrive in the
  // order the child wrote them.
  if (output == HelperOutput::Merged) posix_spawn_file_actions_adddup2(&files, pipe_fds[1], 2);
  else posix_spawn_file_actions_addopen(&files, 2, "/dev/null", O_WRONLY, 0);
  const pid_t pid = spawn(program, args, &files);
  posix_spawn_file_actions_destroy(&files);
  // The parent's copy of the write end must be closed; otherwise read never sees end of file and
  // the loop below waits until the deadline.
  if (pipe_fds[1] >= 0) ::close(pipe_fds[1]);

  const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
  // Remaining time, clamped at 0: once the deadline has passed, poll returns at once and the wait
  // loop kills the child.
  const auto left_ms = [&] {
    return static_cast<int>(std::max<long long>(
        0, std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count()));
  };
  if (pid > 0 && pipe_fds[0] >= 0) {
    // Read to the end of its output: a helper that fills the pipe would otherwise never end.
    char buffer[4096];
    for (;;) {
      pollfd p{pipe_fds[0], POLLIN, 0};
      // A timeout or poll error stops reading; whatever arrived so far is kept in output.
      if (::poll(&p, 1, left_ms()) <= 0) break;
      const ssize_t n = ::read(pipe_fds[0], buffer, sizeof buffer);
      if (n <= 0) break;
      run.output.append(buffer, n);
    }
  }
  if (pipe_fds[0] >= 0) ::close(pipe_fds[0]);
  if (pid <= 0) return run;
  int status = 0;
  for (;;) {
    // waitpid has no timeout, so the loop polls with WNOHANG every 10 ms against the same deadline
    // used for reading.
    const pid_t done = ::waitpid(pid, &status, WNOHANG);
    if (done == pid) {
      run.exit_code = exit_code_of(status);
      return run;
    }
    if (done < 0) return run;
    // On timeout the child is killed and then reaped with a blocking wait; exit_code stays -1.
    if (left_ms() == 0) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      return run;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

qint64 start_helper(const QString& program, const QStringList& args, const QString& log_file) {
  const QByteArray log = log_file.isEmpty() ? QByteArray("/dev/null") : QFile::encodeName(log_file);
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  posix_spawn_file_actions_addopen(&files, 0, "/dev/null", O_RDONLY, 0);
  // O_APPEND keeps earlier output when the same log is reused; a new file is created with mode
  // 0600.
  posix_spawn_file_actions_addopen(&files, 1, log.constData(), O_WRONLY | O_CREAT | O_APPEND, 0600);
  // This dup2 runs after the open above, so stderr shares the log's open file with stdout.
  posix_spawn_file_actions_adddup2(&files, 1, 2);
  const pid_t pid = spawn(program, args, &files);
  posix_spawn_file_actions_destroy(&files);
  return pid;
}

void reap_helper(qint64 pid) {
  // With WNOHANG a child that is still running is left as it is, and its status is discarded.
  if (pid > 0) ::waitpid(static_cast<pid_t>(pid), nullptr, WNOHANG);
}
