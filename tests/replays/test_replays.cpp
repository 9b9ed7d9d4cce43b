// SPDX-License-Identifier: MIT
// Golden replays: every script beside this file runs headless, as a test of its own; the files
// it writes (its trace, its review, and the text, pixels and picture of each shot) must be
// exactly the expected files beside it. KALVORINTH_UPDATE_GOLDEN=1 writes them anew.
#include <gtest/gtest.h>

#include <png.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/options.h"
#include "replay_scripts.h"

namespace kalvorinth {
namespace {

namespace fs = std::filesystem;

const fs::path replays = fs::path(KALVORINTH_SOURCE_DIR) / "tests" / "replays";

std::string read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The scratch folders of this process, in one folder that goes when its tests end.
const fs::path scratch_root = fs::path(testing::TempDir()) / ("kalvorinth-replays-" + std::to_string(::getpid()));

class ScratchFolders final : public testing::Environment {
 public:
  void TearDown() override { fs::remove_all(scratch_root); }
};
[[maybe_unused]] testing::Environment* const scratch_folders = testing::AddGlobalTestEnvironment(new ScratchFolders);

// A folder of this test's own, so that tests running side by side never share files.
fs::path scratch() {
  const auto* test = testing::UnitTest::GetInstance()->current_test_info();
  std::string name = test->name();
  std::replace(name.begin(), name.end(), '/', '-');
  const fs::path folder = scratch_root / name;
  fs::create_directories(folder);
  return folder;
}

struct Replay {
  int status = 0;
  fs::path folder;
  std::string trace;
};

Replay run(const std::string& name) {
  Replay replay;
  replay.folder = scratch() / name;
  fs::remove_all(replay.folder);
  fs::create_directories(replay.folder);
  Options options;
  options.backend = Backend::Headless;
  options.script = (replays / (name + ".script")).string();
  options.shots = replay.folder.string();
  options.trace = (replay.folder / "trace.jsonl").string();
  options.review = (replay.folder / "review.txt").string();
  replay.status = run_headless(options);
  replay.trace = read(options.trace);
  return replay;
}

std::vector<std::string> lines_with(const std::string& text, const std::string& needle) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    if (line.find(needle) != std::string::npos) lines.push_back(line);
  return lines;
}

// The scripts beside this file, by name, as the build found them.
const std::vector<std::string> configured_scripts = {KALVORINTH_REPLAY_SCRIPTS};

// The scripts beside this file now.
std::vector<std::string> script_names() {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(replays))
    if (entry.path().extension() == ".script") names.push_back(entry.path().stem().string());
  std::sort(names.begin(), names.end());
  return names;
}

bool ends_with(const std::string& text, std::string_view end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Whether a file beside the scripts is one that a replay writes: the trace, the review
// (NAME.review.txt), or the text, pixels or picture of a shot.
bool is_replay_output(const std::string& file) {
  return ends_with(file, ".trace.jsonl") || ends_with(file, ".txt") || ends_with(file, ".pixels") ||
         ends_with(file, ".png");
}

// The script whose expected file this is: the longest script name that, with a ".", begins
// the file's name; empty when none does.
std::string owner_of(const std::string& file, const std::vector<std::string>& scripts) {
  std::string owner;
  for (const std::string& name : scripts)
    if (file.rfind(name + ".", 0) == 0 && name.size() > owner.size()) owner = name;
  return owner;
}

// The expected files of one script, by file name.
std::set<std::string> expected_files(const std::string& name) {
  const std::vector<std::string> scripts = script_names();
  std::set<std::string> files;
  for (const auto& entry : fs::directory_iterator(replays)) {
    const std::string file = entry.path().filename().string();
    if (is_replay_output(file) && owner_of(file, scripts) == name) files.insert(file);
  }
  return files;
}

// What a replay wrote, by the name its expected file has beside the script.
std::map<std::string, fs::path> produced_files(const std::string& name, const Replay& replay) {
  std::map<std::string, fs::path> files = {{name + ".trace.jsonl", replay.folder / "trace.jsonl"}};
  for (const auto& entry : fs::directory_iterator(replay.folder)) {
    const std::string file = entry.path().filename().string();
    if (file != "trace.jsonl" && is_replay_output(file)) files[name + "." + file] = entry.path();
  }
  return files;
}

struct Picture {
  bool read = false;
  png_uint_32 width = 0, height = 0;
  std::vector<std::uint8_t> rgb;
  friend bool operator==(const Picture&, const Picture&) = default;
};

Picture picture(const fs::path& path) {
  Picture result;
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.string().c_str())) return result;
  image.format = PNG_FORMAT_RGB;
  result.width = image.width;
  result.height = image.height;
  result.rgb.resize(PNG_IMAGE_SIZE(image));
  result.read = png_image_finish_read(&image, nullptr, result.rgb.data(), 0, nullptr) != 0;
  return result;
}

// Texts are compared byte for byte, pictures pixel for pixel (a PNG's bytes depend on the
// compressor that wrote it).
bool same_content(const fs::path& actual, const fs::path& expected) {
  if (actual.extension() == ".png") {
    const Picture a = picture(actual);
    return a.read && a == picture(expected);
  }
  return read(actual) == read(expected);
}

class GoldenReplay : public testing::TestWithParam<std::string> {};

// The expected files beside a script are exactly the files its run writes, and each holds
// what the run wrote. KALVORINTH_UPDATE_GOLDEN=1 writes them anew and removes the expected
// files that the run no longer writes.
TEST_P(GoldenReplay, WritesExactlyTheExpectedFiles) {
  const std::string name = GetParam();
  const bool update = std::getenv("KALVORINTH_UPDATE_GOLDEN") != nullptr;
  const Replay replay = run(name);
  EXPECT_EQ(replay.status, 0);
  const std::map<std::string, fs::path> produced = produced_files(name, replay);
  for (const std::string& file : expected_files(name)) {
    if (produced.count(file) > 0) continue;
    if (update) {
      fs::remove(replays / file);
    } else {
      ADD_FAILURE() << file << " is expected, but the replay no longer writes it";
    }
  }
  for (const auto& [file, actual] : produced) {
    const fs::path expected = replays / file;
    if (fs::exists(expected) && same_content(actual, expected)) continue;
    if (update) {
      fs::copy_file(actual, expected, fs::copy_options::overwrite_existing);
    } else if (!fs::exists(expected)) {
      ADD_FAILURE() << "the replay writes " << file << ", which is not expected (" << actual << ")";
    } else {
      ADD_FAILURE() << actual << " differs from " << expected;
    }
  }
}

std::string test_name(const testing::TestParamInfo<std::string>& info) {
  std::string name = info.param;
  for (char& c : name)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return name;
}

INSTANTIATE_TEST_SUITE_P(Scripts, GoldenReplay, testing::ValuesIn(configured_scripts), test_name);

// Every file beside the scripts is a script, an expected file of one, or the test's own.
TEST(Replays, EveryFileBesideTheScriptsBelongsToOne) {
  const bool update = std::getenv("KALVORINTH_UPDATE_GOLDEN") != nullptr;
  const std::vector<std::string> scripts = script_names();
  EXPECT_FALSE(scripts.empty());
  EXPECT_EQ(scripts, configured_scripts) << "the scripts have changed since the build was configured: build again";
  for (const auto& entry : fs::directory_iterator(replays)) {
    const std::string file = entry.path().filename().string();
    if (file == "CMakeLists.txt" || file == "test_replays.cpp" || entry.path().extension() == ".script") continue;
    if (is_replay_output(file) && !owner_of(file, scripts).empty()) continue;
    if (update && is_replay_output(file)) {
      fs::remove(entry.path());
    } else {
      ADD_FAILURE() << file << " belongs to no script";
    }
  }
}

TEST(Replays, AShotAfterTheLastKeyShowsTheFinalScreen) {
  const Replay replay = run("retry-prompt-then-farewell");
  const std::string end = read(replay.folder / "end.txt");
  EXPECT_NE(end.find("GAME IS OVER."), std::string::npos);
  EXPECT_NE(end.find("SEE YOU LATER !!!"), std::string::npos);
  EXPECT_TRUE(fs::exists(replay.folder / "end.png"));
  EXPECT_FALSE(fs::exists(replay.folder / "end.pixels"));  // the text mode has no pixels
  EXPECT_NE(read(replay.folder / "results.txt").find("TRY AGAIN (Y/N)?"), std::string::npos);
  EXPECT_EQ(lines_with(replay.trace, "\"exit\"").back(), "{\"event\":\"exit\",\"status\":0,\"reason\":\"farewell\"}");
}

TEST(Replays, TheClockLineBeforeAKeySetsThePick) {
  const Replay replay = run("clock-sets-the-pick");
  const auto questions = lines_with(replay.trace, "\"question\"");
  ASSERT_EQ(questions.size(), 1u);
  // The reseed from the key read 08:15:42; the same script at 12:00:00 picks elsewhere.
  const fs::path other = scratch() / "clock-other.script";
  std::ofstream(other) << "clock 12:00:00.00\nkey 2\nkey ESC\n";
  Options options;
  options.backend = Backend::Headless;
  options.script = other.string();
  options.shots = scratch().string();
  options.trace = (scratch() / "clock-other.jsonl").string();
  ASSERT_EQ(run_headless(options), 0);
  const auto other_questions = lines_with(read(options.trace), "\"question\"");
  ASSERT_EQ(other_questions.size(), 1u);
  EXPECT_NE(questions[0], other_questions[0]);
  EXPECT_NE(read(replay.folder / "typed.txt"), "");
}

TEST(Replays, TheLastTunePlaysOutBeforeTheScriptEnds) {
  const Replay replay = run("tune-plays-out");
  const auto tones = lines_with(replay.trace, "\"tone\"");
  ASSERT_EQ(tones.size(), 23u);
  long total = 0;
  for (const std::string& tone : tones) total += std::stol(tone.substr(tone.find("\"ticks\":") + 8));
  EXPECT_EQ(total, 1961);
  EXPECT_EQ(replay.trace.substr(replay.trace.rfind("{\"event\"")),
            "{\"event\":\"exit\",\"status\":0,\"reason\":\"script-ended\"}\n");
}

TEST(Replays, ABadLineStopsTheRunBeforeTheGameStarts) {
  const fs::path bad = scratch() / "bad.script";
  std::ofstream(bad) << "# a comment\n\nkey 1\nkey NOSUCHKEY\n";
  Options options;
  options.backend = Backend::Headless;
  options.script = bad.string();
  options.shots = scratch().string();
  testing::internal::CaptureStderr();
  EXPECT_EQ(run_headless(options), 2);
  const std::string message = testing::internal::GetCapturedStderr();
  EXPECT_NE(message.find("script line 4: unknown key 'NOSUCHKEY'"), std::string::npos) << message;
}

}  // namespace
}  // namespace kalvorinth
