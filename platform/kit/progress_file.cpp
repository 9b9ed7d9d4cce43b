// SPDX-License-Identifier: MIT
#include "platform/kit/progress_file.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <thread>
#include <utility>

#include "platform/kit/files.h"
#include "platform/kit/printable.h"
#include "platform/kit/user_folders.h"

namespace kalvorinth {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t largest_record = 1024 * 1024;
constexpr std::string_view file_name = "progress.txt";
// How long a game waits for another to finish writing, and how old a lock is when the game
// that made it can be taken to have died while holding it.
constexpr auto lock_wait = std::chrono::seconds(3);
constexpr auto lock_look = std::chrono::milliseconds(10);
constexpr auto stale_lock = std::chrono::seconds(30);

// The lock on the record while it is read and written again: a folder beside it, which
// only one game can make.
class RecordLock {
 public:
  explicit RecordLock(const std::string& path) : path_(path + ".lock") {
    const auto give_up = std::chrono::steady_clock::now() + lock_wait;
    for (;;) {
      std::error_code error;
      if (fs::create_directory(path_, error)) {
        held_ = true;
        return;
      }
      if (error) {
        error_ = "cannot make " + printable_path(path_) + ": " + error.message();
        return;
      }
      if (std::chrono::steady_clock::now() >= give_up) {
        error_ = "the progress record stayed locked by another game (" + printable_path(path_) + ")";
        return;
      }
      // A lock left by a game that stopped while writing goes after a while.
      const fs::file_time_type made = fs::last_write_time(path_, error);
      if (!error && fs::file_time_type::clock::now() - made > stale_lock) fs::remove(path_, error);
      std::this_thread::sleep_for(lock_look);
    }
  }
  RecordLock(const RecordLock&) = delete;
  RecordLock& operator=(const RecordLock&) = delete;
  ~RecordLock() {
    std::error_code error;
    if (held_) fs::remove(path_, error);
  }
  bool held() const { return held_; }
  // Why it is not held.
  const std::string& error() const { return error_; }

 private:
  std::string path_;
  bool held_ = false;
  std::string error_;
};

// A name beside path that no file has: path.set-aside-N.
std::string set_aside_name(const std::string& path) {
  for (int n = 1;; ++n) {
    std::string name = path + ".set-aside-" + std::to_string(n);
    std::error_code error;
    if (fs::symlink_status(name, error).type() == fs::file_type::not_found) return name;
    if (n > 9999) return {};
  }
}

}  // namespace

std::string default_progress_path(std::string& why) {
  const std::string folder = user_folder(UserFolder::Data, why);
  return folder.empty() ? folder : folder + std::string(file_name);
}

std::string utc_now() {
  using namespace std::chrono;
  const long long seconds = duration_cast<std::chrono::seconds>(system_clock::now().time_since_epoch()).count();
  // The civil date of a count of days since 1970-01-01 (the proleptic Gregorian calendar).
  long long days = seconds / 86400;
  long long second = seconds % 86400;
  if (second < 0) {
    second += 86400;
    --days;
  }
  days += 719468;
  const long long era = (days >= 0 ? days : days - 146096) / 146097;
  const long long of_era = days - era * 146097;
  const long long year_of_era = (of_era - of_era / 1460 + of_era / 36524 - of_era / 146096) / 365;
  const long long day_of_year = of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
  const long long shifted_month = (5 * day_of_year + 2) / 153;
  const long long day = day_of_year - (153 * shifted_month + 2) / 5 + 1;
  const long long month = shifted_month < 10 ? shifted_month + 3 : shifted_month - 9;
  const long long year = year_of_era + era * 400 + (month <= 2 ? 1 : 0);
  const auto two = [](long long n) { return std::string(n < 10 ? "0" : "") + std::to_string(n); };
  return std::to_string(year) + '-' + two(month) + '-' + two(day) + 'T' + two(second / 3600) + ':' +
         two(second / 60 % 60) + ':' + two(second % 60) + 'Z';
}

LoadedProgress load_progress(const std::string& path, const RegionTable& regions) {
  LoadedProgress loaded;
  std::error_code error;
  if (!fs::exists(path, error) && !error) return loaded;
  std::string text, why;
  if (!read_input_file(path, "the progress record", largest_record, text, why)) {
    loaded.readable = false;
    loaded.notice = why + "; this game's answers are not kept";
    return loaded;
  }
  if (loaded.record.read(text, regions, why)) return loaded;
  // Not a record this version can read: kept whole under a new name, for a newer version
  // or a person to look at, and a fresh record begins.
  const std::string aside = set_aside_name(path);
  if (!aside.empty()) fs::rename(path, aside, error);
  if (aside.empty() || error) {
    loaded.readable = false;
    loaded.notice = "the progress record " + printable_path(path) + " cannot be read (" + why +
                    ") nor set aside; this game's answers are not kept";
    return loaded;
  }
  loaded.notice = set_aside_notice(printable_path(path), why, printable_path(aside));
  return loaded;
}

ProgressKeeper::ProgressKeeper(std::string path) : path_(std::move(path)) { load_region_table(regions_); }

void ProgressKeeper::notice(std::string line) {
  for (const std::string& said : notices_) {
    if (said == line) return;
  }
  notices_.push_back(std::move(line));
}

void ProgressKeeper::event(const GameEvent& event) {
  if (const std::optional<AnswerPairing::Heard> heard = pairing_.hear(event)) {
    unwritten_.answered(heard->mode, heard->region, heard->answer->text, heard->answer->correct, utc_now());
    write_unwritten();
  }
}

void ProgressKeeper::finish(GameOutcome&, std::uint64_t) {
  if (!unwritten_.empty()) write_unwritten();
}

void ProgressKeeper::write_unwritten() {
  if (written_off_) return;
  const std::string folder = fs::path(path_).parent_path().string();
  std::string error;
  if (!folder.empty() && !make_folders(folder, error)) {
    if (!write_failed_) notice(not_kept_notice(error));
    write_failed_ = true;
    return;
  }
  const RecordLock lock(path_);
  if (!lock.held()) {
    // These answers wait for the next try.
    if (!write_failed_) notice(not_kept_notice(lock.error()));
    write_failed_ = true;
    return;
  }
  LoadedProgress loaded = load_progress(path_, regions_);
  if (!loaded.notice.empty()) notice(loaded.notice);
  if (!loaded.readable) {
    written_off_ = true;
    return;
  }
  loaded.record.add(unwritten_);
  if (!write_whole_file(path_, loaded.record.text(regions_), error)) {
    // The file keeps what it held; these answers wait for the next try.
    if (!write_failed_) notice(not_kept_notice(error));
    write_failed_ = true;
    return;
  }
  unwritten_ = ProgressRecord{};
}

}  // namespace kalvorinth
