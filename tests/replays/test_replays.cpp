// SPDX-License-Identifier: MIT
// Golden replays: each script runs headless; its trace and the text and pixels of its shots must
// equal the expected files beside it. KALVORINTH_UPDATE_GOLDEN=1 writes them anew.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <unistd.h>

#include "platform/options.h"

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

// A folder of this test's own, so that tests running side by side never share files.
fs::path scratch() {
  const auto* test = testing::UnitTest::GetInstance()->current_test_info();
  const fs::path folder = fs::path(testing::TempDir()) /
                          ("kalvorinth-" + std::to_string(::getpid()) + "-" + test->name());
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

const char* const golden[] = {"retry-prompt-then-farewell", "clock-sets-the-pick", "tune-plays-out",
                              "correct-answers"};

TEST(Replays, TracesAndShotsEqualTheExpectedFiles) {
  const bool update = std::getenv("KALVORINTH_UPDATE_GOLDEN") != nullptr;
  for (const char* name : golden) {
    const Replay replay = run(name);
    EXPECT_EQ(replay.status, 0) << name;
    std::vector<std::pair<fs::path, fs::path>> compared = {
        {replay.folder / "trace.jsonl", replays / (std::string(name) + ".trace.jsonl")}};
    for (const auto& entry : fs::directory_iterator(replay.folder)) {
      if (entry.path().extension() == ".txt" || entry.path().extension() == ".pixels")
        compared.push_back({entry.path(), replays / (std::string(name) + "." + entry.path().filename().string())});
    }
    for (const auto& [actual, expected] : compared) {
      if (update) fs::copy_file(actual, expected, fs::copy_options::overwrite_existing);
      EXPECT_EQ(read(actual), read(expected)) << name << ": " << actual << " differs from " << expected;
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
