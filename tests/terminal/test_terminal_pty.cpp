// SPDX-License-Identifier: MIT
// The program in a terminal of the test's own: a pty whose size (in cells and in pixels)
// the test sets, and whose answers to the program's questions the test writes as it
// likes: huge and zero cells, huge text areas, garbage, answers in pieces, late answers,
// none. Whatever the terminal says, the program runs without a sanitizer's report, takes
// no answer for a key, keeps its picture within its bounds and leaves the terminal's
// modes as it found them; whatever ends it (a fault, an abort, a signal), the terminal
// comes back first.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/terminal/painter.h"
#include "platform/terminal/tty.h"
#include "tests/support/processes.h"

namespace kalvorinth {
namespace {

using namespace std::chrono_literals;

constexpr std::string_view enter_alternate = "\x1b[?1049h";
constexpr std::string_view leave_alternate = "\x1b[?1049l";
constexpr std::string_view show_cursor = "\x1b[?25h";
constexpr std::string_view end_of_frame = "\x1b[?2026l";

bool same_modes(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag && a.c_lflag == b.c_lflag &&
         std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

// A child's body: an exception it lets out ends it (std::terminate), as in a program.
void run_child(const std::function<void()>& body) noexcept { body(); }

// A pty: the test holds the master (it is the terminal) and keeps the slave open to read
// its modes; a child started on it has it as its controlling terminal.
class Pty {
 public:
  Pty(int columns, int rows, int pixel_width, int pixel_height) {
    winsize size{static_cast<unsigned short>(rows), static_cast<unsigned short>(columns),
                 static_cast<unsigned short>(pixel_width), static_cast<unsigned short>(pixel_height)};
    if (::openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) throw std::runtime_error("openpty failed");
    ::fcntl(master_, F_SETFD, FD_CLOEXEC);
    ::tcgetattr(slave_, &found_);
  }
  Pty(const Pty&) = delete;
  Pty& operator=(const Pty&) = delete;
  ~Pty() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    ::close(master_);
    ::close(slave_);
  }

  // Runs `body` in a child on the pty (standard error into `errors`), with no core file.
  void start(const std::function<void()>& body, const std::string& errors) {
    const int error_fd = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    pid_ = ::fork();
    if (pid_ == 0) {
      ::setsid();
      ::ioctl(slave_, TIOCSCTTY, 0);
      ::dup2(slave_, 0);
      ::dup2(slave_, 1);
      ::dup2(error_fd, 2);
      const rlimit no_core{0, 0};
      ::setrlimit(RLIMIT_CORE, &no_core);
      run_child(body);
      ::_exit(127);
    }
    ::close(error_fd);
  }

  // Reads what the child wrote until `done` holds or the deadline passes.
  bool read_until(const std::function<bool()>& done, std::chrono::milliseconds limit = test_deadline) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (!done()) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
      if (left <= 0ms) return false;
      pollfd in{master_, POLLIN, 0};
      if (::poll(&in, 1, static_cast<int>(std::min<long long>(left.count(), 50))) <= 0) continue;
      char bytes[65536];
      const ssize_t n = ::read(master_, bytes, sizeof bytes);
      if (n > 0) output_.append(bytes, static_cast<std::size_t>(n));
    }
    return true;
  }
  bool read_until_seen(std::string_view text, std::size_t from = 0) {
    return read_until([&] { return output_.find(text, from) != std::string::npos; });
  }
  // Reads on while `limit` passes, so the child never waits for the test to read.
  void read_for(std::chrono::milliseconds limit) { read_until([] { return false; }, limit); }

  void send(std::string_view bytes) { ASSERT_EQ(::write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size())); }

  // Waits for the child to end, reading meanwhile: its wait status, or -1.
  int wait_for_end(std::chrono::milliseconds limit = test_deadline) {
    int status = -1;
    const bool ended = read_until([&] { return ::waitpid(pid_, &status, WNOHANG) == pid_; }, limit);
    if (ended) pid_ = -1;
    read_for(20ms);
    return ended ? status : -1;
  }

  // The terminal changes size (its window was resized): the child gets SIGWINCH.
  void resize(int columns, int rows, int pixel_width, int pixel_height) {
    winsize size{static_cast<unsigned short>(rows), static_cast<unsigned short>(columns),
                 static_cast<unsigned short>(pixel_width), static_cast<unsigned short>(pixel_height)};
    ASSERT_EQ(::ioctl(master_, TIOCSWINSZ, &size), 0);
  }

  pid_t pid() const { return pid_; }
  const std::string& output() const { return output_; }
  // A new size: the child is told by SIGWINCH.
  void resize(int columns, int rows) {
    winsize size{static_cast<unsigned short>(rows), static_cast<unsigned short>(columns), 0, 0};
    ::ioctl(master_, TIOCSWINSZ, &size);
  }
  // The bytes the child wrote that the test has not read.
  int unread() const {
    int n = 0;
    ::ioctl(master_, FIONREAD, &n);
    return n;
  }
  // Waits for the child to end without reading (a terminal that takes no more bytes): its
  // wait status, or -1.
  int wait_unread() {
    int status = -1;
    if (!eventually([&] { return ::waitpid(pid_, &status, WNOHANG) == pid_; })) return -1;
    pid_ = -1;
    read_for(20ms);
    return status;
  }
  // The terminal's modes are as they were before the child started.
  bool modes_restored() const {
    termios now{};
    ::tcgetattr(slave_, &now);
    return same_modes(now, found_);
  }
  // The last frame is followed by the way back: the cursor shown and the normal screen.
  bool screen_restored() const {
    const std::size_t entered = output_.rfind(enter_alternate);
    const std::size_t left = output_.rfind(leave_alternate);
    const std::size_t frame = output_.rfind(end_of_frame);
    return entered != std::string::npos && left != std::string::npos && left > entered &&
           output_.find(show_cursor, entered) != std::string::npos &&
           (frame == std::string::npos || left > frame);
  }

 private:
  int master_ = -1;
  int slave_ = -1;
  pid_t pid_ = -1;
  termios found_{};
  std::string output_;
};

[[noreturn]] void exec_game(const std::vector<std::string>& args, const std::vector<std::string>& env) {
  std::vector<char*> argv = {const_cast<char*>(KALVORINTH_BINARY)};
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  ::execve(KALVORINTH_BINARY, argv.data(), envp.data());
  ::_exit(127);
}

// The environment of an ordinary terminal (not tmux, not screen), with the sanitizers'
// settings passed on and any of `more` added.
std::vector<std::string> terminal_environment(const std::vector<std::string>& more = {}) {
  std::vector<std::string> env = {"TERM=xterm-256color", "PATH=/usr/bin:/bin", "KALVORINTH_FIXED_CLOCK=12:00:00.00"};
  for (const char* name : {"UBSAN_OPTIONS", "LSAN_OPTIONS"}) {
    if (const char* value = std::getenv(name)) env.push_back(std::string(name) + "=" + value);
  }
  env.insert(env.end(), more.begin(), more.end());
  return env;
}

// The sizes in pixels of the images a frame sends: sixel's raster attributes, or the
// width and height of a kitty image's PNG (its header, at the start of the first piece).
std::vector<std::pair<int, int>> images_in(std::string_view frame) {
  std::vector<std::pair<int, int>> sizes;
  for (std::size_t at = frame.find("q\"1;1;"); at != std::string_view::npos; at = frame.find("q\"1;1;", at + 1)) {
    int width = 0, height = 0;
    std::sscanf(std::string(frame.substr(at + 6, 24)).c_str(), "%d;%d", &width, &height);
    sizes.emplace_back(width, height);
  }
  constexpr std::string_view digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  for (std::size_t at = frame.find("a=T,"); at != std::string_view::npos; at = frame.find("a=T,", at + 1)) {
    const std::string_view data = frame.substr(frame.find(';', at) + 1, 32);
    std::vector<unsigned char> png;
    for (std::size_t i = 0; i + 4 <= data.size(); i += 4) {
      unsigned v = 0;
      for (std::size_t k = 0; k < 4; ++k) v = v << 6 | static_cast<unsigned>(digits.find(data[i + k]));
      png.insert(png.end(), {static_cast<unsigned char>(v >> 16), static_cast<unsigned char>(v >> 8),
                             static_cast<unsigned char>(v)});
    }
    auto be32 = [&](std::size_t i) { return png[i] << 24 | png[i + 1] << 16 | png[i + 2] << 8 | png[i + 3]; };
    sizes.emplace_back(be32(16), be32(20));
  }
  return sizes;
}

class Scratch {
 public:
  Scratch() {
    char pattern[] = "/tmp/kalvorinth-pty-XXXXXX";
    if (::mkdtemp(pattern) == nullptr) throw std::runtime_error("mkdtemp failed");
    dir_ = pattern;
  }
  ~Scratch() { std::filesystem::remove_all(dir_); }
  std::string path(const char* name) const { return (dir_ / name).string(); }

 private:
  std::filesystem::path dir_;
};

// What a terminal sends: each piece after a pause.
struct Piece {
  std::chrono::milliseconds after;
  std::string bytes;
};

struct Hostile {
  const char* name;
  int columns, rows, pixel_width, pixel_height;  // the pty's size
  std::vector<Piece> answers;                    // once the questions are asked
  std::vector<Piece> late;                       // once the first frame is shown
  bool images;                                   // real pixels are shown
};

void PrintTo(const Hostile& c, std::ostream* os) { *os << c.name; }

const std::string device_attributes = "\x1b[?62;c";
const std::string sixel_attributes = "\x1b[?62;4;22c";

const Hostile hostile_terminals[] = {
    {"kitty_then_a_huge_cell", 100, 40, 0, 0, {{0ms, "\x1b_Gi=31;OK\x1b\\\x1b[6;1048576;1048576t" + device_attributes}}, {}, false},
    {"kitty_with_large_cells", 100, 40, 40000, 16000, {{0ms, "\x1b_Gi=31;OK\x1b\\" + device_attributes}}, {}, true},
    {"zero_cells_and_a_text_area", 100, 40, 0, 0, {{0ms, "\x1b[6;0;0t\x1b[4;640;800t" + sixel_attributes}}, {}, true},
    {"huge_text_area", 100, 40, 0, 0, {{0ms, "\x1b[4;99999999;99999999t" + sixel_attributes}}, {}, false},
    {"huge_window_in_pixels", 100, 40, 65535, 65535, {{0ms, sixel_attributes}}, {}, false},
    {"huge_rows_and_columns", 65535, 65535, 65535, 65535, {{0ms, sixel_attributes}}, {}, false},
    {"huge_sixel_images", 100, 40, 800, 640, {{0ms, "\x1b[?2;0;99999999;99999999S\x1b[?99999999999999;4c"}}, {}, true},
    {"garbage",
     100,
     40,
     800,
     640,
     {{0ms, "\x1b[?\x1b[6;\x1b_Gzz\x1b[\x1b[?2;0;S\x1b[4;;t\xff\xfe\xc3\x1b[;;;;;t\x1b_G" + std::string(3000, 'A')},
      {0ms, "\a" + sixel_attributes}},
     {},
     true},
    {"split_in_the_wait", 100, 40, 800, 640, {{0ms, "\x1b[?62;"}, {200ms, "4;22c"}}, {}, true},
    {"none", 100, 40, 800, 640, {}, {}, false},
    {"late_and_split", 100, 40, 800, 640, {}, {{0ms, "\x1b[?62;"}, {200ms, "4;22c"}}, true},
    {"late_and_split_after_its_esc", 100, 40, 800, 640, {}, {{0ms, "\x1b"}, {200ms, "[?62;4;22c"}}, true},
};

class HostileTerminal : public ::testing::TestWithParam<Hostile> {};

TEST_P(HostileTerminal, NeitherCrashesNorTakesAnswersForKeysAndRestoresTheTerminal) {
  const Hostile& c = GetParam();
  Scratch scratch;
  const std::string recording = scratch.path("recording"), errors = scratch.path("errors");
  Pty pty(c.columns, c.rows, c.pixel_width, c.pixel_height);
  const std::vector<std::string> env = terminal_environment({"ASAN_OPTIONS=detect_leaks=0"});
  pty.start([&] { exec_game({"--terminal", "--record", recording}, env); }, errors);
  ASSERT_TRUE(pty.read_until_seen("\x1b[c")) << "no questions";
  const std::size_t asked = pty.output().size();
  for (const Piece& piece : c.answers) {
    pty.read_for(piece.after);
    pty.send(piece.bytes);
  }
  ASSERT_TRUE(pty.read_until_seen(end_of_frame, asked)) << "no frame";
  const std::size_t first_frame = pty.output().find("\x1b[?2026h", asked);
  for (const Piece& piece : c.late) {
    pty.read_for(piece.after);
    pty.send(piece.bytes);
  }
  // Real pixels come at once or once a late answer says so.
  if (c.images) {
    EXPECT_TRUE(pty.read_until([&] { return !images_in(pty.output()).empty(); })) << "no image";
  } else {
    pty.read_for(100ms);
  }
  pty.send("\x03");
  const int status = pty.wait_for_end();
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 130);

  const std::string said = read_file(errors);
  EXPECT_EQ(said.find("runtime error"), std::string::npos) << said;
  EXPECT_EQ(said.find("Sanitizer"), std::string::npos) << said;
  EXPECT_TRUE(pty.modes_restored());
  EXPECT_TRUE(pty.screen_restored());
  // No answer, however it came, was a key.
  for (const std::string& line : lines_of(read_file(recording)))
    EXPECT_FALSE(line.starts_with("key") || line.starts_with("type")) << line;
  // The whole picture, in the first frame that shows it, within the largest picture.
  const std::string& out = pty.output();
  std::size_t frame = first_frame;
  for (std::size_t at = first_frame; at != std::string::npos; at = out.find("\x1b[?2026h", at + 1)) {
    if (!images_in(out.substr(at, out.find(end_of_frame, at) - at)).empty()) {
      frame = at;
      break;
    }
  }
  long long area = 0;
  for (const auto& [width, height] : images_in(out.substr(frame, out.find(end_of_frame, frame) - frame))) {
    EXPECT_LE(width, largest_picture_width);
    EXPECT_LE(height, largest_picture_height);
    area += static_cast<long long>(width) * height;
  }
  EXPECT_LE(area, static_cast<long long>(largest_picture_width) * largest_picture_height);
  EXPECT_EQ(area > 0, c.images);
}

INSTANTIATE_TEST_SUITE_P(Answers, HostileTerminal, ::testing::ValuesIn(hostile_terminals),
                         [](const auto& info) { return std::string(info.param.name); });

// What the program asks each terminal, and how its frames are wrapped: no question a
// terminal would report as an error, and no end of a synchronised update that was not
// begun (kitty logs both).
struct Asked {
  const char* name;
  std::vector<std::string> environment;  // TERM and what else names the terminal
  bool kitty_query, sixel_size_query, device_attributes;
  std::string answer;  // sent once the questions are in
};

void PrintTo(const Asked& c, std::ostream* os) { *os << c.name; }

const Asked asked_terminals[] = {
    {"xterm", {"TERM=xterm-256color"}, true, true, true, sixel_attributes},
    {"kitty", {"TERM=xterm-kitty"}, true, false, true, "\x1b_Gi=31;OK\x1b\\" + device_attributes},
    {"kitty_by_its_window", {"TERM=xterm-256color", "KITTY_WINDOW_ID=1"}, true, false, true,
     "\x1b_Gi=31;OK\x1b\\" + device_attributes},
    {"tmux", {"TERM=tmux-256color", "TMUX=/tmp/tmux-0/default,1,0"}, false, true, true, device_attributes},
    {"screen", {"TERM=screen"}, false, false, false, ""},
    {"linux_console", {"TERM=linux"}, false, false, false, ""},
};

class AskingTerminal : public ::testing::TestWithParam<Asked> {};

TEST_P(AskingTerminal, AsksOnlyWhatItUnderstandsAndEndsOnlyWhatWasBegun) {
  const Asked& c = GetParam();
  Scratch scratch;
  Pty pty(100, 40, 800, 640);
  std::vector<std::string> env = terminal_environment(c.environment);
  env.erase(std::find(env.begin(), env.end(), "TERM=xterm-256color"));
  pty.start([&] { exec_game({"--terminal", "--mute"}, env); }, scratch.path("errors"));
  if (c.device_attributes) {
    ASSERT_TRUE(pty.read_until_seen("\x1b[c")) << "no questions";
    pty.send(c.answer);
  }
  ASSERT_TRUE(pty.read_until_seen(end_of_frame)) << "no frame";
  pty.send("\x03");
  const int status = pty.wait_for_end();
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 130);
  const std::string& out = pty.output();
  EXPECT_EQ(out.find("\x1b_Gi=31,") != std::string::npos, c.kitty_query);
  EXPECT_EQ(out.find("\x1b[?2;1;0S") != std::string::npos, c.sixel_size_query);
  EXPECT_EQ(out.find("\x1b[c") != std::string::npos, c.device_attributes);
  // Each end of a synchronised update closes the one begun before it.
  int open = 0, ends = 0;
  for (std::size_t at = out.find("\x1b[?2026"); at != std::string::npos; at = out.find("\x1b[?2026", at + 1)) {
    const char mode = at + 7 < out.size() ? out[at + 7] : '\0';
    if (mode == 'h') {
      EXPECT_EQ(open, 0) << "an update begun inside another, at byte " << at;
      open = 1;
    } else if (mode == 'l') {
      EXPECT_EQ(open, 1) << "an update ended that was not begun, at byte " << at;
      open = 0;
      ++ends;
    }
  }
  EXPECT_EQ(open, 0);
  EXPECT_GT(ends, 0);
  EXPECT_TRUE(pty.screen_restored());
}

INSTANTIATE_TEST_SUITE_P(Terminals, AskingTerminal, ::testing::ValuesIn(asked_terminals),
                         [](const auto& info) { return std::string(info.param.name); });

// xterm's largest sixel image is its window: a picture follows the window as it grows as
// well as when it shrinks, to the size a game started at that size gets. (The sizes are
// xterm's as a VT340 at 80 x 24 and at 166 x 53.)
TEST(PixelsInATerminal, FollowTheWindowAsItGrows) {
  struct Size {
    int columns, rows, pixel_width, pixel_height;
    std::string largest_sixel;  // its answer to the question of the largest sixel image
  };
  const Size small{80, 24, 484, 316, "\x1b[?2;0;480;312S"}, large{166, 53, 1000, 700, "\x1b[?2;0;996;696S"};
  constexpr std::string_view sixel_size_question = "\x1b[?2;1;0S";
  // The area of the images of the first frame from `from` that sends any (0 until that
  // frame has come whole).
  const auto picture_area = [](const std::string& out, std::size_t from) {
    for (std::size_t at = out.find("\x1b[?2026h", from); at != std::string::npos; at = out.find("\x1b[?2026h", at + 1)) {
      const std::size_t end = out.find(end_of_frame, at);
      if (end == std::string::npos) return 0LL;
      long long area = 0;
      for (const auto& [width, height] : images_in(out.substr(at, end - at)))
        area += static_cast<long long>(width) * height;
      if (area > 0) return area;
    }
    return 0LL;
  };
  const auto started_at = [&](const Size& size, Pty& pty, Scratch& scratch) {
    pty.start([&] { exec_game({"--terminal", "--mute"}, terminal_environment()); }, scratch.path("errors"));
    ASSERT_TRUE(pty.read_until_seen("\x1b[c"));
    pty.send(size.largest_sixel + sixel_attributes);
    ASSERT_TRUE(pty.read_until([&] { return picture_area(pty.output(), 0) > 0; })) << "no picture";
  };
  Scratch scratch;
  Pty grown(small.columns, small.rows, small.pixel_width, small.pixel_height);
  started_at(small, grown, scratch);
  std::vector<long long> areas = {picture_area(grown.output(), 0)};
  for (const Size& size : {large, small}) {
    SCOPED_TRACE(size.columns);
    const std::size_t before = grown.output().size();
    grown.resize(size.columns, size.rows, size.pixel_width, size.pixel_height);
    ASSERT_TRUE(grown.read_until_seen(sixel_size_question, before)) << "not asked again";
    grown.send(size.largest_sixel + sixel_attributes);
    ASSERT_TRUE(grown.read_until([&] { return picture_area(grown.output(), before) > 0; })) << "not drawn again";
    Pty fresh(size.columns, size.rows, size.pixel_width, size.pixel_height);
    started_at(size, fresh, scratch);
    areas.push_back(picture_area(grown.output(), before));
    EXPECT_EQ(areas.back(), picture_area(fresh.output(), 0));
    fresh.send("\x03");
    fresh.wait_for_end();
  }
  EXPECT_GT(areas[1], areas[0]);
  EXPECT_EQ(areas[2], areas[0]);
  grown.send("\x03");
  EXPECT_EQ(WEXITSTATUS(grown.wait_for_end()), 130);
}

// How a run ends: exits with this status, or is ended by this signal.
struct Ending {
  int signal;
  int exit_status;  // 0: the signal ends it
};

class EndedBySignal : public ::testing::TestWithParam<Ending> {};

TEST_P(EndedBySignal, TheTerminalComesBackFirst) {
  const Ending e = GetParam();
  Scratch scratch;
  Pty pty(100, 40, 800, 640);
  // The sanitizers leave these signals to the program (and then to their defaults).
  const std::vector<std::string> env = terminal_environment(
      {"ASAN_OPTIONS=detect_leaks=0:handle_segv=0:handle_sigbus=0:handle_sigfpe=0:handle_sigill=0:handle_abort=0"});
  pty.start([&] { exec_game({"--terminal"}, env); }, scratch.path("errors"));
  ASSERT_TRUE(pty.read_until_seen("\x1b[c"));
  pty.send(device_attributes);
  ASSERT_TRUE(pty.read_until_seen(end_of_frame));
  ASSERT_EQ(::kill(pty.pid(), e.signal), 0);
  const int status = pty.wait_for_end();
  if (e.exit_status == 0) {
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    EXPECT_EQ(WTERMSIG(status), e.signal);
  } else {
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), e.exit_status);
  }
  EXPECT_TRUE(pty.modes_restored());
  EXPECT_TRUE(pty.screen_restored());
}

// Every signal whose default ends a program and that nothing else uses ends the game as
// SIGTERM does.
INSTANTIATE_TEST_SUITE_P(Signals, EndedBySignal,
                         ::testing::Values(Ending{SIGSEGV, 0}, Ending{SIGABRT, 0}, Ending{SIGBUS, 0},
                                           Ending{SIGFPE, 0}, Ending{SIGILL, 0}, Ending{SIGTERM, 128 + SIGTERM},
                                           Ending{SIGHUP, 128 + SIGHUP}, Ending{SIGQUIT, 128 + SIGQUIT},
                                           Ending{SIGUSR1, 128 + SIGUSR1}, Ending{SIGUSR2, 128 + SIGUSR2},
                                           Ending{SIGALRM, 128 + SIGALRM}, Ending{SIGXCPU, 128 + SIGXCPU},
                                           Ending{SIGXFSZ, 128 + SIGXFSZ}),
                         [](const auto& info) { return std::string(sigabbrev_np(info.param.signal)); });

// Faults of the program itself, in a child that has entered the terminal: the terminal
// comes back before the fault ends the child (as it would have: its signal, or a
// sanitizer's report and status). The undefined-behaviour sanitizer would end it before
// the fault, without a signal: it is kept out of these two.
__attribute__((no_sanitize("undefined"))) void null_write() {
  volatile int* nowhere = nullptr;
  *nowhere = 1;
}
__attribute__((no_sanitize("undefined"))) void divide_by_zero() {
  volatile int zero = 0, seven = 7;
  volatile int n = seven / zero;
  (void)n;
}
void uncaught() { throw std::runtime_error("not caught"); }

struct Fault {
  const char* name;
  void (*fault)();
};

class FaultInTheTerminal : public ::testing::TestWithParam<Fault> {};

TEST_P(FaultInTheTerminal, TheTerminalComesBackFirst) {
  Scratch scratch;
  Pty pty(100, 40, 0, 0);
  const Fault f = GetParam();
  pty.start(
      [&] {
        Tty tty(STDIN_FILENO, STDOUT_FILENO);
        std::string error;
        if (!tty.enter(error)) ::_exit(126);
        tty.write_all("entered");
        f.fault();
        ::_exit(0);
      },
      scratch.path("errors"));
  const int status = pty.wait_for_end();
  EXPECT_TRUE(WIFSIGNALED(status) || (WIFEXITED(status) && WEXITSTATUS(status) != 0 && WEXITSTATUS(status) < 126))
      << status;
  ASSERT_NE(pty.output().find("entered"), std::string::npos);
  EXPECT_TRUE(pty.modes_restored());
  EXPECT_TRUE(pty.screen_restored());
}

INSTANTIATE_TEST_SUITE_P(Faults, FaultInTheTerminal,
                         ::testing::Values(Fault{"null_write", null_write}, Fault{"divide_by_zero", divide_by_zero},
                                           Fault{"abort", std::abort}, Fault{"trap", [] { __builtin_trap(); }},
                                           Fault{"uncaught_exception", uncaught}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Hostile ends ----------------------------------------------------------------------
// Each row ends by itself: the waits for its end are sanity bounds (test_deadline) far
// beyond a prompt end, and nothing asserts a time. After each: the status, the terminal's
// modes as they were found, no temporary left, and the older review untouched (the run
// did not succeed).

// A game in the pty writing a trace and a review (a temporary until the run succeeds) over
// an older review, at its first question.
class GameWithFiles {
 public:
  explicit GameWithFiles(Pty& pty, const std::vector<std::string>& more_env = {},
                         const std::vector<std::string>& surface = {"--terminal", "--colours", "24bit"})
      : pty_(pty) {
    std::ofstream(scratch_.path("review.txt")) << older_review;
    std::vector<std::string> args = surface;
    args.insert(args.end(), {"--trace", trace(), "--review", scratch_.path("review.txt")});
    pty.start([&] { exec_game(args, terminal_environment(more_env)); }, scratch_.path("errors"));
  }

  // To the first question's picture, read whole.
  void to_a_question() {
    ASSERT_TRUE(pty_.read_until_seen("\x1b[c"));
    pty_.send(device_attributes);
    ASSERT_TRUE(pty_.read_until_seen(end_of_frame));
    const std::size_t menu = pty_.output().size();
    pty_.send("2");
    ASSERT_TRUE(pty_.read_until_seen(end_of_frame, menu));
  }

  std::string trace() const { return scratch_.path("trace.jsonl"); }
  std::string last_trace_line() const {
    std::ifstream in(trace());
    std::string line, last;
    while (std::getline(in, line)) last = line;
    return last;
  }
  // No temporary is left, and the older review is as it was.
  void expect_files_clean() const {
    for (const auto& entry : std::filesystem::directory_iterator(scratch_.path("")))
      EXPECT_EQ(entry.path().filename().string().find(".part-"), std::string::npos) << entry.path();
    std::ifstream in(scratch_.path("review.txt"));
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), older_review);
  }
  std::string errors() const {
    std::ifstream in(scratch_.path("errors"));
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

 private:
  static constexpr std::string_view older_review = "an older review\n";
  Pty& pty_;
  Scratch scratch_;
};

// A terminal that stops reading (a frozen emulator, a stalled link) holds the game in a
// write; each signal that asks it to stop, sent twice, still ends it, the terminal's modes
// put back.
class StuckTerminal : public ::testing::TestWithParam<int> {};

TEST_P(StuckTerminal, EndsAtItsSignal) {
  const int signal = GetParam();
  Pty pty(100, 40, 0, 0);
  GameWithFiles game(pty);
  game.to_a_question();
  // Whole pictures again at each new size, far more than the terminal takes unread (its
  // line discipline's buffer fills at 4 KiB, and a few of these behind it).
  for (int i = 0; i < 12; ++i) {
    pty.resize(i % 2 == 0 ? 160 : 100, i % 2 == 0 ? 50 : 40);
    const int before = pty.unread();
    eventually([&] { return pty.unread() > before; }, 100ms);
  }
  ASSERT_GE(pty.unread(), 4000);
  ASSERT_EQ(::kill(pty.pid(), signal), 0);
  ASSERT_EQ(::kill(pty.pid(), signal), 0);
  const int status = pty.wait_unread();
  ASSERT_NE(status, -1) << "still running";
  if (WIFEXITED(status)) {
    // The first ended it: the game's exit event is the trace's last line.
    EXPECT_EQ(WEXITSTATUS(status), 128 + signal);
    EXPECT_EQ(game.last_trace_line(),
              R"({"event":"exit","status":)" + std::to_string(128 + signal) + R"(,"reason":"signal"})");
  } else {
    // The second ended it at once, as the signal does.
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    EXPECT_EQ(WTERMSIG(status), signal);
  }
  EXPECT_TRUE(pty.modes_restored());
  game.expect_files_clean();
}

INSTANTIATE_TEST_SUITE_P(Signals, StuckTerminal,
                         ::testing::Values(SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGXCPU,
                                           SIGXFSZ),
                         [](const auto& info) { return std::string(sigabbrev_np(info.param)); });

// A sound server that takes the connection and never answers holds the speaker's search
// some 30 s; the end of the game waits for none of it, in the terminal (put back at once)
// and in the window.
struct SilentServerEnd {
  const char* name;
  std::vector<std::string> surface;
  std::vector<std::string> env;
  bool window;  // ended by SIGTERM, SDL's close; the terminal by Esc at a question
  std::string exit_line;
};

void PrintTo(const SilentServerEnd& c, std::ostream* os) { *os << c.name; }

class SilentSoundServer : public ::testing::TestWithParam<SilentServerEnd> {};

TEST_P(SilentSoundServer, TheGameEndsAtOnce) {
  const SilentServerEnd& c = GetParam();
  Scratch server_folder;
  const std::string socket_path = server_folder.path("pulse");
  const int server = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  ASSERT_LT(socket_path.size(), sizeof address.sun_path);
  std::memcpy(address.sun_path, socket_path.c_str(), socket_path.size() + 1);
  ASSERT_EQ(::bind(server, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  // Connections wait in the backlog, taken by nobody.
  ASSERT_EQ(::listen(server, 16), 0);

  Pty pty(100, 40, 0, 0);
  std::vector<std::string> env = {"PULSE_SERVER=unix:" + socket_path, "HOME=" + server_folder.path(""),
                                  "XDG_RUNTIME_DIR=" + server_folder.path("")};
  env.insert(env.end(), c.env.begin(), c.env.end());
  GameWithFiles game(pty, env, c.surface);
  if (!c.window) game.to_a_question();
  // The speaker's search is held at the server: its connection waits there.
  pollfd waiting{server, POLLIN, 0};
  if (!eventually([&] { return ::poll(&waiting, 1, 0) == 1; }, 10s)) {
    ::close(server);
    GTEST_SKIP() << "the sound library here reached no sound server";
  }
  if (c.window) ASSERT_EQ(::kill(pty.pid(), SIGTERM), 0);
  else pty.send("\x1b");
  // A sanity bound well below the 30 s the search holds on; no time is asserted.
  const int status = pty.wait_for_end(20s);
  ::close(server);
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 0) << game.errors();
  EXPECT_EQ(game.last_trace_line(), c.exit_line);
  EXPECT_TRUE(pty.modes_restored());
  if (!c.window) {
    EXPECT_TRUE(pty.screen_restored());
  }
}

INSTANTIATE_TEST_SUITE_P(
    Surfaces, SilentSoundServer,
    ::testing::Values(SilentServerEnd{"terminal", {"--terminal", "--colours", "24bit"}, {}, false,
                                      R"({"event":"exit","status":0,"reason":"esc"})"},
                      SilentServerEnd{"window", {"--window"}, {"SDL_VIDEODRIVER=offscreen"}, true,
                                      R"({"event":"exit","status":0,"reason":"closed"})"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kalvorinth
