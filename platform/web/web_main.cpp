// SPDX-License-Identifier: MIT
// The web back-end: the page is a Surface (platform/kit/surface.h), and each game plays on
// the kit's one loop in the order of every run's middle (play_on()). What the browser forces
// on the page is kept here: every wait of the game yields to the browser (Asyncify unwinds
// the game's stack and rewinds it when the wait is over; a wait for a key, with no tune to
// keep in time, lasts until the page has a key, and the page sleeps meanwhile); the frames
// go to the canvas, with what the screen says in words (the kit's readers); the keys come
// from the page; the page's audio node asks for the speaker's samples (the shared
// synthesiser); and a new game begins when the page asks for it. The page's side is
// page.js, and after the first frame later.js.

#include <emscripten.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/audio/synth.h"
#include "platform/kit/game_loop.h"
#include "platform/kit/keys_and_time.h"
#include "platform/kit/recorder.h"
#include "platform/kit/run_output.h"
#include "platform/kit/screen_says.h"
#include "platform/kit/settings.h"
#include "platform/kit/surface.h"
#include "platform/kit/trace.h"
#include "platform/options.h"
#include "services/game_end.h"
#include "services/music/music.h"
#include "services/platform.h"
#include "services/screen/frame.h"
#include "services/screen/screen.h"

// The page's functions, from page.js.
EM_JS(int, page_take_key, (), { return KalvorinthPage.takeKey(); });
// The text of the page's ?clock= into out (at most size bytes); -1 when there is none.
EM_JS(int, page_clock_text, (char* out, int size), {
  var text = KalvorinthPage.clockText();
  if (text === null) return -1;
  stringToUTF8(text, out, size);
  return lengthBytesUTF8(text);
});
EM_JS(void, page_present, (const std::uint8_t* rgba, int width, int height),
      { KalvorinthPage.present(rgba, width, height); });
EM_JS(void, page_waiting, (int for_key), { KalvorinthPage.waiting(for_key); });
// One line of the game's trace (the events of docs/replay.md, tones left out).
EM_JS(void, page_event, (const char* line), { KalvorinthPage.event(UTF8ToString(line)); });
// What the screen says, one line after another; the keys its prompt alone takes (one
// character each); the picture's label; the prompt's name.
EM_JS(void, page_says, (const char* lines, const char* keys, const char* label, const char* prompt), {
  KalvorinthPage.says(UTF8ToString(lines), UTF8ToString(keys), UTF8ToString(label), UTF8ToString(prompt));
});
EM_JS(void, page_game_started, (), { KalvorinthPage.gameStarted(); });
EM_JS(void, page_game_ended, (int status, const char* reason, const char* message),
      { KalvorinthPage.gameEnded(status, UTF8ToString(reason), UTF8ToString(message)); });
EM_JS(int, page_take_new_game_request, (), { return KalvorinthPage.takeNewGameRequest(); });
// Gives the browser its turn: back after ms milliseconds, or sooner when the page has
// something for the game (a key, a click on New game, a change of the audio); with ms
// below 0, only then.
EM_ASYNC_JS(void, page_wait, (int ms), { await KalvorinthPage.wait(ms); });
// Whether the page's audio plays what the speaker renders.
EM_JS(int, page_audio_live, (), { return KalvorinthPage.audioLive(); });
// The speaker has something to sound: the page's audio node, if it rests, asks for it.
EM_JS(void, page_sound_due, (), { KalvorinthPage.soundDue(); });

namespace kalvorinth::web {
namespace {

// A wait that lasts until the page has something for the game.
constexpr int until_woken = WaitPlan::until_input;
// With the test clock, how many waits on the clock or the music run between two turns of
// the browser.
constexpr unsigned test_waits_per_turn = 25;
// Without a render call for this long while a tune plays, the audio is taken to be stopped,
// and the waits of the game run the tick instead.
constexpr double audio_stopped_ms = 250;
constexpr std::size_t most_frames_per_call = 16384;
constexpr std::uint32_t default_rate = 48000;

// The speaker of the page: the shared synthesiser, which runs the music tick at the exact
// frames of its samples. While the page's audio runs, its node asks for the samples and so
// drives the tick; while it does not, the game's waits render the same samples on the
// wall clock and throw them away, so the tunes keep their time either way. When nothing
// sounds the audio node plays silence of its own and asks for nothing.
class PageSound final : public ToneGenerator {
 public:
  // ticks: Follows with the test clock, which then runs the tick itself.
  void start_game(MusicPlayer& music, audio::SpeakerTicks ticks) {
    music_ = &music;
    ticks_ = ticks;
    speaker_ = std::make_unique<audio::Speaker>(music, rate_, audio::amplitude_for_volume(audio::default_volume), ticks);
    tone_hz_ = 0;
    wall_clock_drives_ = false;
  }

  void end_game() {
    speaker_.reset();
    music_ = nullptr;
  }

  // The audio opened at this rate. Nothing sounds yet when it opens (the first key opens
  // it, and the first tune follows the first answer), so the speaker is simply renewed.
  void open(std::uint32_t rate) {
    if (rate == rate_ || rate == 0) return;
    rate_ = rate;
    if (music_ && !music_->playing()) start_game(*music_, ticks_);
  }

  const float* render(std::size_t frames) {
    frames = std::min(frames, out_.size());
    if (!speaker_) return nullptr;
    last_render_ms_ = emscripten_get_now();
    wall_clock_drives_ = false;
    speaker_->render(out_.data(), frames);
    return out_.data();
  }

  // Nothing to sound: no tune plays and the tone is off, so that the samples to come are
  // silence until the game plays a tune.
  bool quiet() const { return !speaker_ || (!music_->playing() && tone_hz_ == 0); }

  // At every wait of the game: tells the page's audio when there is something to sound,
  // and without it (not opened yet, or stopped by the browser) runs the tick on the wall
  // clock. Returns whether the wall clock drives the tune: the wait must then come back
  // by itself.
  bool at_wait(bool testing) {
    if (quiet()) return false;
    page_sound_due();
    if (testing) return false;  // the tick runs on the test clock
    catch_up();
    return wall_clock_drives_;
  }

  // With the real clock the tick drives the speaker itself, and these come only from the end
  // of a game; with the test clock they come from the tick that runs on it.
  void start_entry(const QueueEntry& entry) override {
    tone_hz_ = entry.frequency;
    if (speaker_) speaker_->start_entry(entry);
  }
  void silence() override {
    tone_hz_ = 0;
    if (speaker_) speaker_->silence();
  }

 private:
  void catch_up() {
    const double now = emscripten_get_now();
    if (page_audio_live() && now - last_render_ms_ < audio_stopped_ms) return;
    if (!wall_clock_drives_) {
      wall_clock_drives_ = true;
      base_ms_ = now;
      base_frame_ = speaker_->frames_rendered();
      return;
    }
    const auto due = base_frame_ + static_cast<std::uint64_t>((now - base_ms_) * rate_ / 1000.0);
    const std::uint64_t done = speaker_->frames_rendered();
    if (due <= done) return;
    // After a long stop (a hidden tab) the tune goes on from where it was.
    const std::uint64_t most = rate_ / 2;
    std::uint64_t left = std::min(due - done, most);
    if (due - done > most) {
      base_ms_ = now;
      base_frame_ = done + most;
    }
    while (left > 0) {
      const auto chunk = static_cast<std::size_t>(std::min<std::uint64_t>(left, out_.size()));
      speaker_->render(out_.data(), chunk);
      left -= chunk;
    }
  }

  MusicPlayer* music_ = nullptr;
  audio::SpeakerTicks ticks_ = audio::SpeakerTicks::Runs;
  std::unique_ptr<audio::Speaker> speaker_;
  std::uint32_t rate_ = default_rate;
  std::uint32_t tone_hz_ = 0;  // the entry the test clock's tick started
  double last_render_ms_ = -1e9;
  bool wall_clock_drives_ = false;
  double base_ms_ = 0;
  std::uint64_t base_frame_ = 0;
  std::array<float, most_frames_per_call> out_{};
};

// The page's ?clock=HH:MM:SS.CC starts the test clock there, as KALVORINTH_FIXED_CLOCK does
// for the program; nothing without it.
FixedClockSetting clock_from_page() {
  std::array<char, 64> text{};
  const int length = page_clock_text(text.data(), static_cast<int>(text.size()));
  if (length < 0) return {};
  return fixed_clock_from("?clock=", std::string_view(text.data(), std::min<std::size_t>(static_cast<std::size_t>(length), text.size() - 1)));
}

std::string joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) {
    if (!text.empty()) text += '\n';
    text += line;
  }
  return text;
}

// The page's outputs: the trace's lines go to the page (the events of docs/replay.md; the
// tick runs in the audio node, so the tones are left out), and the recording is finished
// before the exit event. The page's review of a test is made from these lines, after the
// first frame (teach_main.cpp).
class PageOutputs final : public RunOutput {
 public:
  explicit PageOutputs(Recorder& recording) : recording_(recording) {}

  void event(const GameEvent& event) override { page_event(trace_line(event).c_str()); }
  void finish(GameOutcome& outcome, std::uint64_t tick) override {
    recording_.finish(outcome, tick);
    page_event(trace_line(outcome).c_str());
  }

 private:
  Recorder& recording_;
};

// A pixel as the canvas's image data holds it: red, green, blue and an opaque alpha, in the
// order of the bytes of memory (WebAssembly's memory is little-endian).
constexpr std::uint32_t rgba_pixel(Rgb rgb) {
  return rgb.r | static_cast<std::uint32_t>(rgb.g) << 8 | static_cast<std::uint32_t>(rgb.b) << 16 | 0xFF000000u;
}

// The page as a surface (platform/kit/surface.h), on the one game loop: what the browser
// forces on it is its turn at every wait, the frames to the canvas, the keys from the page
// and the audio node's render calls.
class PageSurface final : public Surface {
 public:
  PageSurface(const Screen& screen, PageSound& sound) : screen_(screen), sound_(sound) {}

  std::string_view name() const override { return "the web page"; }
  Pace script_pace() const override { return Pace::Watched; }
  std::optional<Refusal> prepare(const Options&, const Script*) override { return std::nullopt; }
  // The page hears that a game begins; the page's speaker sounds the tick's entries, and
  // its audio node runs the tick.
  SurfaceParts open(Screen&, MusicPlayer&, const Options&, const Opening&) override {
    page_game_started();
    return {.tone = &sound_, .real_ticks = RealTicks::ByDevice};
  }
  TextEcho echo(const GameOutcome&) const override { return TextEcho::Skip; }

  // Draws the screen on the canvas when it changed since the last frame, tells the page
  // what it says, and takes the keys the page has gathered.
  void show(LoopSide& loop) override {
    present();
    collect_keys(loop);
  }

  // The keys the page has gathered since the last look, into the game's buffer.
  void collect_keys(LoopSide& loop) override {
    for (int key = page_take_key(); key >= 0; key = page_take_key())
      loop.typed(Key{static_cast<std::uint8_t>(key & 0xFF), static_cast<std::uint8_t>((key >> 8) & 0xFF)});
  }

  // The page's audio hears that there is something to sound; without it a tune keeps its
  // time on the wall clock.
  TuneCare tune_care(LoopSide& loop) override {
    page_waiting(loop.waiting_for_key() ? 1 : 0);
    return sound_.at_wait(loop.testing()) ? TuneCare::WallClock : TuneCare::None;
  }

  // A wait gives the browser its turn. With the test clock, time runs only as the game
  // goes: the waits that do not sleep give it a turn now and then.
  void sleep(int ms, LoopSide& loop) override {
    if (ms != 0) {
      page_wait(ms);
    } else if (!loop.waiting_for_key() && ++test_waits_ % test_waits_per_turn == 0) {
      page_wait(0);
    }
  }

  // The final screen is on the canvas before the page hears of the end.
  void game_over(GameOutcome&, const LoopSide&) override { present(); }

 private:
  // The picture when its pixels changed; the words when they or the prompt did.
  void present() {
    tell_words();
    const std::uint64_t pixels = screen_.version() - screen_.words().changes();
    if (shown_ && pixels == shown_version_) return;
    shown_ = true;
    shown_version_ = pixels;
    render_frame(screen_, frame_);
    // Through plain pointers, into storage that nothing fills first: the module is built for
    // size, and its first frames run before the browser has optimised its code, where a call
    // for each byte (as a vector's growth and indexing make) costs milliseconds.
    const std::size_t size = frame_.rgb.size();
    if (size > rgba_size_) {
      rgba_.reset(new std::uint32_t[size]);
      rgba_size_ = size;
    }
    const Rgb* from = frame_.rgb.data();
    std::uint32_t* to = rgba_.get();
    for (std::size_t i = 0; i < size; ++i) to[i] = rgba_pixel(from[i]);
    page_present(reinterpret_cast<const std::uint8_t*>(to), frame_.width, frame_.height);
  }

  // Only what the screen shows is said, so the lit region's names only once its answer
  // has been judged. The picture's label says which quiz it is.
  void tell_words() {
    if (told_ && screen_.version() == told_version_) return;
    told_ = true;
    told_version_ = screen_.version();
    const ScreenSays says = screen_says(screen_);
    std::string lines = joined(said_lines(says));
    if (lines == said_) return;
    said_ = std::move(lines);
    const std::string label = says.heading.empty() ? "The game's screen" : "The map: " + says.heading;
    const PromptText& prompt = prompt_text(says.prompt);
    page_says(said_.c_str(), std::string(prompt.keys).c_str(), label.c_str(), std::string(prompt.name).c_str());
  }

  const Screen& screen_;
  PageSound& sound_;
  unsigned test_waits_ = 0;
  bool shown_ = false;
  std::uint64_t shown_version_ = 0;
  bool told_ = false;
  std::uint64_t told_version_ = 0;
  std::string said_;
  Frame frame_;
  std::unique_ptr<std::uint32_t[]> rgba_;  // the picture as the canvas takes it
  std::size_t rgba_size_ = 0;
};

PageSound page_sound;

// Everything one game owns, new for every game as at the start of the program.
struct Game {
  Screen screen;
  MusicPlayer music;
  PageSurface surface{screen, page_sound};
};

// What the page's games are given of the program's options: the test clock of ?clock=.
Options page_options;
// The regions of the next game, when the page asks for a practice game (its Practice
// button): empty for the game's own draw. A game takes them, and the one after it is the
// ordinary game unless the page asks again.
PracticeOrder page_practice;
// The recording of the game that plays, or of the last one, which the page saves when asked.
Recorder page_recording;
PageOutputs page_outputs(page_recording);

// The tests' probe: a music string played by a player and speaker of its own, rendered
// through the page's audio node into an offline context.
struct Probe {
  std::array<char, 256> text{};
  std::unique_ptr<MusicPlayer> music;
  std::unique_ptr<audio::Speaker> speaker;
  std::array<float, most_frames_per_call> out{};
};
Probe probe;

struct QueueFull {};

}  // namespace
}  // namespace kalvorinth::web

using namespace kalvorinth;
using namespace kalvorinth::web;

extern "C" {

// The next game practises this region in quiz mode 1 or 2, after those added before.
EMSCRIPTEN_KEEPALIVE void web_practice(int mode, int region) {
  if (mode == 1 || mode == 2) page_practice.regions[static_cast<std::size_t>(mode - 1)].push_back(region);
}

EMSCRIPTEN_KEEPALIVE void web_audio_open(int rate) { page_sound.open(static_cast<std::uint32_t>(rate)); }

EMSCRIPTEN_KEEPALIVE const float* web_audio_render(int frames) {
  return page_sound.render(static_cast<std::size_t>(std::max(frames, 0)));
}

// 1 when the samples to come are silence until the game plays a tune.
EMSCRIPTEN_KEEPALIVE int web_audio_quiet() { return page_sound.quiet() ? 1 : 0; }

// The recording of the game so far (or of the last game), as a replay script.
EMSCRIPTEN_KEEPALIVE const char* web_recording() { return page_recording.text().c_str(); }

EMSCRIPTEN_KEEPALIVE char* web_probe_text() { return probe.text.data(); }

// Queues the probe's music string of length bytes; 0 when it is refused.
EMSCRIPTEN_KEEPALIVE int web_probe_start(int length, int rate) {
  if (length < 0 || static_cast<std::size_t>(length) > probe.text.size() || rate <= 0) return 0;
  probe.speaker.reset();
  probe.music = std::make_unique<MusicPlayer>();
  probe.speaker = std::make_unique<audio::Speaker>(*probe.music, static_cast<std::uint32_t>(rate),
                                                   audio::amplitude_for_volume(audio::default_volume));
  try {
    probe.music->play_music_string(std::string_view(probe.text.data(), static_cast<std::size_t>(length)),
                                   [] { throw QueueFull{}; });
  } catch (...) {
    return 0;
  }
  return 1;
}

EMSCRIPTEN_KEEPALIVE const float* web_probe_render(int frames) {
  if (!probe.speaker) return nullptr;
  const auto n = std::min(static_cast<std::size_t>(std::max(frames, 0)), probe.out.size());
  probe.speaker->render(probe.out.data(), n);
  return probe.out.data();
}

}  // extern "C"

namespace {

// The game that plays, or the last one, and the practice order it was given: held here, so
// that the functions that play it keep nothing a throw would have to destroy (such
// clean-ups cost the module code before its first frame).
std::optional<Game> page_game;
PracticeOrder game_practice;

// One game, new as at the start of the program, played in the order of every run's middle
// (play_on()); then the page hears how it ended, its last screen left in the canvas.
void play_game() {
  Game& game = page_game.emplace();
  page_sound.start_game(game.music, page_options.test_clock ? audio::SpeakerTicks::Follows : audio::SpeakerTicks::Runs);
  // Each game starts the test clock and its recording afresh, as a new run of the
  // program would.
  page_recording.start("the web page");
  game_practice = std::exchange(page_practice, PracticeOrder{});
  const GameOutcome outcome =
      play_on(game.surface, game.screen, game.music, page_options, Opening{},
              {.outputs = &page_outputs, .recorder = &page_recording,
               .practice = game_practice.empty() ? nullptr : &game_practice})
          .outcome;
  page_game_ended(outcome.status, std::string(game_end_word(outcome.end)).c_str(), outcome.message.c_str());
}

}  // namespace

// One game after another: the next begins when the player asks for it on the page.
int main() {
  {
    const FixedClockSetting clock = clock_from_page();
    if (!clock.error.empty()) {
      page_game_ended(2, std::string(game_end_word(GameEnd::Error)).c_str(), clock.error.c_str());
      return 2;
    }
    page_options.test_clock = clock.start;
  }
  for (;;) {
    play_game();
    while (!page_take_new_game_request()) page_wait(until_woken);
    page_sound.end_game();
  }
}
