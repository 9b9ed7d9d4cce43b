// SPDX-License-Identifier: MIT
// The whole program in a terminal: tmux runs it, send-keys types, capture-pane reads the
// pane back with its colours, and the picture must equal the headless replay of the same
// keys pixel for pixel. The runs use the fixed clock (KALVORINTH_FIXED_CLOCK) so that the
// regions picked depend only on the keys.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "services/screen/palette.h"
#include "tests/terminal/terminal_model.h"

extern char** environ;

namespace kalvorinth {
namespace {

constexpr int pane_columns = 330;
constexpr int pane_rows = 110;
constexpr Point picture_origin{(pane_columns - 320) / 2, (pane_rows - 100) / 2};
constexpr auto deadline = std::chrono::seconds(30);

struct Ran {
  int status = -1;
  std::string out;
};

// Runs a program with its output captured; no shell in between. The pipe is closed on
// exec, so a server the program leaves behind (tmux's) does not hold it open; a program
// that takes longer than the deadline is killed.
Ran run(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  int out[2];
  if (::pipe2(out, O_CLOEXEC) != 0) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_adddup2(&actions, out[1], 2);
  pid_t pid = 0;
  const int failed = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  Ran result;
  if (failed == 0) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    char buffer[65536];
    for (;;) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
      pollfd in{out[0], POLLIN, 0};
      if (left.count() <= 0 || ::poll(&in, 1, static_cast<int>(left.count())) <= 0) {
        ::kill(pid, SIGKILL);
        break;
      }
      const ssize_t n = ::read(out[0], buffer, sizeof buffer);
      if (n <= 0) break;
      result.out.append(buffer, static_cast<std::size_t>(n));
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  ::close(out[0]);
  return result;
}

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    while (!line.empty() && line.back() == ' ') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

// True when `block` appears in `lines` as consecutive lines.
bool contains_block(const std::vector<std::string>& lines, const std::vector<std::string>& block) {
  for (std::size_t start = 0; start + block.size() <= lines.size(); ++start) {
    if (std::equal(block.begin(), block.end(), lines.begin() + static_cast<std::ptrdiff_t>(start))) return true;
  }
  return false;
}

// Polls a condition until it holds or the deadline passes; never a fixed long sleep.
bool wait_for(const std::function<bool()>& condition) {
  const auto until = std::chrono::steady_clock::now() + deadline;
  while (std::chrono::steady_clock::now() < until) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return condition();
}

class TerminalInTmux : public ::testing::Test {
 protected:
  void SetUp() override {
    if (run({"tmux", "-V"}).status != 0) GTEST_SKIP() << "tmux is not installed";
    ::unsetenv("TMUX");
    char pattern[] = "/tmp/kalvorinth-terminal-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    if (started_) run({"tmux", "-L", socket_, "kill-server"});
    if (!dir_.empty()) std::filesystem::remove_all(dir_);
  }

  // The program in a pane of a fresh tmux server; the shell around it notes the
  // terminal's modes before and after and the exit status, then stays.
  void start() {
    const std::string script = "cd '" + dir_.string() + "' && stty -g > before; " +
                               "env -u NO_COLOR KALVORINTH_FIXED_CLOCK=12:00:00.00 '" KALVORINTH_BINARY "' --terminal; " +
                               "s=$?; stty -g > after; echo \"STATUS=$s\"; exec sleep 300";
    // A server of its own for each run, so one that is still going away is never reused.
    socket_ = "kalvorinth-test-" + std::to_string(::getpid()) + "-" + std::to_string(++runs_);
    started_ = true;
    const Ran r = tmux({"-f", "/dev/null", "-u", "new-session", "-d", "-s", "t", "-x", std::to_string(pane_columns),
                        "-y", std::to_string(pane_rows), "/bin/sh", "-c", script});
    ASSERT_EQ(r.status, 0) << r.out;
  }
  Ran tmux(std::vector<std::string> args) {
    args.insert(args.begin(), {"tmux", "-L", socket_});
    return run(args);
  }
  void keys(const std::vector<std::string>& names) {
    std::vector<std::string> args = {"send-keys", "-t", "t"};
    args.insert(args.end(), names.begin(), names.end());
    ASSERT_EQ(tmux(args).status, 0);
  }
  void type(const std::string& text) { ASSERT_EQ(tmux({"send-keys", "-t", "t", "-l", text}).status, 0); }
  std::string capture(bool colours) {
    std::vector<std::string> args = {"capture-pane", "-p", "-N", "-t", "t"};
    if (colours) args.push_back("-e");
    return tmux(args).out;
  }
  std::string pane_picture() {
    Screen screen;
    screen.set_screen_mode(1);
    screen.set_colors(0, 1);
    const std::array<Rgb, 4> colours = {colour_rgb(screen, 0), colour_rgb(screen, 1), colour_rgb(screen, 2),
                                        colour_rgb(screen, 3)};
    return decode_picture(TerminalModel::from_capture(capture(true), pane_columns, pane_rows), picture_origin,
                          packed_colours(colours));
  }
  // Waits until the pane's picture equals a shot of the headless replay.
  void expect_picture(const std::string& expected, const std::string& what) {
    ASSERT_FALSE(expected.empty()) << what;
    std::string seen;
    const bool equal = wait_for([&] { return (seen = pane_picture()) == expected; });
    std::string first;
    const int differences = count_differences(seen, expected, &first);
    ASSERT_TRUE(equal) << what << ": " << differences << " pixels differ, the first at " << first;
  }
  // Waits for the program to end; returns the lines of the pane.
  std::vector<std::string> wait_for_exit(int status) {
    const std::string wanted = "STATUS=" + std::to_string(status);
    std::vector<std::string> lines;
    const bool ended = wait_for([&] {
      lines = lines_of(capture(false));
      return std::find_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind("STATUS=", 0) == 0; }) !=
             lines.end();
    });
    EXPECT_TRUE(ended) << "the program did not end";
    EXPECT_NE(std::find(lines.begin(), lines.end(), wanted), lines.end()) << "expected " << wanted;
    return lines;
  }
  // The terminal is as the program found it: the same modes, the cursor shown, the
  // normal screen.
  void expect_terminal_restored() {
    EXPECT_EQ(read_file(dir_ / "before"), read_file(dir_ / "after"));
    EXPECT_FALSE(read_file(dir_ / "before").empty());
    EXPECT_EQ(tmux({"display-message", "-p", "-t", "t", "#{cursor_flag} #{alternate_on}"}).out, "1 0\n");
  }
  // Replays the same keys headless; the shots are left in the folder "shots".
  void replay(const std::string& script) {
    const auto path = dir_ / "script.txt";
    std::ofstream(path) << script;
    const Ran r = run({KALVORINTH_BINARY, "--headless", "--script", path.string(), "--shots", (dir_ / "shots").string()});
    ASSERT_EQ(r.status, 0) << r.out;
  }
  std::string shot(const std::string& name) { return read_file(dir_ / "shots" / name); }
  pid_t program_pid() {
    const std::string shell = tmux({"display-message", "-p", "-t", "t", "#{pane_pid}"}).out;
    const int pid = std::atoi(shell.c_str());
    return std::atoi(read_file("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children").c_str());
  }

  std::filesystem::path dir_;
  std::string socket_;
  bool started_ = false;
  int runs_ = 0;
};

TEST_F(TerminalInTmux, ScreensMatchTheHeadlessReplayAndTheNoticeStays) {
  replay("shot menu\nkey 1\ntype TEX\nshot question\nkey ESC\nshot notice\n");
  start();
  expect_picture(shot("menu.pixels"), "the menu");
  keys({"1"});
  type("TEX");
  expect_picture(shot("question.pixels"), "the question with TEX typed");
  keys({"Escape"});
  const std::vector<std::string> pane = wait_for_exit(0);
  std::vector<std::string> notice = lines_of(shot("notice.txt"));
  while (!notice.empty() && notice.back().empty()) notice.pop_back();
  ASSERT_FALSE(notice.empty());
  EXPECT_TRUE(contains_block(pane, notice)) << capture(false);
  expect_terminal_restored();
}

TEST_F(TerminalInTmux, FarewellStaysInTheTerminal) {
  std::string script = "key 1\n";
  std::vector<std::string> names = {"1"};
  for (int question = 0; question < 10; ++question) {
    script += "key ENTER SPACE\n";
    names.insert(names.end(), {"Enter", "Space"});
  }
  script += "key N\nshot farewell\n";
  names.push_back("N");
  replay(script);
  std::vector<std::string> farewell = lines_of(shot("farewell.txt"));
  while (!farewell.empty() && farewell.back().empty()) farewell.pop_back();
  ASSERT_GE(farewell.size(), 3u);

  start();
  ASSERT_TRUE(wait_for([&] { return pane_picture().find('3') != std::string::npos; })) << "no menu";
  keys(names);
  const std::vector<std::string> pane = wait_for_exit(0);
  // The whole text screen, its empty first rows included, as the game laid it out.
  EXPECT_TRUE(contains_block(pane, farewell)) << capture(false);
  expect_terminal_restored();
}

TEST_F(TerminalInTmux, InterruptMidQuestionRestoresTheTerminal) {
  replay("key 1\nshot question\n");
  const std::string question = shot("question.pixels");
  struct Case {
    const char* how;
    int status;
  };
  for (const Case c : {Case{"ctrl-c", 130}, Case{"sigterm", 143}}) {
    SCOPED_TRACE(c.how);
    start();
    ASSERT_TRUE(wait_for([&] { return pane_picture().find('3') != std::string::npos; })) << "no menu";
    keys({"1"});
    expect_picture(question, "the first question");
    if (c.status == 130) keys({"C-c"});
    else ASSERT_EQ(::kill(program_pid(), SIGTERM), 0);
    wait_for_exit(c.status);
    expect_terminal_restored();
    tmux({"kill-server"});
    started_ = false;
  }
}

TEST_F(TerminalInTmux, TooSmallTerminalShowsWhatItNeedsUntilResized) {
  replay("shot menu\n");
  start();
  expect_picture(shot("menu.pixels"), "the menu");
  ASSERT_EQ(tmux({"resize-window", "-t", "t", "-x", "120", "-y", "40"}).status, 0);
  std::string text;
  EXPECT_TRUE(wait_for([&] { return (text = capture(false)).find("320 \xC3\x97 100") != std::string::npos; })) << text;
  EXPECT_NE(text.find("120 \xC3\x97 40"), std::string::npos) << text;
  ASSERT_EQ(tmux({"resize-window", "-t", "t", "-x", std::to_string(pane_columns), "-y", std::to_string(pane_rows)}).status, 0);
  expect_picture(shot("menu.pixels"), "the menu after the resize");
  keys({"C-c"});
  wait_for_exit(130);
  expect_terminal_restored();
}

}  // namespace
}  // namespace kalvorinth
