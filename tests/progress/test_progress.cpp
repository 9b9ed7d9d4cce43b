// SPDX-License-Identifier: MIT
// The progress record: its text read and written, how answers and records add up, how
// well a region is known and the practice list it gives; the file kept through a game
// (two games at once, a damaged or newer record set aside, a record that cannot be
// written); and the map it draws, against a golden picture.
#include <gtest/gtest.h>
#include <png.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/kit/png.h"
#include "platform/kit/progress.h"
#include "platform/kit/progress_file.h"
#include "platform/kit/progress_views.h"
#include "quiz/map_facts.h"
#include "platform/kit/replay_script.h"

namespace kalvorinth {
namespace {

namespace fs = std::filesystem;

constexpr int nevada = 19;
constexpr int ohio = 32;
constexpr int texas = 11;
constexpr int lake_erie = 53;

RegionTable regions() {
  RegionTable table;
  load_region_table(table);
  return table;
}

std::string read_all(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void write_all(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// A folder of the test's own, removed with it.
struct Folder {
  Folder() : path(fs::path(testing::TempDir()) / ("progress-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name())) {
    fs::remove_all(path);
    fs::create_directories(path);
  }
  ~Folder() { fs::remove_all(path); }
  fs::path path;
};

constexpr const char* when = "2027-01-04T09:45:12Z";

TEST(ProgressRecord, TextReadsBackAsTheSameRecord) {
  const RegionTable table = regions();
  ProgressRecord record;
  record.answered(1, nevada, "UTAH", false, when);
  record.answered(1, nevada, "NEVADA", true, when);
  record.answered(1, nevada, "", false, when);
  record.answered(2, ohio, "ST. PAUL", false, when);
  for (const char* typed : {"A", "B", "C", "D"}) record.answered(1, lake_erie, typed, false, "2027-01-05T00:00:00Z");
  const std::string text = record.text(table);
  EXPECT_EQ(text,
            "kalvorinth progress 1\n"
            "# quiz mode, region, times asked, times right, last asked (UTC), then the last wrong answers as typed;\n"
            "# one tab between two fields (docs/progress.md)\n"
            "1\tNEVADA\t3\t1\t2027-01-04T09:45:12Z\tUTAH\t\n"
            "1\tLAKE ERIE\t4\t0\t2027-01-05T00:00:00Z\tB\tC\tD\n"
            "2\tOHIO\t1\t0\t2027-01-04T09:45:12Z\tST. PAUL\n");
  ProgressRecord back;
  std::string error;
  ASSERT_TRUE(back.read(text, table, error)) << error;
  EXPECT_EQ(back.text(table), text);
  // Line ends of another system are read too.
  std::string crlf;
  for (const char c : text) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  ASSERT_TRUE(back.read(crlf, table, error)) << error;
  EXPECT_EQ(back.text(table), text);
}

TEST(ProgressRecord, RefusesWhatIsNotARecordOfThisVersion) {
  const RegionTable table = regions();
  const std::string head = "kalvorinth progress 1\n";
  struct Case {
    std::string text;
    std::string error;
  };
  const Case cases[] = {
      {"", "empty"},
      {"progress 1\n", "line 1: not a progress record"},
      {"kalvorinth progress one\n", "line 1: not a progress record"},
      {"kalvorinth progress 2\n1\tOHIO\t1\t1\t2027-01-04T09:45:12Z\n", "line 1: made by a newer version, record version 2"},
      {head + "1\tOHIO\t1\n", "line 2: expected at least 5 fields, found 3"},
      {head + "3\tOHIO\t1\t1\t2027-01-04T09:45:12Z\n", "line 2: the quiz mode is 1 or 2, not '3'"},
      {head + "1\tOHIO \t1\t1\t2027-01-04T09:45:12Z\n", "line 2: no region 'OHIO ' in quiz mode 1"},
      {head + "2\tLAKE ERIE\t1\t1\t2027-01-04T09:45:12Z\n", "line 2: no region 'LAKE ERIE' in quiz mode 2"},
      {head + "1\tOHIO\t1\t2\t2027-01-04T09:45:12Z\n", "line 2: the times asked and right are whole numbers, right at most asked"},
      {head + "1\tOHIO\t0\t0\t2027-01-04T09:45:12Z\n", "line 2: the times asked and right are whole numbers, right at most asked"},
      {head + "1\tOHIO\t1\t1\tyesterday\n", "line 2: the time last asked is not of the form 2027-01-04T09:45:12Z"},
      {head + "1\tOHIO\t2\t1\t2027-01-04T09:45:12Z\tA\tB\n", "line 2: more wrong answers than the record keeps or than were given"},
      {head + "1\tOHIO\t9\t0\t2027-01-04T09:45:12Z\tA\tB\tC\tD\n", "line 2: more wrong answers than the record keeps or than were given"},
      {head + "1\tOHIO\t2\t1\t2027-01-04T09:45:12Z\tohio\n", "line 2: a wrong answer holds what the answer line cannot type"},
      {head + "1\tOHIO\t1\t1\t2027-01-04T09:45:12Z\n1\tOHIO\t1\t1\t2027-01-04T09:45:12Z\n", "line 3: a second line for OHIO in quiz mode 1"},
  };
  for (const Case& c : cases) {
    ProgressRecord record;
    record.answered(1, texas, "", false, when);
    std::string error;
    EXPECT_FALSE(record.read(c.text, table, error)) << c.text;
    EXPECT_EQ(error, c.error) << c.text;
    EXPECT_TRUE(record.empty()) << "a refused record leaves nothing behind";
  }
}

TEST(ProgressRecord, RecordsAddUpKeepingTheLatestWrongAnswers) {
  ProgressRecord file, game;
  file.answered(1, ohio, "A", false, "2027-01-01T00:00:00Z");
  file.answered(1, ohio, "B", false, "2027-01-01T00:00:00Z");
  game.answered(1, ohio, "C", false, "2027-01-02T00:00:00Z");
  game.answered(1, ohio, "OHIO", true, "2027-01-02T00:00:01Z");
  game.answered(1, ohio, "D", false, "2027-01-02T00:00:02Z");
  game.answered(2, texas, "AUSTIN", true, "2027-01-02T00:00:03Z");
  file.add(game);
  const RegionProgress& ohio_now = *file.find(1, ohio);
  EXPECT_EQ(ohio_now.asked, 5);
  EXPECT_EQ(ohio_now.right, 1);
  EXPECT_EQ(ohio_now.wrong, (std::vector<std::string>{"B", "C", "D"}));
  EXPECT_EQ(ohio_now.last_asked, "2027-01-02T00:00:02Z");
  EXPECT_EQ(file.find(2, texas)->right, 1);
  EXPECT_EQ(file.find(2, ohio), nullptr);
  EXPECT_EQ(file.answers(), 6);
}

TEST(ProgressRecord, HowWellARegionIsKnown) {
  struct Case {
    int asked, right;
    Knowing knowing;
  };
  const Case cases[] = {{0, 0, Knowing::NeverAsked}, {1, 0, Knowing::MostlyMissed}, {3, 1, Knowing::MostlyMissed},
                        {2, 1, Knowing::Mixed},      {3, 2, Knowing::MostlyRight},  {1, 1, Knowing::MostlyRight}};
  for (const Case& c : cases) {
    EXPECT_EQ(knowing_of(RegionProgress{c.asked, c.right, {}, {}}), c.knowing) << c.asked << " " << c.right;
  }
}

// Missed regions first, the smallest share right first; then the least asked, the longest
// ago first; a mode without answers has no list.
TEST(ProgressRecord, PracticeListsTheMostMissedThenTheLeastAsked) {
  ProgressRecord record;
  record.answered(1, ohio, "X", false, "2027-01-01T00:00:00Z");
  record.answered(1, ohio, "OHIO", true, "2027-01-01T00:00:00Z");  // half right
  record.answered(1, texas, "X", false, "2027-01-01T00:00:00Z");   // all wrong
  record.answered(1, nevada, "NEVADA", true, "2027-01-03T00:00:00Z");
  record.answered(1, 1, "SOUTH CAROLINA", true, "2027-01-02T00:00:00Z");
  const PracticeOrder order = practice_order(record);
  const std::vector<int>& names = order.of(1);
  ASSERT_EQ(names.size(), 53u);
  EXPECT_EQ(std::vector<int>(names.begin(), names.begin() + 3), (std::vector<int>{texas, ohio, 2}));
  EXPECT_EQ(std::vector<int>(names.end() - 2, names.end()), (std::vector<int>{1, nevada}));
  EXPECT_TRUE(order.of(2).empty());
  EXPECT_TRUE(practice_order(ProgressRecord{}).empty());
  // The list as a recording's practice lines reads back the same.
  EXPECT_EQ(practice_of(parse_script(practice_lines(order))), order);
  EXPECT_FALSE(practice_of(parse_script("key 1\n")).has_value());
}

TEST(ProgressRecord, PracticeLinesAreChecked) {
  for (const char* line : {"practice 3 1 2\n", "practice 1\n", "practice 2 49\n", "practice 1 5 5\n", "practice 1 0\n",
                           "practice 1 x\n", "practice 1 1\npractice 1 2\n"}) {
    EXPECT_THROW(parse_script(line), ScriptError) << line;
  }
}

TEST(ProgressRecord, ListingGoesFromLeastToBestKnown) {
  const RegionTable table = regions();
  ProgressRecord record;
  record.answered(1, ohio, "OHIO", true, when);
  record.answered(1, texas, "TEXS", false, when);
  record.answered(1, texas, "", false, when);
  record.answered(2, nevada, "RENO", false, when);
  const std::string listing = progress_listing(record, table);
  EXPECT_EQ(listing.substr(0, listing.find("  never asked")),
            "NAME THE STATES: 2 of 53 asked\n"
            "  TEXAS           asked 2, right 0, last wrong nothing, \"TEXS\"\n"
            "  OHIO            asked 1, right 1\n");
  EXPECT_NE(listing.find("NAME THE CAPITALS: 1 of 48 asked\n  NEVADA          asked 1, right 0, last wrong \"RENO\"\n"),
            std::string::npos);
  for (std::size_t at = 0, end; at < listing.size(); at = end + 1) {
    end = listing.find('\n', at);
    EXPECT_LE(end - at, 78u) << listing.substr(at, end - at);
  }
}

// The answers of a game added to the file after each answer.
void answer(ProgressKeeper& keeper, int mode, int region, const std::string& typed, bool correct) {
  keeper.event(QuestionEvent{mode, 1, 1, 1, region, ""});
  keeper.event(AnswerEvent{typed, "", correct});
}

ProgressRecord record_in(const fs::path& path) {
  ProgressRecord record;
  std::string error;
  EXPECT_TRUE(record.read(read_all(path), regions(), error)) << error;
  return record;
}

TEST(ProgressFile, TwoGamesAtOnceBothCount) {
  Folder folder;
  const fs::path path = folder.path / "data" / "progress.txt";
  ProgressKeeper first(path.string()), second(path.string());
  answer(first, 1, ohio, "X", false);
  answer(second, 1, texas, "TEXAS", true);
  answer(first, 1, texas, "Y", false);
  const ProgressRecord record = record_in(path);
  EXPECT_EQ(record.find(1, ohio)->asked, 1);
  EXPECT_EQ(record.find(1, texas)->asked, 2);
  EXPECT_EQ(record.find(1, texas)->right, 1);
  EXPECT_TRUE(first.notices().empty());
  EXPECT_TRUE(first.unwritten().empty());
  EXPECT_FALSE(fs::exists(path.string() + ".lock"));
}

// Damaged or newer, the file is set aside byte for byte, said once, and a fresh record
// holds the game's answers.
TEST(ProgressFile, ARecordThatCannotBeReadIsSetAside) {
  const std::string damaged = "kalvorinth progress 1\n1\tOHIO\t1\n\xff\n";
  const std::string newer = "kalvorinth progress 7\nwhatever it holds\n";
  for (const std::string& old : {damaged, newer}) {
    Folder folder;
    const fs::path path = folder.path / "progress.txt";
    write_all(path, old);
    write_all(folder.path / "progress.txt.set-aside-1", "an earlier one");
    ProgressKeeper keeper(path.string());
    answer(keeper, 1, ohio, "X", false);
    answer(keeper, 1, ohio, "Y", false);
    EXPECT_EQ(read_all(folder.path / "progress.txt.set-aside-2"), old);
    EXPECT_EQ(read_all(folder.path / "progress.txt.set-aside-1"), "an earlier one");
    ASSERT_EQ(keeper.notices().size(), 1u);
    EXPECT_NE(keeper.notices()[0].find("cannot be read ("), std::string::npos) << keeper.notices()[0];
    EXPECT_NE(keeper.notices()[0].find("it is kept as " + path.string() + ".set-aside-2 and a fresh record begins"),
              std::string::npos)
        << keeper.notices()[0];
    EXPECT_EQ(record_in(path).find(1, ohio)->asked, 2);
  }
}

TEST(ProgressFile, ARecordThatCannotBeWrittenIsSaidOnceAndTheAnswersWait) {
  Folder folder;
  write_all(folder.path / "file", "a file where the folder would be");
  ProgressKeeper keeper((folder.path / "file" / "progress.txt").string());
  answer(keeper, 1, ohio, "X", false);
  answer(keeper, 1, texas, "X", false);
  ASSERT_EQ(keeper.notices().size(), 1u);
  EXPECT_EQ(keeper.notices()[0].rfind("cannot keep the progress record: ", 0), 0u) << keeper.notices()[0];
  EXPECT_EQ(keeper.unwritten().answers(), 2);

  // A record that is there but cannot be read as a file is never written over.
  fs::create_directories(folder.path / "folder" / "progress.txt");
  ProgressKeeper over((folder.path / "folder" / "progress.txt").string());
  answer(over, 1, ohio, "X", false);
  ASSERT_EQ(over.notices().size(), 1u);
  EXPECT_NE(over.notices()[0].find("this game's answers are not kept"), std::string::npos) << over.notices()[0];
  EXPECT_TRUE(fs::is_directory(folder.path / "folder" / "progress.txt"));
}

#ifdef _WIN32
// Windows keeps it in the roaming application data folder.
TEST(ProgressFile, TheDefaultPlace) {
  const char* appdata = std::getenv("APPDATA");
  const std::string saved = appdata ? appdata : "";
  std::string why;
  _putenv_s("APPDATA", "C:\\Users\\player\\AppData\\Roaming");
  EXPECT_EQ(default_progress_path(why), "C:\\Users\\player\\AppData\\Roaming\\Kalvorinth\\progress.txt");
  _putenv_s("APPDATA", "");
  EXPECT_EQ(default_progress_path(why), "");
  EXPECT_EQ(why, "APPDATA is not set");
  _putenv_s("APPDATA", saved.c_str());
}
#else
TEST(ProgressFile, TheDefaultPlace) {
  const char* data = std::getenv("XDG_DATA_HOME");
  const char* home = std::getenv("HOME");
  const std::string saved_data = data ? data : "", saved_home = home ? home : "";
  std::string why;
  ::setenv("XDG_DATA_HOME", "/data", 1);
  EXPECT_EQ(default_progress_path(why), "/data/kalvorinth/progress.txt");
  ::setenv("XDG_DATA_HOME", "relative", 1);  // ignored, as the base directory rules say
  ::setenv("HOME", "/home/player", 1);
  EXPECT_EQ(default_progress_path(why), "/home/player/.local/share/kalvorinth/progress.txt");
  ::unsetenv("XDG_DATA_HOME");
  ::unsetenv("HOME");
  EXPECT_EQ(default_progress_path(why), "");
  EXPECT_EQ(why, "neither XDG_DATA_HOME nor HOME is set");
  if (data) ::setenv("XDG_DATA_HOME", saved_data.c_str(), 1);
  if (home) ::setenv("HOME", saved_home.c_str(), 1);
}
#endif

// The map of a fixed record, against tests/progress/progress-map.png
// (KALVORINTH_UPDATE_GOLDEN=1 writes it anew).
TEST(ProgressMap, AFixedRecordGivesTheGoldenPicture) {
  const RegionTable table = regions();
  ProgressRecord record;
  record.answered(1, nevada, "UTAH", false, when);  // mostly missed
  record.answered(1, ohio, "OHIO", true, when);     // mostly right
  record.answered(1, texas, "TEXAS", true, when);   // mixed
  record.answered(1, texas, "X", false, when);
  record.answered(1, lake_erie, "LAKE ERIE", true, when);
  record.answered(2, ohio, "X", false, when);
  const MapFacts facts(table);
  const Frame picture = progress_map(record, facts.owners());
  const std::string golden = KALVORINTH_SOURCE_DIR "/tests/progress/progress-map.png";
  if (std::getenv("KALVORINTH_UPDATE_GOLDEN")) {
    write_all(golden, png_of_rgb(picture.rgb, picture.width, picture.height));
    GTEST_SKIP() << "wrote " << golden;
  }
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  ASSERT_TRUE(png_image_begin_read_from_file(&image, golden.c_str())) << golden;
  image.format = PNG_FORMAT_RGB;
  std::vector<Rgb> pixels(PNG_IMAGE_SIZE(image) / 3);
  ASSERT_TRUE(png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr));
  ASSERT_EQ(static_cast<int>(image.width), picture.width);
  ASSERT_EQ(static_cast<int>(image.height), picture.height);
  EXPECT_TRUE(pixels == picture.rgb);
  // Each region is one colour of its knowing; the outline white.
  const auto at = [&](int x, int y) {
    return picture.rgb[static_cast<std::size_t>((8 + 16 + 8 + (y - 16) * 3 + 1) * picture.width + 8 + (x - 28) * 3 + 1)];
  };
  EXPECT_EQ(at(60, 72), knowing_colour(Knowing::MostlyMissed));  // Nevada's label point
  EXPECT_EQ(at(164, 60), knowing_colour(Knowing::MostlyRight));  // Ohio's
  EXPECT_EQ(at(116, 108), knowing_colour(Knowing::Mixed));       // Texas's
  EXPECT_EQ(at(44, 80), knowing_colour(Knowing::NeverAsked));    // California's
}

}  // namespace
}  // namespace kalvorinth
