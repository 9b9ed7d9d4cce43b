// SPDX-License-Identifier: MIT
#pragma once
// Programs that the window tests start: Xvfb, xdotool and the game itself.

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <thread>
#include <vector>

namespace kalvorinth::testing_support {

inline bool have_program(const std::string& name) {
  return std::system(("command -v " + name + " >/dev/null 2>&1").c_str()) == 0;
}

class Child {
 public:
  Child() = default;
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  Child(Child&& other) noexcept : pid_(other.pid_) { other.pid_ = -1; }
  Child& operator=(Child&& other) noexcept {
    std::swap(pid_, other.pid_);
    return *this;
  }
  ~Child() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }

  // Starts argv with extra environment entries NAME=VALUE; keep_fd stays open in the child.
  static Child start(const std::vector<std::string>& argv, const std::vector<std::string>& env = {},
                     int keep_fd = -1, const std::string& stderr_file = "/dev/null") {
    // Everything the child needs is made before the fork: only async-signal-safe calls after it.
    // The extra entries replace inherited ones of the same name.
    std::vector<std::string> environment(env.begin(), env.end());
    for (char** e = environ; *e; ++e) {
      const std::string entry(*e);
      bool replaced = false;
      for (const std::string& x : env) replaced |= entry.compare(0, x.find('=') + 1, x, 0, x.find('=') + 1) == 0;
      if (!replaced) environment.push_back(entry);
    }
    std::vector<char*> envp;
    for (std::string& e : environment) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    const int null_in = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    const int err = ::open(stderr_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    Child child;
    child.pid_ = ::fork();
    if (child.pid_ == 0) {
      ::dup2(null_in, 0);
      ::dup2(err, 2);
      if (keep_fd != 1) ::dup2(err, 1);
      for (int fd = 3; fd < 1024; ++fd)
        if (fd != keep_fd) ::close(fd);
      ::execvpe(args[0], args.data(), envp.data());
      ::_exit(127);
    }
    ::close(null_in);
    ::close(err);
    return child;
  }

  // Waits up to timeout for the child to end; its exit status, or nothing if it runs on
  // (or ended by a signal: -signal).
  std::optional<int> wait_for(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
      int status = 0;
      const pid_t got = ::waitpid(pid_, &status, WNOHANG);
      if (got == pid_) {
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
      }
      if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }

  void signal(int sig) const {
    if (pid_ > 0) ::kill(pid_, sig);
  }
  pid_t pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
};

// An X server of the test's own, on a display number it picks itself.
class VirtualDisplay {
 public:
  bool start() {
    if (!have_program("Xvfb")) return false;
    int fds[2];
    if (::pipe(fds) != 0) return false;
    server_ = Child::start({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", "1280x1024x24",
                            "-nolisten", "tcp", "-noreset"},
                           {}, fds[1]);
    ::close(fds[1]);
    std::string number;
    char c = 0;
    while (::read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    ::close(fds[0]);
    if (number.empty()) return false;
    name_ = ":" + number;
    return true;
  }
  const std::string& name() const { return name_; }

 private:
  Child server_;
  std::string name_;
};

}  // namespace kalvorinth::testing_support
