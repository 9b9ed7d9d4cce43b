// SPDX-License-Identifier: MIT
#pragma once
// What the tests of the whole program in a terminal share: running programs with their
// output captured and a deadline, reading files, and waiting for a condition.

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace kalvorinth {

constexpr auto test_deadline = std::chrono::seconds(30);

struct Ran {
  int status = -1;
  std::string out;
};

// Runs a program with its output captured; no shell in between. The pipe is closed on
// exec, so a server the program leaves behind (tmux's) does not hold it open; a program
// that takes longer than 20 seconds is killed.
Ran run(const std::vector<std::string>& args);
std::string read_file(const std::filesystem::path& path);
// The lines of a text, trailing blanks removed.
std::vector<std::string> lines_of(const std::string& text);
// True when `block` appears in `lines` as consecutive lines.
bool contains_block(const std::vector<std::string>& lines, const std::vector<std::string>& block);
// Polls a condition until it holds or the deadline passes; never a fixed long sleep.
bool wait_for(const std::function<bool()>& condition);
// Starts a program in the background with variables added to the environment (NAME=VALUE)
// and, where fd3 is not -1, that descriptor as its descriptor 3; its output is discarded.
// Returns its process id, or -1.
int start_process(const std::vector<std::string>& args, const std::vector<std::string>& environment, int fd3 = -1);
// Ends a process started so, and waits for it.
void stop_process(int pid);
// The process of this program among the descendants of a process; 0 when none.
int descendant_named(int pid, const std::string& name);

}  // namespace kalvorinth
