// SPDX-License-Identifier: MIT
// Runs a program as the terminal's foreground job in a process group of its own, as a
// shell with job control would, and waits for it to end, without ever taking the
// terminal back while it is stopped: the tests stop and continue it "from another shell".
//   foreground_job PROGRAM [ARGUMENT...]
#include <csignal>
#include <cstdio>
#include <sys/wait.h>
#include <unistd.h>

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: foreground_job PROGRAM [ARGUMENT...]\n");
    return 2;
  }
  std::signal(SIGTTOU, SIG_IGN);
  const pid_t child = ::fork();
  if (child < 0) return 1;
  if (child == 0) {
    ::setpgid(0, 0);
    ::tcsetpgrp(STDIN_FILENO, ::getpid());
    std::signal(SIGTTOU, SIG_DFL);
    ::execvp(argv[1], argv + 1);
    std::perror(argv[1]);
    _exit(127);
  }
  ::setpgid(child, child);
  ::tcsetpgrp(STDIN_FILENO, child);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0) {
  }
  ::tcsetpgrp(STDIN_FILENO, ::getpgrp());
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
