// SPDX-License-Identifier: MIT
// The window on a real X server (Xvfb) with keys typed by xdotool, and the program as a
// whole: closing its window mid-tune or destroying it, its sound on the device, full
// screen with no window manager, where it goes without a display server, and the headless
// WAV file. Tests that need Xvfb, xdotool or tmux are skipped where those are not installed.

#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <thread>
#include <vector>

#include "platform/audio/synth.h"
#include "platform/options.h"
#include "platform/sdl/window.h"
#include "tests/support/needs.h"
#include "tests/support/processes.h"
#include "window_fixture.h"

// Last: Xlib's macros (None, Status, ...) would clash with names above.
#include <SDL_syswm.h>
#include <X11/Xutil.h>

namespace kalvorinth::sdl {
namespace {

using namespace std::chrono_literals;

std::filesystem::path scratch_folder(const std::string& name) {
  const auto folder = std::filesystem::temp_directory_path() / ("kalvorinth-window-" + name + "-" + std::to_string(::getpid()));
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  return folder;
}

// A display name with no X server behind it, as a stale DISPLAY over SSH names: far above
// the numbers the tests' own X servers take (the lowest free ones), and apart for each
// process, so that no server started beside the test can come to have it.
std::string display_without_server() {
  for (int n = 30000 + ::getpid() % 20000;; ++n) {
    const std::string number = std::to_string(n);
    if (!std::filesystem::exists("/tmp/.X11-unix/X" + number) && !std::filesystem::exists("/tmp/.X" + number + "-lock"))
      return ":" + number;
  }
}

// Pitch of a stretch of samples from its rising zero crossings.
double pitch_of(const std::vector<float>& s, std::size_t begin, std::size_t end, double rate) {
  double first = -1, last = -1;
  int n = 0;
  for (std::size_t i = begin + 1; i < end; ++i) {
    if (s[i - 1] < 0 && s[i] >= 0) {
      const double at = static_cast<double>(i - 1) + s[i - 1] / (s[i - 1] - s[i]);
      if (first < 0) first = at;
      last = at;
      ++n;
    }
  }
  return n < 2 ? 0 : (n - 1) * rate / (last - first);
}

class X11Window : public ::testing::Test {
 protected:
  void SetUp() override {
    KALVORINTH_NEED_PROGRAM("xdotool");
    KALVORINTH_NEED_PROGRAM("Xvfb");
    ASSERT_TRUE(display_.start()) << "Xvfb did not start";
  }
  std::string xdotool_env() const { return "DISPLAY=" + display_.name(); }

  VirtualDisplay display_;
};

TEST_F(X11Window, KeysTypedIntoTheWindowArriveInOrder) {
  KALVORINTH_NEED_PROGRAM("xmodmap");
  setenv("DISPLAY", display_.name().c_str(), 1);
  setenv("SDL_VIDEODRIVER", "x11", 1);
  ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS), 0) << SDL_GetError();
  {
    Screen screen;
    MusicPlayer music;
    WindowDisplay display({});
    SpeakerOut speaker(music, {.mute = true});
    WindowGame platform(screen, display, music, speaker, std::nullopt);
    SDL_StartTextInput();
    // Letters in both cases, a full stop, the cursor block, a function key, the keypad's
    // Left with Num Lock off, Enter, Backspace, Esc, a character outside ASCII, and an
    // Alt combination. The character outside ASCII gets a key of its own first: typed
    // without one, xdotool maps a spare key to it and takes the mapping back at once, and a
    // window slow to read the key (a busy machine, the sanitizers) then finds no character.
    Child typist = Child::start({"sh", "-c",
                                 "xmodmap -e 'keycode 254 = udiaeresis Udiaeresis' && "
                                 "xdotool search --sync --onlyvisible --name Kalvorinth windowfocus --sync %1 && "
                                 "xdotool type --delay 30 aB. && "
                                 "xdotool key --delay 30 Left Home F1 KP_Left Return BackSpace Escape && "
                                 "xdotool type --delay 30 \xC3\xBC && xdotool key alt+q && xdotool type z"},
                                {xdotool_env()});
    const std::vector<Key> expected = {{'a', 0},  {'B', 0}, {'.', 0}, {0, 75}, {0, 71},  {0, 59},
                                       {0, 75},   {13, 0},  {8, 0},   {27, 0}, {129, 0}, {0, 16}, {'z', 0}};
    std::vector<Key> got;
    // A wait for a key sleeps until an event: an event of no meaning now and then lets the
    // deadline end the test should a key never come.
    std::atomic<bool> done{false};
    std::thread waker([&] {
      while (!done) {
        std::this_thread::sleep_for(250ms);
        SDL_Event nudge{};
        nudge.type = SDL_USEREVENT;
        SDL_PushEvent(&nudge);
      }
    });
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (got.size() < expected.size() && std::chrono::steady_clock::now() < deadline) {
      while (const auto key = platform.take_key()) got.push_back(*key);
      platform.idle();
    }
    done = true;
    waker.join();
    EXPECT_EQ(typist.wait_for(5s), 0);
    EXPECT_EQ(got, expected);
  }
  SDL_Quit();
}

// The game as it is started, with its window on the X server and its sound on SDL's disk
// driver, which writes the device's samples to a file in real time.
TEST_F(X11Window, ClosingTheWindowMidTuneEndsTheProgramAtOnceWithStatus0) {
  const auto folder = scratch_folder("close");
  const auto sound = folder / "sound.raw";
  Child game = Child::start({KALVORINTH_PROGRAM, "--window"},
                            {xdotool_env(), "SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + sound.string(),
                             "KALVORINTH_FIXED_CLOCK=12:00:00.00", "ASAN_OPTIONS=detect_leaks=0"},
                            (folder / "stderr.txt").string());
  // The menu choice, a wrong answer: the wrong-answer tune (3.4 s) starts.
  Child typist = Child::start({"sh", "-c",
                               "xdotool search --sync --onlyvisible --name Kalvorinth windowfocus --sync %1 && "
                               "xdotool type --delay 50 1x && xdotool key Return"},
                              {xdotool_env()});
  ASSERT_EQ(typist.wait_for(20s), 0);

  // Wait until the tune sounds on the device: the disk driver writes 32-bit floats, mono.
  std::vector<float> samples;
  std::size_t first_sound = 0;
  eventually(
      [&] {
        const std::string raw = read_file(sound);
        samples.resize(raw.size() / sizeof(float));
        if (!samples.empty()) std::memcpy(samples.data(), raw.data(), samples.size() * sizeof(float));
        const auto it = std::find_if(samples.begin(), samples.end(), [](float s) { return s != 0.0F; });
        first_sound = static_cast<std::size_t>(it - samples.begin());
        return it != samples.end() && samples.size() - first_sound > 48000 / 4;
      },
      10s);
  ASSERT_GT(samples.size() - first_sound, 48000u / 4) << "the tune never reached the sound device";
  // The first note is C of octave 2.
  EXPECT_NEAR(pitch_of(samples, first_sound, first_sound + 48000 / 5, 48000), 262, 1);

  // A close request (SIGTERM reaches SDL as a quit, as the window's close button does)
  // while the tune still has seconds to go; the program does not wait for it: the device
  // has played less than the tune when it ends. (The time limit is a sanity bound, many
  // times the tenth of a second a close takes.)
  game.signal(SIGTERM);
  const auto status = game.wait_for(20s);
  ASSERT_TRUE(status.has_value()) << "the program did not end";
  EXPECT_EQ(*status, 0) << read_file(folder / "stderr.txt");
  EXPECT_LT(read_file(sound).size() / sizeof(float) - first_sound, 48000u * 34 / 10) << "the tune played out";
  std::filesystem::remove_all(folder);
}

// However the recorded game ended (its script used up, or the game's own Esc).
TEST_F(X11Window, AWatchedRecordingSaysSoInTheTitleAndHoldsItsEndUntilAKey) {
  struct Ending {
    const char* name;
    const char* script;
  };
  // Each long enough to be seen while it plays.
  for (const Ending& ending : {Ending{"used up", "key 1\ntype TE\nsleep 2\n"},
                               Ending{"the game's own Esc", "key 1\ntype TE\nsleep 2\nkey ESC\n"}}) {
    SCOPED_TRACE(ending.name);
    const auto folder = scratch_folder("watched");
    std::ofstream(folder / "game.script") << ending.script;
    Child game = Child::start({KALVORINTH_PROGRAM, "--window", "--mute", "--replay", (folder / "game.script").string()},
                              {xdotool_env(), "ASAN_OPTIONS=detect_leaks=0"}, (folder / "stderr.txt").string());
    // The title says that a recording is watched, then that it has ended; a key ends it.
    Child typist = Child::start({"sh", "-c",
                                 "xdotool search --sync --onlyvisible --name 'Kalvorinth: watching a recording' && "
                                 "xdotool search --sync --onlyvisible --name 'Kalvorinth: the recording has ended; "
                                 "press a key' windowfocus --sync %1 && xdotool key space"},
                                {xdotool_env()});
    EXPECT_EQ(typist.wait_for(20s), 0);
    EXPECT_EQ(game.wait_for(10s), 0);
    EXPECT_NE(read_file(folder / "stderr.txt").find("kalvorinth: the recording has ended\n"), std::string::npos);
    std::filesystem::remove_all(folder);
  }
}

// With --describe the title gives the question's description (a screen reader reads it):
// in mode 1 where the lit region lies, never its name. The wrong answer is kept in the
// progress record of the data folder.
TEST_F(X11Window, TheTitleDescribesTheQuestionAndTheAnswerIsKept) {
  const auto folder = scratch_folder("described");
  Child game = Child::start({KALVORINTH_PROGRAM, "--window", "--mute", "--describe"},
                            {xdotool_env(), "KALVORINTH_FIXED_CLOCK=12:00:00.00", "ASAN_OPTIONS=detect_leaks=0",
                             "XDG_DATA_HOME=" + (folder / "data").string()},
                            (folder / "stderr.txt").string());
  Child typist = Child::start({"sh", "-c",
                               "xdotool search --sync --onlyvisible --name Kalvorinth windowfocus --sync %1 && "
                               "xdotool type 1 && xdotool search --sync --onlyvisible --name 'Kalvorinth: A [a-z]* in the' "
                               "getwindowname %1 > '" + (folder / "title.txt").string() + "' && xdotool type ZZ && "
                               "xdotool key Return && sleep 0.3 && xdotool key space && sleep 0.3 && xdotool key Escape && "
                               "sleep 0.3 && xdotool key space"},
                              {xdotool_env()});
  EXPECT_EQ(typist.wait_for(20s), 0);
  EXPECT_EQ(game.wait_for(10s), 0);
  const std::string title = read_file(folder / "title.txt");
  EXPECT_EQ(title.rfind("Kalvorinth: A ", 0), 0u) << title;
  EXPECT_NE(title.find(". It borders "), std::string::npos) << title;
  const std::string record = read_file(folder / "data" / "kalvorinth" / "progress.txt");
  EXPECT_NE(record.find("\t1\t0\t"), std::string::npos) << record;
  EXPECT_NE(record.find("\tZZ\n"), std::string::npos) << record;
  std::filesystem::remove_all(folder);
}

TEST_F(X11Window, DestroyingTheWindowFromOutsideEndsTheProgramLikeAClose) {
  const auto folder = scratch_folder("destroyed");
  Child game = Child::start({KALVORINTH_PROGRAM, "--window", "--mute"},
                            {xdotool_env(), "KALVORINTH_FIXED_CLOCK=12:00:00.00", "ASAN_OPTIONS=detect_leaks=0"},
                            (folder / "stderr.txt").string());
  // The menu choice first, so that the game draws and waits on a window that then goes.
  Child closer = Child::start({"sh", "-c",
                               "xdotool search --sync --onlyvisible --name Kalvorinth windowfocus --sync %1 && "
                               "xdotool type 1 && sleep 0.2 && xdotool search --name Kalvorinth windowclose %1"},
                              {xdotool_env()});
  ASSERT_EQ(closer.wait_for(20s), 0);
  const auto status = game.wait_for(5s);
  ASSERT_TRUE(status.has_value()) << "the program did not end";
  EXPECT_EQ(*status, 0);
  EXPECT_EQ(read_file(folder / "stderr.txt"), "");
  std::filesystem::remove_all(folder);
}

// The window keeps what the player changed in it for the next game (settings.txt in the
// config folder): its place and size, then full screen; a damaged file is one line and the
// defaults. (Kept settings are off under a test clock, which these runs therefore lack.)
TEST_F(X11Window, TheWindowKeepsItsPlaceSizeAndFullScreenForTheNextGame) {
  const auto folder = scratch_folder("kept");
  const auto settings = folder / "kalvorinth" / "settings.txt";
  const auto play = [&](const std::string& then) {
    Child game = Child::start({KALVORINTH_PROGRAM, "--window", "--mute"},
                              {xdotool_env(), "XDG_CONFIG_HOME=" + folder.string(), "ASAN_OPTIONS=detect_leaks=0"},
                              (folder / "stderr.txt").string());
    const Ran seen = run({"sh", "-c",
                          "DISPLAY=" + display_.name() +
                              " xdotool search --sync --onlyvisible --name Kalvorinth getwindowgeometry %1 " + then});
    game.signal(SIGTERM);
    EXPECT_EQ(game.wait_for(10s), 0);
    return seen.out;
  };
  // At first as large as fits, centred; moved and resized, then closed.
  EXPECT_NE(play("windowmove %1 50 60 windowsize %1 800 600 sleep 0.5").find("Geometry: 960x720"), std::string::npos);
  EXPECT_NE(read_file(settings).find("\nfullscreen no\nwindow 50 60 800 600\nvolume 40\nmute no\n"),
            std::string::npos)
      << read_file(settings);
  // Where it was left; put in full screen, then closed.
  const std::string second = play("key --window %1 F11 sleep 0.5");
  EXPECT_NE(second.find("Position: 50,60"), std::string::npos) << second;
  EXPECT_NE(second.find("Geometry: 800x600"), std::string::npos) << second;
  EXPECT_NE(read_file(settings).find("\nfullscreen yes\nwindow 50 60 800 600\n"), std::string::npos)
      << read_file(settings);
  EXPECT_NE(play("").find("Geometry: 1280x1024"), std::string::npos) << "full screen again";
  EXPECT_EQ(read_file(folder / "stderr.txt"), "");

  std::ofstream(settings) << "fullscreen perhaps\n";
  EXPECT_NE(play("").find("Geometry: 960x720"), std::string::npos) << "the defaults";
  EXPECT_EQ(read_file(folder / "stderr.txt"), "kalvorinth: ignoring the settings in " + settings.string() +
                                                  ": line 1: fullscreen takes yes or no, not 'fullscreen perhaps'\n");
  std::filesystem::remove_all(folder);
}

// The X server's own picture of the screen, as 0xRRGGBB.
class ScreenGrab {
 public:
  explicit ScreenGrab(const std::string& name) : display_(XOpenDisplay(name.c_str())) {}
  ~ScreenGrab() {
    if (image_) XDestroyImage(image_);
    if (display_) XCloseDisplay(display_);
  }
  ScreenGrab(const ScreenGrab&) = delete;
  ScreenGrab& operator=(const ScreenGrab&) = delete;

  bool open() const { return display_ != nullptr; }
  void take() {
    if (image_) XDestroyImage(image_);
    const Window root = DefaultRootWindow(display_);
    XWindowAttributes a;
    XGetWindowAttributes(display_, root, &a);
    image_ = XGetImage(display_, root, 0, 0, static_cast<unsigned>(a.width), static_cast<unsigned>(a.height), AllPlanes,
                       ZPixmap);
  }
  std::uint32_t at(int x, int y) const {
    if (!image_ || x < 0 || y < 0 || x >= image_->width || y >= image_->height) return 0xFF000000u;
    return static_cast<std::uint32_t>(XGetPixel(image_, x, y)) & 0xFFFFFFu;
  }
  // Where a window is on the screen, by the X server.
  Rect place_of(Window window) const {
    XWindowAttributes a;
    if (!XGetWindowAttributes(display_, window, &a)) return {};
    int x = 0, y = 0;
    Window child = None;
    XTranslateCoordinates(display_, window, DefaultRootWindow(display_), 0, 0, &x, &y, &child);
    return {x, y, a.width, a.height};
  }

 private:
  Display* display_;
  XImage* image_ = nullptr;
};

// With no window manager nobody carries out SDL's full-screen request: the window covers
// the screen itself, and toggling back puts it where it was, each time with the picture
// laid out for the size the window really has.
TEST_F(X11Window, FullScreenWithoutAWindowManagerShowsTheWholePictureAndTogglesBack) {
  Frame picture;
  render_frame(headless_screen("key 1\n"), picture);
  setenv("DISPLAY", display_.name().c_str(), 1);
  setenv("SDL_VIDEODRIVER", "x11", 1);
  ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS), 0) << SDL_GetError();
  {
    Screen screen = headless_screen("key 1\n");
    MusicPlayer music;
    WindowDisplay display({});
    SpeakerOut speaker(music, {.mute = true});
    WindowGame platform(screen, display, music, speaker, std::nullopt);
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    ASSERT_TRUE(SDL_GetWindowWMInfo(display.window(), &info));
    ScreenGrab grab(display_.name());
    ASSERT_TRUE(grab.open());

    // Shows the picture until the X server has the window at `place` with the frame in it.
    const auto shows = [&](Rect place, const char* what) {
      const Rect frame = frame_layout(place.w, place.h, picture.width, picture.height, ScaleMode::SharpBilinear).frame;
      const auto at = [&](int x, int y) { return grab.at(place.x + x, place.y + y); };
      Rect seen;
      int mismatches = -1;
      std::string first;
      eventually([&] {
        platform.idle();
        seen = grab.place_of(info.info.x11.window);
        if (!(seen == place)) return false;
        grab.take();
        return (mismatches = frame_mismatches(picture, at, frame, &first)) == 0;
      }, 10s);
      EXPECT_EQ(seen, place) << what;
      EXPECT_EQ(mismatches, 0) << what << ": the first at " << first;
    };
    const Rect windowed = grab.place_of(info.info.x11.window);
    ASSERT_EQ(windowed.w, WindowDisplay::default_width);
    shows(windowed, "the window");
    for (const bool full : {true, false}) {
      push_press(SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_LALT);
      if (full) shows({0, 0, 1280, 1024}, "full screen");
      else shows(windowed, "the window after full screen");
      EXPECT_EQ(display.fullscreen(), full);
    }
  }
  SDL_Quit();
}

TEST(WindowProgram, HeadlessWavHoldsTheTuneAtItsTicks) {
  const auto folder = scratch_folder("wav");
  {
    std::ofstream script(folder / "wrong.script");
    script << "key 1\ntype X\nkey ENTER\n";
  }
  Child run = Child::start({KALVORINTH_PROGRAM, "--headless", "--script", (folder / "wrong.script").string(), "--shots",
                            folder.string(), "--trace", (folder / "trace.jsonl").string(), "--wav",
                            (folder / "tune.wav").string()},
                           {"ASAN_OPTIONS=detect_leaks=0"});
  ASSERT_EQ(run.wait_for(60s), 0);
  const std::string wav = read_file(folder / "tune.wav");
  ASSERT_GT(wav.size(), 44u);
  auto u32 = [&](std::size_t at) {
    return std::uint32_t(std::uint8_t(wav[at])) | std::uint32_t(std::uint8_t(wav[at + 1])) << 8 |
           std::uint32_t(std::uint8_t(wav[at + 2])) << 16 | std::uint32_t(std::uint8_t(wav[at + 3])) << 24;
  };
  EXPECT_EQ(wav.substr(0, 4), "RIFF");
  EXPECT_EQ(wav.substr(8, 8), "WAVEfmt ");
  EXPECT_EQ(u32(20) & 0xFFFF, 1u);        // PCM
  EXPECT_EQ(u32(20) >> 16, 1u);           // mono
  EXPECT_EQ(u32(24), 48000u);             // frames per second
  EXPECT_EQ(u32(32) >> 16, 16u);          // bits per sample
  EXPECT_EQ(u32(40), wav.size() - 44);    // the data's length

  // The first tone's tick, from the trace.
  std::istringstream trace(read_file(folder / "trace.jsonl"));
  std::uint64_t tick = 0;
  for (std::string line; std::getline(trace, line);) {
    if (line.find("\"event\":\"tone\"") != std::string::npos) {
      tick = std::stoull(line.substr(line.find("\"tick\":") + 7));
      break;
    }
  }
  ASSERT_GT(tick, 0u);
  std::vector<float> samples((wav.size() - 44) / 2);
  for (std::size_t i = 0; i < samples.size(); ++i)
    samples[i] = static_cast<float>(static_cast<std::int16_t>(std::uint16_t(std::uint8_t(wav[44 + 2 * i])) |
                                                              std::uint16_t(std::uint8_t(wav[45 + 2 * i])) << 8));
  const auto first = static_cast<std::size_t>(
      std::find_if(samples.begin(), samples.end(), [](float s) { return s != 0; }) - samples.begin());
  EXPECT_EQ(first, (tick * 2048 * 48000 + 1193179) / 1193180);
  EXPECT_NEAR(pitch_of(samples, first, first + 48000 / 5, 48000), 262, 1);
  std::filesystem::remove_all(folder);
}

TEST(WindowProgram, WindowIsAvailableOnlyWhereItCanBeSeen) {
  const char* names[] = {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"};
  for (const char* n : names) unsetenv(n);
  std::string why;
  EXPECT_FALSE(window_available(why));
  EXPECT_EQ(why, "no display to open a window on (DISPLAY and WAYLAND_DISPLAY are unset)");
  // SDL falls back on its offscreen driver where no X server answers; that shows nothing.
  const std::string nowhere = display_without_server();
  setenv("DISPLAY", nowhere.c_str(), 1);
  EXPECT_FALSE(window_available(why));
  EXPECT_EQ(why, "cannot open a window on DISPLAY=" + nowhere + ": no display server there accepts a connection");
  EXPECT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u);
  // Named outright, the offscreen driver is taken (the tests' own way to a window).
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  EXPECT_TRUE(window_available(why));
  SDL_Quit();
  for (const char* n : names) unsetenv(n);
}

TEST(WindowProgram, AskedForAWindowWithoutADisplayServerItSaysSoAtOnce) {
  const auto folder = scratch_folder("nowhere");
  const std::string nowhere = display_without_server();
  Child game = Child::start({KALVORINTH_PROGRAM, "--window"},
                            {"DISPLAY=" + nowhere, "WAYLAND_DISPLAY=", "SDL_VIDEODRIVER=", "ASAN_OPTIONS=detect_leaks=0"},
                            (folder / "stderr.txt").string());
  // A sanity bound, many times the start and the refused connection take, for a program
  // that waits on the display.
  EXPECT_EQ(game.wait_for(10s), 1);
  EXPECT_EQ(read_file(folder / "stderr.txt"),
            "kalvorinth: cannot open a window on DISPLAY=" + nowhere + ": no display server there accepts a connection\n");
  std::filesystem::remove_all(folder);
}

// Started from a terminal with a stale DISPLAY, the game plays in the terminal: keys typed
// there reach it, and Esc after the menu ends it with status 0.
TEST(WindowProgram, WithoutADisplayServerAPlainStartPlaysInTheTerminal) {
  KALVORINTH_NEED_PROGRAM("tmux");
  const auto folder = scratch_folder("tmux");
  const std::string socket = "kalvorinth-window-" + std::to_string(::getpid());
  const auto tmux = [&](std::vector<std::string> args) {
    args.insert(args.begin(), {"tmux", "-L", socket});
    return run(args).out;
  };
  const std::string command = "env -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER DISPLAY=" + display_without_server() +
                              " KALVORINTH_FIXED_CLOCK=12:00:00.00 ASAN_OPTIONS=detect_leaks=0 '" KALVORINTH_PROGRAM
                              "'; echo STATUS=$?; exec sleep 300";
  tmux({"-f", "/dev/null", "-u", "new-session", "-d", "-s", "t", "-x", "330", "-y", "110", "/bin/sh", "-c", command});
  // The terminal player takes the terminal's other screen.
  EXPECT_TRUE(eventually([&] { return tmux({"display-message", "-p", "-t", "t", "#{alternate_on}"}) == "1\n"; }, 10s))
      << tmux({"capture-pane", "-p", "-t", "t"});
  tmux({"send-keys", "-t", "t", "1"});
  tmux({"send-keys", "-t", "t", "Escape"});
  std::string pane;
  EXPECT_TRUE(eventually([&] { return (pane = tmux({"capture-pane", "-p", "-t", "t"})).find("STATUS=") != std::string::npos; }, 20s));
  EXPECT_NE(pane.find("STATUS=0"), std::string::npos) << pane;
  tmux({"kill-server"});
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace kalvorinth::sdl
