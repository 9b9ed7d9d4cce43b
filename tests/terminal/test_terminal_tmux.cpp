// SPDX-License-Identifier: MIT
// The whole program in a terminal: tmux runs it, send-keys types, capture-pane reads the
// pane back with its colours, and the picture, decoded from each cell's character and its
// two colours, must equal the headless replay of the same keys. The runs use the fixed
// clock (KALVORINTH_FIXED_CLOCK) so that the regions picked depend only on the keys.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "platform/terminal/painter.h"
#include "quiz/map_screen.h"
#include "services/screen/palette.h"
#include "tests/support/needs.h"
#include "tests/support/processes.h"
#include "tests/support/screens.h"
#include "tests/terminal/terminal_model.h"

namespace kalvorinth {
namespace {

// A pane, and the exact form of cells the program chooses in it by itself.
struct Pane {
  int columns = 330;
  int rows = 110;
  int cell_width = 1;  // pixels a cell, for the form chosen
  int cell_height = 2;
};
constexpr Pane half_pane{330, 110, 1, 2};
// The pane's title before the program starts.
constexpr const char* pane_title = "kalvorinth-before";

class TerminalInTmux : public ::testing::Test {
 protected:
  void SetUp() override {
    KALVORINTH_NEED_PROGRAM("tmux");
    ::unsetenv("TMUX");
    char pattern[] = "/tmp/kalvorinth-terminal-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    if (started_) run({"tmux", "-L", socket_, "kill-server"});
    if (!dir_.empty()) std::filesystem::remove_all(dir_);
  }

  // The program in a pane of a fresh tmux server, as the foreground job of a process
  // group of its own; the shell around it (bash) notes the terminal's modes before and
  // after and the exit status, then stays. flags follow --terminal on its command
  // line; setup runs in the shell before it.
  void start(const Pane& pane = half_pane, const std::string& flags = "", const std::string& setup = "",
             const std::string& clock = "12:00:00.00") {
    pane_ = pane;
    const std::string script = "cd '" + dir_.string() + "' && " + setup + "printf '\\033]2;" + pane_title +
                               "\\033\\\\' && stty -g > before; " +
                               "env -u NO_COLOR KALVORINTH_FIXED_CLOCK=" + clock + " '" FOREGROUND_JOB "' '" KALVORINTH_BINARY
                               "' --terminal " + flags + "; s=$?; stty -g > after; echo \"STATUS=$s\"; exec sleep 300";
    // A server of its own for each run, so one that is still going away is never reused.
    socket_ = "kalvorinth-test-" + std::to_string(::getpid()) + "-" + std::to_string(++runs_);
    started_ = true;
    std::vector<std::string> args = {"-f", "/dev/null", "-u", "new-session", "-d", "-s", "t", "-x",
                                     std::to_string(pane.columns), "-y", std::to_string(pane.rows)};
    args.insert(args.end(), around_.begin(), around_.end());
    args.insert(args.end(), {"bash", "-c", script});
    const Ran r = tmux(args);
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
  static std::array<std::uint32_t, 4> packed_game_colours() { return packed_colours(game_colours()); }
  TerminalModel pane_model() { return TerminalModel::from_capture(capture(true), pane_.columns, pane_.rows); }
  // The picture in the pane's exact form, centred as the program centres it.
  std::string pane_picture() {
    const Point origin = TerminalPainter::origin({pane_.columns, pane_.rows}, Screen::width / pane_.cell_width,
                                                 (Screen::height + pane_.cell_height - 1) / pane_.cell_height);
    return decode_picture(pane_model(), origin, packed_game_colours(), pane_.cell_width, pane_.cell_height);
  }
  // Waits until the pane's picture equals a shot of the headless replay.
  // Every cell of at most two colours matches exactly (and colour 3 everywhere).
  void expect_picture(const std::string& expected, const std::string& what) {
    ASSERT_FALSE(expected.empty()) << what;
    std::string seen, first;
    int differences = 0;
    const bool equal = eventually([&] {
      seen = pane_picture();
      return (differences = count_cell_differences(seen, expected, pane_.cell_width, pane_.cell_height, &first)) == 0;
    });
    ASSERT_TRUE(equal) << what << ": " << differences << " pixels differ, the first at " << first;
  }
  bool shows_menu() { return pane_picture().find('3') != std::string::npos; }
  // Waits for the program to end; returns the lines of the pane.
  std::vector<std::string> wait_for_exit(int status) {
    const std::string wanted = "STATUS=" + std::to_string(status);
    std::vector<std::string> lines;
    const bool ended = eventually([&] {
      lines = lines_of(capture(false));
      return std::find_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind("STATUS=", 0) == 0; }) !=
             lines.end();
    });
    EXPECT_TRUE(ended) << "the program did not end; the pane shows:\n" << capture(false);
    EXPECT_NE(std::find(lines.begin(), lines.end(), wanted), lines.end()) << "expected " << wanted;
    return lines;
  }
  // The terminal is as the program found it: the same modes, the cursor shown, the
  // normal screen, and the pane's title (none of the program's questions became it).
  void expect_terminal_restored() {
    EXPECT_EQ(read_file(dir_ / "before"), read_file(dir_ / "after"));
    EXPECT_FALSE(read_file(dir_ / "before").empty());
    EXPECT_EQ(tmux({"display-message", "-p", "-t", "t", "#{cursor_flag} #{alternate_on}"}).out, "1 0\n");
    EXPECT_EQ(tmux({"display-message", "-p", "-t", "t", "#{pane_title}"}).out, std::string(pane_title) + "\n");
  }
  // Replays the same keys headless; the shots are left in the folder "shots".
  void replay(const std::string& script) {
    const auto path = dir_ / "script.txt";
    std::ofstream(path) << script;
    std::filesystem::remove(dir_ / "trace.jsonl");
    const Ran r = run({KALVORINTH_BINARY, "--headless", "--script", path.string(), "--shots", (dir_ / "shots").string(),
                       "--trace", (dir_ / "trace.jsonl").string()});
    ASSERT_EQ(r.status, 0) << r.out;
  }
  // The region of the replay's first question, from its trace.
  const Region& first_region() {
    const std::string trace = read_file(dir_ / "trace.jsonl");
    const std::size_t at = trace.find("\"region\":");
    return regions()[at == std::string::npos ? 1 : std::atoi(trace.c_str() + at + 9)];
  }
  std::string shot(const std::string& name) { return read_file(dir_ / "shots" / name); }
  pid_t program_pid() {
    const std::string shell = tmux({"display-message", "-p", "-t", "t", "#{pane_pid}"}).out;
    return descendant_named(std::atoi(shell.c_str()), "kalvorinth");
  }
  std::string pane_modes() {
    const std::string tty = tmux({"display-message", "-p", "-t", "t", "#{pane_tty}"}).out;
    return run({"stty", "-F", tty.substr(0, tty.find('\n')), "-g"}).out;
  }
  bool alternate_screen() { return tmux({"display-message", "-p", "-t", "t", "#{alternate_on}"}).out == "1\n"; }

  std::filesystem::path dir_;
  std::string socket_;
  std::vector<std::string> around_;  // a program the pane runs the shell in (screen)
  bool started_ = false;
  int runs_ = 0;
  Pane pane_{};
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
  ASSERT_TRUE(eventually([&] { return shows_menu(); })) << "no menu";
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
    ASSERT_TRUE(eventually([&] { return shows_menu(); })) << "no menu";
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

// A trace or a recording whose reader has gone before the game: the game plays on, and
// it ends with the one line and status 1, the terminal as it was found.
TEST_F(TerminalInTmux, ClosedPipesAreWriteErrorsAndTheTerminalComesBack) {
  for (const char* flag : {"--trace", "--record"}) {
    SCOPED_TRACE(flag);
    start(half_pane, std::string(flag) + " /dev/fd/9 --mute 2>err", "exec 9> >(exec true); wait $!; ");
    ASSERT_TRUE(eventually([&] { return shows_menu(); })) << "no menu";
    keys({"1", "Escape"});
    wait_for_exit(1);
    EXPECT_EQ(read_file(dir_ / "err"), "kalvorinth: cannot write /dev/fd/9: Broken pipe\n");
    expect_terminal_restored();
    tmux({"kill-server"});
    started_ = false;
  }
}

TEST_F(TerminalInTmux, SextantsAndBrailleShowTheExactPixels) {
  replay("shot menu\nkey 1\ntype TEX\nshot question\nkey ESC\n");
  for (const Pane pane : {Pane{170, 70, 2, 3}, Pane{160, 50, 2, 4}}) {
    SCOPED_TRACE(std::to_string(pane.columns) + " x " + std::to_string(pane.rows));
    start(pane);
    expect_picture(shot("menu.pixels"), "the menu");
    keys({"1"});
    type("TEX");
    expect_picture(shot("question.pixels"), "the question with TEX typed");
    keys({"Escape"});
    wait_for_exit(0);
    tmux({"kill-server"});
    started_ = false;
  }
}

TEST_F(TerminalInTmux, SmallTerminalShowsTheRegionInItsColour) {
  // The lakes are the narrowest regions: their cells hold the outline, the background
  // and a few pixels of the lake. Started at these times, the first question asks them.
  for (const auto& [clock, lake] : {std::pair{"12:00:28.00", "LAKE ERIE"}, std::pair{"12:00:18.00", "LAKE ONTARIO"}}) {
    SCOPED_TRACE(lake);
    replay(std::string("clock ") + clock + "\nkey 1\nshot question\n");
    ASSERT_EQ(first_region().name_text, lake);
    start({80, 24, 1, 1}, "--mute", "", clock);
    // Typed once the program has the terminal (a key typed before would be echoed by it).
    ASSERT_TRUE(eventually([&] { return alternate_screen(); }));
    keys({"1"});
    // Some cell of the picture shows the region's colour.
    const std::uint32_t region = packed_game_colours()[1];
    const bool shown = eventually([&] {
      const TerminalModel model = pane_model();
      for (int row = 0; row < model.rows(); ++row) {
        for (int column = 0; column < model.columns(); ++column) {
          const TerminalModel::Cell& cell = model.at(column, row);
          if ((cell.bg == region && cell.ch != full_block) || (cell.fg == region && cell.ch != U' ')) return true;
        }
      }
      return false;
    });
    EXPECT_TRUE(shown) << capture(false);
    keys({"C-c"});
    wait_for_exit(130);
    expect_terminal_restored();
    tmux({"kill-server"});
    started_ = false;
  }
}

TEST_F(TerminalInTmux, TooSmallTerminalSaysSoAndTakesNoKeys) {
  replay("shot menu\nkey 1\nshot question\n");
  start();
  expect_picture(shot("menu.pixels"), "the menu");
  ASSERT_EQ(tmux({"resize-window", "-t", "t", "-x", "60", "-y", "20"}).status, 0);
  std::string text;
  EXPECT_TRUE(eventually([&] { return (text = capture(false)).find("64 \xC3\x97 20") != std::string::npos; })) << text;
  EXPECT_NE(text.find("60 \xC3\x97 20"), std::string::npos) << text;
  EXPECT_NE(text.find("Ctrl-C quits."), std::string::npos) << text;
  // Typed blind: never reaches the game.
  keys({"2"});
  ASSERT_EQ(tmux({"resize-window", "-t", "t", "-x", "330", "-y", "110"}).status, 0);
  expect_picture(shot("menu.pixels"), "the menu after the resize");
  keys({"1"});
  expect_picture(shot("question.pixels"), "the first question");
  keys({"C-c"});
  wait_for_exit(130);
  expect_terminal_restored();
}

TEST_F(TerminalInTmux, SuspendRestoresTheTerminalAndContinueRedraws) {
  replay("shot menu\nkey 1\nshot question\n");
  start();
  expect_picture(shot("menu.pixels"), "the menu");
  const std::string before = read_file(dir_ / "before");
  const std::string raw = pane_modes();
  ASSERT_NE(raw, before);
  const pid_t pid = program_pid();
  ASSERT_GT(pid, 0);
  auto stopped = [&] {
    const std::string stat = read_file("/proc/" + std::to_string(pid) + "/stat");
    const std::size_t end = stat.rfind(')');
    return end != std::string::npos && stat.size() > end + 2 && stat[end + 2] == 'T';
  };
  // Ctrl-Z in the game, then SIGTSTP from another shell: each time the terminal is as it
  // was found while the program is stopped, and raw again with the picture when continued.
  for (const bool by_key : {true, false}) {
    SCOPED_TRACE(by_key ? "Ctrl-Z" : "SIGTSTP");
    if (by_key) keys({"C-z"});
    else ASSERT_EQ(::kill(pid, SIGTSTP), 0);
    ASSERT_TRUE(eventually(stopped)) << "not stopped";
    EXPECT_TRUE(eventually([&] { return !alternate_screen(); }));
    EXPECT_EQ(pane_modes(), before);
    EXPECT_EQ(tmux({"display-message", "-p", "-t", "t", "#{cursor_flag}"}).out, "1\n");
    ASSERT_EQ(::kill(pid, SIGCONT), 0);
    EXPECT_TRUE(eventually([&] { return alternate_screen() && pane_modes() == raw; }));
    expect_picture(shot("menu.pixels"), "the menu drawn again");
  }
  keys({"1"});
  expect_picture(shot("question.pixels"), "the first question");
  keys({"C-c"});
  wait_for_exit(130);
  expect_terminal_restored();
}

// Whether a text holds a character of the picture: a block, sextant, octant or braille
// character (their UTF-8 forms begin so).
bool holds_picture(const std::string& text) {
  for (const char* start : {"\xE2\x96", "\xE2\xA0", "\xE2\xA1", "\xE2\xA2", "\xE2\xA3", "\xF0\x9F\xAC",
                            "\xF0\x9F\xAD", "\xF0\x9C\xB4", "\xF0\x9C\xB5", "\xF0\x9C\xB6", "\xF0\x9C\xB7"}) {
    if (text.find(start) != std::string::npos) return true;
  }
  return false;
}

// screen with its defaults has no alternate screen: however the game ends or stops, the
// picture is erased first and what is printed after it starts on a line of its own.
TEST_F(TerminalInTmux, WithoutAnAlternateScreenThePictureIsErasedFirst) {
  KALVORINTH_NEED_PROGRAM("screen");
  replay("key 1\nkey ESC\nshot notice\n");
  std::vector<std::string> notice = lines_of(shot("notice.txt"));
  while (!notice.empty() && notice.front().empty()) notice.erase(notice.begin());
  while (!notice.empty() && notice.back().empty()) notice.pop_back();
  ASSERT_FALSE(notice.empty());
  const auto rc = dir_ / "screenrc";
  std::ofstream(rc) << "startup_message off\naltscreen off\n";
  around_ = {"env", "-u", "STY", "screen", "-U", "-c", rc.string()};
  for (const char* ending : {"Escape", "C-c", "C-z"}) {
    SCOPED_TRACE(ending);
    start({100, 40, 1, 1}, "--mute", "echo $$ > shell; ");
    // The menu, in this size as its text.
    ASSERT_TRUE(eventually([&] { return capture(false).find("NAME THE STATES") != std::string::npos; })) << "no menu";
    keys({"1"});
    ASSERT_TRUE(eventually([&] { return holds_picture(capture(false)); })) << "no question";
    keys({ending});
    if (std::string(ending) == "C-z") {
      // Stopped: the picture gone, the cursor at the start of a line; continued, it comes
      // back, and Ctrl-C ends it.
      EXPECT_TRUE(eventually([&] { return !holds_picture(capture(false)); })) << capture(false);
      EXPECT_EQ(tmux({"display-message", "-p", "-t", "t", "#{cursor_x}"}).out, "0\n");
      const pid_t game = descendant_named(std::atoi(read_file(dir_ / "shell").c_str()), "kalvorinth");
      ASSERT_GT(game, 0);
      ASSERT_EQ(::kill(game, SIGCONT), 0);
      ASSERT_TRUE(eventually([&] { return holds_picture(capture(false)); })) << "not drawn again";
      keys({"C-c"});
    }
    const std::vector<std::string> pane = wait_for_exit(std::string(ending) == "Escape" ? 0 : 130);
    EXPECT_FALSE(holds_picture(capture(false))) << capture(false);
    // The first words printed are on the first line, from its first column.
    ASSERT_FALSE(pane.empty());
    if (std::string(ending) == "Escape") {
      EXPECT_EQ(pane.front(), notice.front()) << capture(false);
      EXPECT_TRUE(contains_block(pane, notice)) << capture(false);
    } else {
      EXPECT_EQ(pane.front(), "STATUS=130") << capture(false);
    }
    EXPECT_EQ(read_file(dir_ / "before"), read_file(dir_ / "after"));
    tmux({"kill-server"});
    started_ = false;
  }
}

// Where a text stands in the pane: its row and column, or (-1, -1).
Point find_in(const std::vector<std::string>& lines, const std::string& text) {
  for (std::size_t row = 0; row < lines.size(); ++row) {
    const std::size_t at = lines[row].find(text);
    if (at == std::string::npos) continue;
    int column = 0;
    for (std::size_t i = 0; i < at; ++i) column += (static_cast<unsigned char>(lines[row][i]) & 0xC0) != 0x80;
    return {column, static_cast<int>(row)};
  }
  return {-1, -1};
}

TEST_F(TerminalInTmux, WordsAreCharactersWhereThePictureIsTooSmallForThem) {
  replay("key 1\ntype TEX\nkey ENTER\n");
  const Region& region = first_region();
  struct Words {
    std::string text;
    ScreenArea area;  // where on the screen it stands; the whole screen for a text screen
  };
  const ScreenArea whole{0, 0, Screen::width - 1, Screen::height - 1};
  struct Step {
    std::string screen;
    std::vector<std::string> keys, typed;
    std::vector<Words> words;
  };
  const std::vector<Step> steps = {
      {"the menu", {}, {}, {{"1. NAME THE STATES", whole}, {"2. NAME THE CAPITALS", whole}}},
      {"TEX typed", {"1"}, {"TEX"}, {{"NAME THE STATES", heading_area}, {"TEX_", panel_area(Panel::Answer)}}},
      {"a wrong answer",
       {"Enter"},
       {},
       {{"TEX", panel_area(Panel::Answer)},
        {"WRONG", panel_area(Panel::Verdict)},
        {region.name_text, panel_area(Panel::LowerLeft)},
        {region.capital_text, panel_area(Panel::LowerRight)}}},
  };
  for (const Pane pane : {Pane{80, 23, 0, 0}, Pane{80, 24, 0, 0}, Pane{100, 30, 0, 0}}) {
    const Layout layout = choose_layout(ScreenMode::Graphics, 40, {pane.columns, pane.rows}, {});
    ASSERT_EQ(layout.form, Form::Fit);
    start(pane);
    for (const Step& step : steps) {
      SCOPED_TRACE(std::to_string(pane.columns) + " x " + std::to_string(pane.rows) + ", " + step.screen);
      keys(step.keys);
      for (const std::string& text : step.typed) type(text);
      for (const Words& w : step.words) {
        std::vector<std::string> lines;
        Point at{-1, -1};
        EXPECT_TRUE(eventually([&] { return (at = find_in(lines = lines_of(capture(false)), w.text)).x >= 0; }))
            << w.text << " is not in\n" << capture(false);
        if (at.x < 0 || w.area == whole) continue;
        // On a row of the picture that crosses its area, in the columns of its area.
        const int row = at.y - layout.origin.y, column = at.x - layout.origin.x;
        EXPECT_LE(row * Screen::height / layout.rows, w.area.bottom) << w.text;
        EXPECT_GT((row + 1) * Screen::height / layout.rows, w.area.top) << w.text;
        EXPECT_GE((column + 1) * Screen::width / layout.columns, w.area.left) << w.text;
        EXPECT_LE((column + static_cast<int>(w.text.size())) * Screen::width / layout.columns, w.area.right + 1)
            << w.text;
      }
    }
    keys({"C-c"});
    wait_for_exit(130);
    expect_terminal_restored();
    tmux({"kill-server"});
    started_ = false;
  }
}

// However the recorded game ended (cut by Ctrl-C, where the recording is used up, or the
// game's own Esc), the recording watched holds its last screen until a key and says so.
TEST_F(TerminalInTmux, AWatchedRecordingHoldsItsLastScreenUntilAKeyHoweverItsGameEnded) {
  struct Ending {
    const char* name;
    const char* key;
    int status;
  };
  for (const Ending& ending : {Ending{"cut by Ctrl-C", "C-c", 130}, Ending{"the game's own Esc", "Escape", 0}}) {
    SCOPED_TRACE(ending.name);
    start(half_pane, "--record game.script");
    ASSERT_TRUE(eventually([&] { return shows_menu(); })) << "no menu";
    keys({"1"});
    type("TEX");
    ASSERT_TRUE(eventually([&] { return read_file(dir_ / "game.script").find("key X") != std::string::npos; }));
    keys({ending.key});
    wait_for_exit(ending.status);
    tmux({"kill-server"});
    started_ = false;
    // Its last screen, as the headless replay of the recording shows it.
    std::filesystem::remove_all(dir_ / "shots");
    replay(read_file(dir_ / "game.script") + "shot end\n");

    start(half_pane, "--replay game.script");
    const std::string note = "the recording has ended; press a key";
    std::string pane;
    ASSERT_TRUE(eventually([&] { return (pane = capture(false)).find(note) != std::string::npos; })) << pane;
    if (std::filesystem::exists(dir_ / "shots" / "end.pixels")) {
      expect_picture(shot("end.pixels"), "the recording's last screen");
    } else {  // the Esc notice is a text screen
      const std::vector<std::string> text = lines_of(shot("end.txt"));
      ASSERT_FALSE(text.empty());
      const std::string shown = capture(false);
      for (const std::string& line : text) EXPECT_NE(shown.find(line), std::string::npos) << line << "\n" << shown;
    }
    // It waits for a key: still there a while later.
    EXPECT_FALSE(eventually([&] { return capture(false).find("STATUS=") != std::string::npos; },
                            std::chrono::milliseconds(500)));
    type("x");
    const std::vector<std::string> lines = wait_for_exit(0);
    EXPECT_NE(std::find(lines.begin(), lines.end(), "kalvorinth: the recording has ended"), lines.end());
    expect_terminal_restored();
    tmux({"kill-server"});
    started_ = false;
  }
}

// Beside the game: wrong answers kept in the progress record of the user's data folder and
// listed by --progress; the description of each question on the row under the picture;
// a practice game recorded in the terminal replays headless as the same game.
TEST_F(TerminalInTmux, WrongAnswersAreKeptAndListed) {
  replay("key 1\ntype ZZZ\nkey ENTER\nkey SPACE\nkey ESC\n");
  const std::string first = first_region().name_text;
  start(half_pane, "", "export XDG_DATA_HOME=\"$PWD/data\"; ");
  ASSERT_TRUE(eventually([&] { return shows_menu(); })) << "no menu";
  keys({"1"});
  type("ZZZ");
  keys({"Enter"});
  const auto record = dir_ / "data" / "kalvorinth" / "progress.txt";
  ASSERT_TRUE(eventually([&] { return read_file(record).find("ZZZ") != std::string::npos; })) << "nothing kept";
  keys({"Space"});
  keys({"Escape"});
  wait_for_exit(0);
  const Ran listing = run({KALVORINTH_BINARY, "--progress", "--progress-file", record.string()});
  ASSERT_EQ(listing.status, 0) << listing.out;
  std::string row = "  " + first;
  row.resize(18, ' ');
  EXPECT_NE(listing.out.find("NAME THE STATES: 1 of 53 asked\n" + row + "asked 1, right 0, last wrong \"ZZZ\"\n"),
            std::string::npos)
      << listing.out;
}

// Two games at once, in two windows of the terminal, on clocks that pick other regions:
// the record holds the answers of both.
TEST_F(TerminalInTmux, TwoGamesAtOnceBothCount) {
  start(half_pane, "", "export XDG_DATA_HOME=\"$PWD/data\"; ");
  const std::string second = "cd '" + dir_.string() + "' && XDG_DATA_HOME=\"$PWD/data\" KALVORINTH_FIXED_CLOCK=12:00:31.00 '" +
                             KALVORINTH_BINARY + "' --terminal; echo \"STATUS=$?\"; exec sleep 300";
  ASSERT_EQ(tmux({"new-window", "-d", "-t", "t:1", "bash", "-c", second}).status, 0);
  const auto pane_shows = [&](const std::string& window, const std::string& text) {
    return eventually([&] { return tmux({"capture-pane", "-p", "-t", window}).out.find(text) != std::string::npos; });
  };
  ASSERT_TRUE(eventually([&] { return shows_menu(); })) << "no menu";
  ASSERT_TRUE(eventually([&] { return tmux({"capture-pane", "-p", "-e", "-t", "t:1"}).out.size() > 1000; }));
  const auto record = dir_ / "data" / "kalvorinth" / "progress.txt";
  for (const auto& [window, typed] : {std::pair{"t:0", "AAA"}, std::pair{"t:1", "BBB"}}) {
    ASSERT_EQ(tmux({"send-keys", "-t", window, "1"}).status, 0);
    ASSERT_EQ(tmux({"send-keys", "-t", window, "-l", typed}).status, 0);
    ASSERT_EQ(tmux({"send-keys", "-t", window, "Enter"}).status, 0);
  }
  ASSERT_TRUE(eventually([&] {
    const std::string kept = read_file(record);
    return kept.find("AAA") != std::string::npos && kept.find("BBB") != std::string::npos;
  })) << read_file(record);
  for (const char* window : {"t:0", "t:1"}) ASSERT_EQ(tmux({"send-keys", "-t", window, "Space", "Escape"}).status, 0);
  wait_for_exit(0);
  EXPECT_TRUE(pane_shows("t:1", "STATUS=0"));
  const std::vector<std::string> lines = lines_of(read_file(record));
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](const std::string& l) { return l.rfind("1\t", 0) == 0; }), 2)
      << read_file(record);
}

TEST_F(TerminalInTmux, TheDescriptionStandsUnderThePicture) {
  replay("key 1\nkey ESC\n");
  const std::string first = first_region().name_text;
  start(half_pane, "--describe --no-progress");
  ASSERT_TRUE(eventually([&] { return shows_menu(); })) << "no menu";
  keys({"1"});
  std::string pane;
  ASSERT_TRUE(eventually([&] {
    pane = capture(false);
    return pane.find("A state in the") != std::string::npos || pane.find("A lake in the") != std::string::npos;
  })) << pane;
  const std::vector<std::string> lines = lines_of(pane);
  const auto described = std::find_if(lines.begin(), lines.end(), [](const std::string& line) {
    return line.find("A state in the") != std::string::npos || line.find("A lake in the") != std::string::npos;
  });
  EXPECT_EQ(described->find(first), std::string::npos) << *described;
  EXPECT_GT(described - lines.begin(), 100) << "under the picture";
  keys({"Escape"});
  wait_for_exit(0);
}

// In a terminal narrower than the description, it is folded at its blanks over the rows
// to spare.
TEST_F(TerminalInTmux, ALongDescriptionIsFoldedOverTheSpareRows) {
  replay("key 1\nkey ESC\n");
  ASSERT_EQ(first_region().name_text, "NEVADA");
  start(Pane{70, 40, 5, 10}, "--describe --no-progress");
  keys({"1"});
  std::vector<std::string> lines;
  ASSERT_TRUE(eventually([&] {
    lines = lines_of(capture(false));
    return std::find(lines.begin(), lines.end(), "A state in the west. It borders ARIZONA, CALIFORNIA, IDAHO, OREGON and") != lines.end();
  })) << capture(false);
  const auto first = std::find(lines.begin(), lines.end(), "A state in the west. It borders ARIZONA, CALIFORNIA, IDAHO, OREGON and");
  ASSERT_NE(first + 1, lines.end());
  EXPECT_EQ(*(first + 1), std::string(32, ' ') + "UTAH.");
  keys({"Escape"});
  wait_for_exit(0);
}

TEST_F(TerminalInTmux, APracticeGameRecordedReplaysTheSame) {
  std::ofstream(dir_ / "record.txt") << "kalvorinth progress 1\n"
                                        "1\tDELAWARE\t2\t0\t2027-01-01T00:00:00Z\tMARYLAND\n"
                                        "1\tLAKE ERIE\t3\t1\t2027-01-01T00:00:00Z\n"
                                        "1\tIDAHO\t1\t0\t2027-01-01T00:00:00Z\t\n";
  start(half_pane, "--practice --progress-file record.txt --no-progress --record game.script --review played.txt");
  ASSERT_TRUE(eventually([&] { return shows_menu(); })) << "no menu";
  keys({"1"});
  for (int question = 0; question < 3; ++question) {
    type("X");
    keys({"Enter", "Space"});
  }
  keys({"Escape"});
  wait_for_exit(0);
  tmux({"kill-server"});
  started_ = false;
  const std::string played = read_file(dir_ / "played.txt");
  EXPECT_NE(played.find("Test 1, NAME THE STATES, not finished: 0 of 3 right"), std::string::npos) << played;
  const Ran replayed = run({KALVORINTH_BINARY, "--headless", "--script", (dir_ / "game.script").string(), "--shots",
                            dir_.string(), "--review", (dir_ / "replayed.txt").string()});
  ASSERT_EQ(replayed.status, 0) << replayed.out;
  EXPECT_EQ(read_file(dir_ / "replayed.txt"), played);
  EXPECT_NE(read_file(dir_ / "game.script").find("\npractice 1 44 13 53 "), std::string::npos);
}

}  // namespace
}  // namespace kalvorinth
