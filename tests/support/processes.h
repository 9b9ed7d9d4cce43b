// SPDX-License-Identifier: MIT
#pragma once
// What the tests of whole programs share: starting programs (the game, tmux, xterm, Xvfb,
// xdotool) with their output kept or captured, an X server of a test's own, waiting for a
// condition, and reading the files they leave.

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kalvorinth {

constexpr auto test_deadline = std::chrono::seconds(30);

// Polls a condition every `interval` until it holds or `limit` has passed; never a fixed
// long sleep. True when it holds.
bool eventually(const std::function<bool()>& condition, std::chrono::milliseconds limit = test_deadline,
                std::chrono::milliseconds interval = std::chrono::milliseconds(20));

// A program started in the background, ended (killed) with the object at the latest.
class Child {
 public:
  Child() = default;
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  Child(Child&& other) noexcept;
  Child& operator=(Child&& other) noexcept;
  ~Child();

  // Starts argv with entries NAME=VALUE in its environment in place of inherited ones of
  // the same name. Its standard input is /dev/null; its standard output and error go to
  // the file `output`, or to the descriptor `output_fd`; `keep_fd` stays open in it under
  // its own number. No shell in between.
  static Child start(const std::vector<std::string>& argv, const std::vector<std::string>& env = {},
                     const std::string& output = "/dev/null", int keep_fd = -1);
  static Child start_into(const std::vector<std::string>& argv, const std::vector<std::string>& env, int output_fd,
                          int keep_fd = -1);

  // Waits up to timeout for it to end: its exit status (-N when signal N ended it), or
  // nothing while it runs on.
  std::optional<int> wait_for(std::chrono::milliseconds timeout);
  // Asks it to end (SIGTERM) and waits until it has.
  void stop();
  void signal(int sig) const;
  pid_t pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
};

struct Ran {
  int status = -1;
  std::string out;  // standard output and error together
};

// Runs a program to its end with its output captured; one that takes longer than 20
// seconds is killed. The pipe is the child's alone, so a server the program leaves behind
// (tmux's) does not hold it open.
Ran run(const std::vector<std::string>& args);

bool have_program(const std::string& name);

// An X server of the test's own (Xvfb), on a display number it picks itself.
class VirtualDisplay {
 public:
  VirtualDisplay() = default;
  VirtualDisplay(const VirtualDisplay&) = delete;
  VirtualDisplay& operator=(const VirtualDisplay&) = delete;
  // Asked to end, the server takes its socket and its lock file away.
  ~VirtualDisplay() { server_.stop(); }
  // False where Xvfb is not installed or does not start.
  bool start();
  const std::string& name() const { return name_; }

 private:
  Child server_;
  std::string name_;
};

std::string read_file(const std::filesystem::path& path);
// The lines of a text, trailing blanks removed.
std::vector<std::string> lines_of(const std::string& text);
// True when `block` appears in `lines` as consecutive lines.
bool contains_block(const std::vector<std::string>& lines, const std::vector<std::string>& block);
// The process of this program among the descendants of a process; 0 when none.
int descendant_named(int pid, const std::string& name);

}  // namespace kalvorinth
