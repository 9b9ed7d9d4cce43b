// SPDX-License-Identifier: MIT
// Whole headless games that keep the progress record, practise from it and describe their
// questions, through the program itself.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/kit/progress.h"
#include "platform/kit/replay_script.h"
#include "quiz/region_table.h"
#include "tests/support/processes.h"

namespace kalvorinth {
namespace {

namespace fs = std::filesystem;

// Runs the built program as a child process on scripted keys, then checks the files and output it
// leaves behind. The fixture gives each test a fresh temporary folder and a loaded region table;
// play() writes a script there, runs it to its end and returns status and output. The tests then
// read the review back through asked_in(), which yields the regions in the order asked, and
// compare them with the progress record or with a second game's files. Reading happens only after
// the child has ended, since the files are the only link between the two.
class ProgressGames : public ::testing::Test {
 protected:
  // mkdtemp fills in the X's in place, so the pattern has to be a writable array and is copied to
  // dir_ only after the call.
  void SetUp() override {
    char pattern[] = "/tmp/kalvorinth-progress-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir_ = pattern;
    load_region_table(regions_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string path(const std::string& name) const { return (dir_ / name).string(); }
  // The stream is a temporary that closes at the end of the statement, so the text is on disk
  // before a child starts; an existing file of that name is replaced.
  void write(const std::string& name, const std::string& text) const { std::ofstream(dir_ / name) << text; }
  // A headless game of script with these flags; its standard output and error.
  Ran play(const std::string& script, std::vector<std::string> flags) {
    write("game.script", script);
    std::vector<std::string> args = {KALVORINTH_PROGRAM, "--headless", "--script", path("game.script"), "--shots",
                                     dir_.string()};
    args.insert(args.end(), flags.begin(), flags.end());
    return run(args);
  }
  // The regions of a review's answer lines, in order.
  static std::vector<std::string> asked_in(const std::string& review) {
    std::vector<std::string> asked;
    for (const std::string& line : lines_of(review)) {
      // Answer lines start with a number that has at most a little padding, so four leading spaces
      // mark a description line and "Test " a heading.
      if (line.empty() || line.rfind("Test ", 0) == 0 || line.rfind("    ", 0) == 0) continue;
      asked.push_back(region_of(line));
    }
    return asked;
  }
  // The region of an answer line: "1. TEXAS  right", " 2. OHIO: COLUMBUS  right".
  static std::string region_of(const std::string& line) {
    // The name ends at the first colon or double space, whichever comes first; a missing one gives
    // npos, the largest value, and loses the min. In " 2. OHIO: COLUMBUS  right" start is 4, the
    // colon is at 8 and the double space at 18, which leaves 4 characters, OHIO. A single space
    // does not end a name, so LAKE ERIE stays whole.
    const std::size_t start = line.find(". ") + 2;
    return line.substr(start, std::min(line.find(':', start), line.find("  ", start)) - start);
  }
  // Regions are numbered from 1 to size inclusive, which leaves 0 free to mean that no region has
  // this name.
  int index_of(const std::string& name) const {
    for (int i = 1; i <= RegionTable::size; ++i) {
      if (regions_[i].name_text == name) return i;
    }
    return 0;
  }

  fs::path dir_;
  RegionTable regions_;
};

// Ten wrong answers in mode 1, then N to stop.
std::string ten_wrong(const std::string& start = "") {
  // The start text comes before the mode key, so that a clock line in it already holds when the
  // game begins.
  std::string script = start + "key 1\n";
  for (int i = 0; i < 10; ++i) script += "type NOWHERE\nkey ENTER\nkey SPACE\n";
  return script + "key N\n";
}

TEST_F(ProgressGames, WrongAnswersAreListedWithWhatWasTyped) {
  // The second ENTER comes with nothing typed, which still counts as a wrong answer; ESC then
  // leaves after two answers, and both must have been kept.
  const Ran game = play("key 1\ntype TEXS\nkey ENTER\nkey SPACE\nkey ENTER\nkey SPACE\nkey ESC\n",
                        {"--progress-file", path("progress.txt"), "--review", path("review.txt")});
  ASSERT_EQ(game.status, 0) << game.out;
  EXPECT_EQ(game.out, "");
  const std::vector<std::string> asked = asked_in(read_file(dir_ / "review.txt"));
  ASSERT_EQ(asked.size(), 2u);
  const Ran listing = run({KALVORINTH_PROGRAM, "--progress", "--progress-file", path("progress.txt")});
  ASSERT_EQ(listing.status, 0) << listing.out;
  const std::vector<std::string> lines = lines_of(listing.out);
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[0], "NAME THE STATES: 2 of 53 asked");
  // Both sides are sorted before they are compared, so the test does not depend on the order in
  // which the listing puts its rows.
  std::vector<std::string> rows = {lines[1], lines[2]};
  std::sort(rows.begin(), rows.end());
  std::vector<std::string> expected;
  for (const std::string& typed : {std::string("\"TEXS\""), std::string("nothing")}) {
    // The number of rows built so far serves as the index: 0 pairs TEXS with the first region
    // asked, 1 pairs "nothing" with the second.
    const std::string& name = asked[expected.size()];
    std::string row = "  " + name;
    // The name column is 18 wide with its indent: "  TEXAS" has 7 characters and gets 11 spaces. A
    // name of more than 16 letters would be cut here.
    row.resize(18, ' ');
    expected.push_back(row + "asked 1, right 0, last wrong " + typed);
  }
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(rows, expected);

  // A headless game without a file named, and a game with --no-progress, add nothing.
  ASSERT_EQ(play(ten_wrong(), {}).status, 0);
  ASSERT_EQ(play(ten_wrong(), {"--progress-file", path("progress.txt"), "--no-progress"}).status, 0);
  ProgressRecord record;
  std::string error;
  ASSERT_TRUE(record.read(read_file(dir_ / "progress.txt"), regions_, error)) << error;
  // Still the two answers of the first game; either later game would have added ten.
  EXPECT_EQ(record.answers(), 2);
}

TEST_F(ProgressGames, TwoGamesAtOnceBothCount) {
  // Two clocks, two first regions.
  const std::vector<std::string> clocks = {"clock 08:00:07.00\n", "clock 08:00:41.00\n"};
  std::vector<Child> games;
  // Both children are started before either is waited for, so that they can overlap. Each has its
  // own script and review name, which play() with its single game.script could not give; only
  // progress.txt is shared.
  for (std::size_t i = 0; i < clocks.size(); ++i) {
    const std::string name = "game" + std::to_string(i);
    write(name + ".script", ten_wrong(clocks[i]));
    games.push_back(Child::start({KALVORINTH_PROGRAM, "--headless", "--script", path(name + ".script"), "--shots",
                                  dir_.string(), "--progress-file", path("progress.txt"), "--review",
                                  path(name + ".review")}));
  }
  for (Child& game : games) EXPECT_EQ(game.wait_for(std::chrono::seconds(30)), 0);
  ProgressRecord record;
  std::string error;
  ASSERT_TRUE(record.read(read_file(dir_ / "progress.txt"), regions_, error)) << error;
  // Ten answers from each game; if one game overwrote the other's update, fewer would remain.
  EXPECT_EQ(record.answers(), 20);
  for (std::size_t i = 0; i < clocks.size(); ++i) {
    for (const std::string& name : asked_in(read_file(dir_ / ("game" + std::to_string(i) + ".review"))))
      EXPECT_NE(record.find(1, index_of(name)), nullptr) << name;
  }
  EXPECT_FALSE(fs::exists(dir_ / "progress.txt.lock"));
}

// Three regions missed before: the first practice test asks all three. The same keys with
// the practice lines a recording carries replay the same game, whatever the record holds
// by then.
TEST_F(ProgressGames, PracticeAsksTheMissedRegionsFirstAndReplaysTheSame) {
  // The fields are split by tabs: mode, region, times asked, times right, time, and the last wrong
  // answer. IDAHO's last field is there but empty, while TEXAS, right 4 times out of 4, has none.
  write("progress.txt",
        "kalvorinth progress 1\n"
        "1\tDELAWARE\t2\t0\t2027-01-01T00:00:00Z\tMARYLAND\n"
        "1\tLAKE ERIE\t3\t1\t2027-01-01T00:00:00Z\tLAKE HURON\n"
        "1\tIDAHO\t1\t0\t2027-01-01T00:00:00Z\t\n"
        "1\tTEXAS\t4\t4\t2027-01-01T00:00:00Z\n");
  // Kept for two uses: to show that the game left the file alone, and to work out the same
  // practice order again for the replay.
  const std::string before = read_file(dir_ / "progress.txt");
  const Ran practice = play(ten_wrong(), {"--practice", "--progress-file", path("progress.txt"), "--no-progress",
                                          "--review", path("practice.review"), "--trace", path("practice.trace")});
  ASSERT_EQ(practice.status, 0) << practice.out;
  const std::vector<std::string> asked = asked_in(read_file(dir_ / "practice.review"));
  ASSERT_EQ(asked.size(), 10u);
  for (const char* missed : {"DELAWARE", "LAKE ERIE", "IDAHO"})
    EXPECT_NE(std::find(asked.begin(), asked.end(), missed), asked.end()) << missed;
  EXPECT_EQ(std::find(asked.begin(), asked.end(), "TEXAS"), asked.end()) << "known best, asked last";
  EXPECT_EQ(read_file(dir_ / "progress.txt"), before) << "--no-progress keeps nothing";

  ProgressRecord record;
  std::string error;
  ASSERT_TRUE(record.read(before, regions_, error)) << error;
  // The replay gets neither --practice nor --progress-file, so its order can come only from these
  // lines, which stand before the keys.
  const std::string recorded = practice_lines(practice_order(record)) + ten_wrong();
  write("progress.txt", "kalvorinth progress 1\n1\tOHIO\t9\t0\t2027-01-01T00:00:00Z\n");
  const Ran replay = play(recorded, {"--review", path("replay.review"), "--trace", path("replay.trace")});
  ASSERT_EQ(replay.status, 0) << replay.out;
  EXPECT_EQ(read_file(dir_ / "replay.review"), read_file(dir_ / "practice.review"));
  EXPECT_EQ(read_file(dir_ / "replay.trace"), read_file(dir_ / "practice.trace"));

  // Without answers to practise from it says so, and the game is the ordinary one.
  const Ran ordinary = play(ten_wrong(), {"--practice", "--progress-file", path("none.txt"), "--review",
                                          path("ordinary.review")});
  ASSERT_EQ(ordinary.status, 0) << ordinary.out;
  // The whole output is compared, so the notice must be the only thing printed, and the status
  // above is still 0.
  EXPECT_EQ(ordinary.out, "kalvorinth: no answers are kept yet to practise from; this is the ordinary game\n");
  ASSERT_EQ(play(ten_wrong(), {"--review", path("plain.review")}).status, 0);
  EXPECT_EQ(read_file(dir_ / "ordinary.review"), read_file(dir_ / "plain.review"));
}

// Each question's description follows its line in the review; in mode 1 none holds its
// region's name, in mode 2 each names the state.
TEST_F(ProgressGames, TheReviewHoldsEachQuestionsDescription) {
  for (const int mode : {1, 2}) {
    std::string script = ten_wrong();
    // Index 4 is the digit in "key 1", which holds only because ten_wrong() was called without a
    // start text.
    script[4] = static_cast<char>('0' + mode);
    const Ran game = play(script, {"--describe", "--review", path("review.txt")});
    ASSERT_EQ(game.status, 0) << game.out;
    const std::vector<std::string> lines = lines_of(read_file(dir_ / "review.txt"));
    int described = 0;
    for (std::size_t i = 1; i < lines.size(); ++i) {
      if (lines[i].rfind("    ", 0) == 0) continue;
      ASSERT_LT(i + 1, lines.size());
      const std::string& line = lines[i];
      const std::string region = region_of(line);
      std::string description;
      // Joins the wrapped lines with single spaces, without their indent, so that a name split
      // over two lines is still found by the search below.
      for (std::size_t j = i + 1; j < lines.size() && lines[j].rfind("    ", 0) == 0; ++j)
        description += (description.empty() ? "" : " ") + lines[j].substr(4);
      ASSERT_FALSE(description.empty()) << line;
      if (mode == 1) {
        EXPECT_EQ(description.find(region), std::string::npos) << description;
        EXPECT_TRUE(description.rfind("A state in ", 0) == 0 || description.rfind("A lake in ", 0) == 0) << description;
      } else {
        EXPECT_EQ(description, "The state of " + region + ".");
      }
      ++described;
    }
    // Guards against a review with too few questions, which would otherwise pass the checks in the
    // loop.
    EXPECT_EQ(described, 10) << "mode " << mode;
  }
}

}  // namespace
}  // namespace kalvorinth
