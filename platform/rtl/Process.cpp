/*
 * Finds an executable the way a shell searches PATH, then runs it through posix_spawn with its
 * output captured. FindProgram gives the path that RunProcess takes. RunProcess sends the child's
 * standard output and standard error into one pipe. It reads that pipe until end of file before it
 * waits for the child, so a child that fills the pipe is never left blocked.
 */
#include "platform/rtl/Process.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Files.h"

extern char** environ;

std::string FindProgram(const AnsiString& Program) {
  auto runnable = [](const std::string& p) {
    struct stat st{};
    return stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(p.c_str(), X_OK) == 0;
  };
  std::string name = ToSystemPath(Program);
  if (name.empty()) return {};
  // A name containing a slash is checked as given and never searched for on PATH.
  if (name.find('/') != std::string::npos) return runnable(name) ? name : std::string();
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/bin:/bin";
  size_t start = 0;
  // The loop runs while start <= size, so a trailing colon still yields a last, empty entry. Like
  // every empty entry it means the current directory: with "/bin:" the search tries "/bin/x" and
  // then "./x".
  while (start <= dirs.size()) {
    size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    std::string dir = dirs.substr(start, end - start);
    std::string candidate = (dir.empty() ? std::string(".") : dir) + "/" + name;
    if (runnable(candidate)) return candidate;
    start = end + 1;
  }
  return {};
}

int RunProcess(const std::string& Program, const std::vector<std::string>& Args, std::string& Output) {
  int fds[2];
  // Close-on-exec, so programs started meanwhile by other threads do not
  // hold the pipe open; the child's copies on 1 and 2 stay open.
  if (pipe2(fds, O_CLOEXEC) != 0) throw EOSError("Cannot start \"" + Program + "\": " + SysErrorMessage(errno), errno);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The child drops the read end and keeps only its dup'd copies of the write end, so the pipe
  // reaches end of file once the child and its descendants close stdout and stderr.
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
  posix_spawn_file_actions_addclose(&actions, fds[1]);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(Program.c_str()));
  for (const std::string& a : Args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  int rc = posix_spawn(&pid, Program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent must close its own write end, or the read loop below would never see end of file.
  close(fds[1]);
  if (rc != 0) {
    close(fds[0]);
    throw EOSError("Cannot start \"" + Program + "\": " + SysErrorMessage(rc), rc);
  }
  char buf[4096];
  ssize_t n;
  // Interrupted reads are retried; any other read error ends the capture with whatever has arrived
  // so far.
  while ((n = read(fds[0], buf, sizeof buf)) != 0) {
    if (n < 0) {
      if (errno == EINTR) continue;
      break;
    }
    Output.append(buf, static_cast<size_t>(n));
  }
  close(fds[0]);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  // A child ended by signal 9 answers 137.
  return 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}

