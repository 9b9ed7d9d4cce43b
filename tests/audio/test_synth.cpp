// SPDX-License-Identifier: MIT
// The speaker's sound: both tunes rendered at 48 kHz, note by note, with the frames at
// which each note starts and stops, and the pitch inside it.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/audio/synth.h"
#include "services/music/music.h"

namespace kalvorinth::audio {
namespace {

constexpr std::uint32_t rate = 48000;

struct Note {
  std::uint32_t hz;
  std::uint32_t sounding_ticks;
  std::uint32_t silent_ticks;  // the gap, and any pause after it
};

struct Tune {
  const char* name;
  const char* music;
  std::vector<Note> notes;
};

// The tunes' notes as the music strings define them (tempo 250, normal articulation).
const std::vector<Tune> tunes = {
    {"wrong",
     "MBT250O2L2CP55L5CCL2CL4D#L4DDCCO1BO2L2C",
     {{262, 252, 36 + 9}, {262, 99, 13}, {262, 99, 13}, {262, 252, 36}, {311, 126, 18}, {294, 126, 18},
      {294, 126, 18}, {262, 126, 18}, {262, 126, 18}, {247, 126, 18}, {262, 252, 36}}},
    {"correct",
     "MBT250L8O3CO2AL4FAO3CL2FL8AGL4FO2ABO3L4C",
     {{523, 63, 9}, {440, 63, 9}, {349, 126, 18}, {440, 126, 18}, {523, 126, 18}, {699, 252, 36},
      {880, 63, 9}, {784, 63, 9}, {699, 126, 18}, {440, 126, 18}, {494, 126, 18}, {523, 126, 18}}},
};

// The exact frame of a tick: k * 2048 * 48000 / 1193180, rounded up.
std::uint64_t frame_of(std::uint64_t tick) { return (tick * 2048 * rate + 1193179) / 1193180; }

struct Span {
  std::size_t begin;
  std::size_t end;
};

// Runs of sound between stretches of exact silence (a sounding tone is never zero twice
// in a row).
std::vector<Span> sounding_spans(const std::vector<float>& samples) {
  std::vector<Span> spans;
  std::size_t i = 0;
  while (i < samples.size()) {
    while (i < samples.size() && samples[i] == 0.0F) ++i;
    if (i == samples.size()) break;
    const std::size_t begin = i;
    while (i < samples.size() && !(samples[i] == 0.0F && (i + 1 == samples.size() || samples[i + 1] == 0.0F))) ++i;
    spans.push_back({begin, i});
  }
  return spans;
}

// Pitch from the first and last rising zero crossings, placed between frames.
double measured_hz(const std::vector<float>& samples, Span span) {
  double first = -1;
  double last = -1;
  int crossings = 0;
  for (std::size_t i = span.begin + 1; i < span.end; ++i) {
    if (samples[i - 1] < 0.0F && samples[i] >= 0.0F) {
      const double at = static_cast<double>(i - 1) + samples[i - 1] / (samples[i - 1] - samples[i]);
      if (first < 0) first = at;
      last = at;
      ++crossings;
    }
  }
  if (crossings < 2) return 0;
  return (crossings - 1) * static_cast<double>(rate) / (last - first);
}

std::vector<float> render_tune(const char* music, std::uint64_t frames) {
  MusicPlayer player;
  Speaker speaker(player, rate, amplitude_for_volume(40));
  player.play_music_string(music, [] {});
  std::vector<float> out(frames);
  // Odd-sized buffers, so that ticks fall anywhere within them.
  for (std::size_t at = 0; at < frames;) {
    const std::size_t n = std::min<std::size_t>(333, frames - at);
    speaker.render(out.data() + at, n);
    at += n;
  }
  EXPECT_FALSE(player.playing());
  return out;
}

TEST(Synth, TunesSoundEachNoteOnItsExactFramesAndPitch) {
  for (const Tune& tune : tunes) {
    SCOPED_TRACE(tune.name);
    std::uint64_t total_ticks = 0;
    for (const Note& n : tune.notes) total_ticks += n.sounding_ticks + n.silent_ticks;
    const std::vector<float> samples = render_tune(tune.music, frame_of(total_ticks + 10));
    const std::vector<Span> spans = sounding_spans(samples);
    ASSERT_EQ(spans.size(), tune.notes.size());
    // The first entry is taken at tick 1 after the tune was queued.
    std::uint64_t tick = 1;
    for (std::size_t i = 0; i < spans.size(); ++i) {
      SCOPED_TRACE("note " + std::to_string(i + 1));
      const Note& note = tune.notes[i];
      EXPECT_EQ(spans[i].begin, frame_of(tick));
      EXPECT_EQ(spans[i].end, frame_of(tick + note.sounding_ticks));
      EXPECT_NEAR(measured_hz(samples, spans[i]), note.hz, 0.5);
      tick += note.sounding_ticks + note.silent_ticks;
    }
  }
}

TEST(Synth, LevelIsModerateAndBandLimited) {
  const std::vector<float> samples = render_tune("MBT250O2L2C", frame_of(300));
  float peak = 0;
  for (float s : samples) peak = std::max(peak, std::abs(s));
  EXPECT_LE(peak, amplitude_for_volume(40) * 1.01F);
  EXPECT_GT(peak, 0.05F);
  // Each edge is spread over two frames: some frames lie strictly between the levels.
  int between = 0;
  for (float s : samples) between += (s != 0.0F && std::abs(s) < peak * 0.99F);
  EXPECT_GT(between, 100);
  EXPECT_EQ(amplitude_for_volume(0), 0.0F);
  EXPECT_EQ(amplitude_for_volume(100), 0.5F);
}

// Frames passed over in silence (the window holds its device still while the game waits
// for a key) count as rendered silence: the same ticks, and a tune queued after them
// sounds on the same frames.
TEST(Synth, SkippedSilenceKeepsTheTicksOfRenderedSilence) {
  for (const std::uint64_t frames : {std::uint64_t{0}, std::uint64_t{1}, frame_of(1) - 1, frame_of(1),
                                     frame_of(1) + 1, std::uint64_t{48000} * 3 + 7}) {
    SCOPED_TRACE(frames);
    MusicPlayer rendered_music;
    MusicPlayer skipped_music;
    Speaker rendered(rendered_music, rate, amplitude_for_volume(40));
    Speaker skipped(skipped_music, rate, amplitude_for_volume(40));
    std::vector<float> silence(frames);
    for (std::size_t at = 0; at < frames; at += 333) {
      rendered.render(silence.data() + at, std::min<std::size_t>(333, frames - at));
    }
    skipped.skip(frames);
    EXPECT_EQ(skipped.ticks_run(), rendered.ticks_run());
    EXPECT_EQ(skipped.frames_rendered(), rendered.frames_rendered());

    rendered_music.play_music_string(tunes[1].music, [] {});
    skipped_music.play_music_string(tunes[1].music, [] {});
    std::vector<float> a(frame_of(1700));
    std::vector<float> b(a.size());
    rendered.render(a.data(), a.size());
    skipped.render(b.data(), b.size());
    EXPECT_EQ(a, b);
    EXPECT_EQ(sounding_spans(a).size(), tunes[1].notes.size());
  }
}

// The headless WAV path times the same entries from outside; it must give the same sound.
TEST(Synth, RecordingOfTickEventsEqualsTheLiveSpeaker) {
  const std::vector<float> live = render_tune(tunes[1].music, frame_of(1700));
  std::vector<std::int16_t> pcm;
  const auto keep = [&](const std::int16_t* samples, std::size_t count) { pcm.insert(pcm.end(), samples, samples + count); };
  ToneRecording recording(keep, rate, amplitude_for_volume(40));
  std::uint64_t tick = 1;
  for (const Note& n : tunes[1].notes) {
    recording.tone_at(tick, n.hz);
    recording.tone_at(tick + n.sounding_ticks, 0);
    tick += n.sounding_ticks + n.silent_ticks;
  }
  recording.end_at(1700 * 1);
  EXPECT_EQ(recording.frames(), pcm.size());
  ASSERT_GE(live.size(), pcm.size());
  ASSERT_GT(pcm.size(), frame_of(1584));
  for (std::size_t i = 0; i < pcm.size(); ++i) {
    ASSERT_NEAR(pcm[i], std::lrint(live[i] * 32767.0F), 1) << "frame " << i;
  }
}

}  // namespace
}  // namespace kalvorinth::audio
