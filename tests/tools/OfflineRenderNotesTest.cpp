// The offline render of a demo song holds the notes a live play of it holds,
// at the same frames of audio, however much faster than real time it runs:
// the stage follows the rendered audio, one physics step per 1/60 s of it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "audioengine/EngineNotifications.h"
#include "audioengine/engine/NoteLog.h"
#include "tools/DemoSongRig.h"

namespace {

using namespace demotest;

constexpr uint32_t kFramesPerStep = kRate / kFps;

// A note as heard: its frame from the start of the play and what it plays.
struct Heard {
  uint64_t frame;
  NoteOn note;
  bool operator==(const Heard& o) const {
    return frame == o.frame && note.slot == o.note.slot && note.volume == o.note.volume &&
           note.pitch == o.note.pitch && note.length == o.note.length && note.pan == o.note.pan &&
           note.effect0 == o.note.effect0 && note.effect1 == o.note.effect1;
  }
};

std::ostream& operator<<(std::ostream& os, const Heard& h) {
  return os << "{frame " << h.frame << ", slot " << h.note.slot << ", volume " << h.note.volume << ", pitch "
            << h.note.pitch << ", length " << h.note.length << ", pan " << h.note.pan << "}";
}

// The engine's note log from `start`, up to `frames` frames after it.
std::vector<Heard> heardFrom(uint64_t start, uint64_t frames) {
  std::vector<Heard> heard;
  for (const NoteLog::Entry& e : AudioEngine::instance().noteLog().entries())
    if (e.frame >= start && e.frame - start < frames) heard.push_back({e.frame - start, e.note});
  return heard;
}

// The current pattern rendered offline; the frames it lasted in `frames`.
std::vector<Heard> renderOffline(MStage& stage, uint64_t* frames) {
  AudioEngine& engine = AudioEngine::instance();
  stage.physic_loop_step();  // as the home page does right after loading
  int ends = 0;
  auto token = tarvo::NotificationCenter::defaultCenter().addObserver(
      EngineNotifications::kExportEnd, [&](const tarvo::Notification&) { ++ends; });
  ExportRecController& exp = ExportRecController::instance();
  exp.freeSpace = [] { return uint64_t{1} << 40; };
  engine.noteLog().setEnabled(true);
  const uint64_t start = engine.framesRendered();
  exp.open();
  EXPECT_TRUE(exp.start(0, 0, true));
  tarvo::RunLoop::main().advance(0.02);  // the render begins 10 ms after the start
  // The main loop serves the render: nothing moves its clock meanwhile.
  for (long i = 0; i < 200000000L && ends == 0; ++i) tarvo::RunLoop::main().advance(0);
  EXPECT_EQ(ends, 1) << "the render ended";
  *frames = exp.framesTotal.load();
  exp.finish();
  exp.close();
  engine.noteLog().setEnabled(false);
  return heardFrom(start, *frames);
}

// The same pattern played live on the hand-driven clock for `frames` frames:
// each 1/60 s the audio is pulled, then the main loop runs one frame.
std::vector<Heard> playLive(MStage& stage, uint64_t frames) {
  AudioEngine& engine = AudioEngine::instance();
  stage.physic_loop_step();
  engine.noteLog().setEnabled(true);
  stage.play();
  const uint64_t start = engine.framesRendered();
  std::vector<float> l(kFramesPerStep), r(kFramesPerStep);
  tarvo::RunLoop& loop = tarvo::RunLoop::main();
  for (uint64_t done = 0; done < frames; done += kFramesPerStep) {
    engine.offlineBackend()->pull(l.data(), r.data(), kFramesPerStep);
    const uint64_t before = loop.frameCount();
    loop.advance(1.0 / kFps);
    EXPECT_EQ(loop.frameCount(), before + 1) << "one physics step per 1/60 s";
  }
  stage.pause();
  engine.noteLog().setEnabled(false);
  return heardFrom(start, frames);
}

class DemoSongRender : public ::testing::TestWithParam<const char*> {};

TEST_P(DemoSongRender, HoldsTheNotesOfALivePlayAtTheSameFrames) {
  uint64_t frames = 0;
  std::vector<Heard> rendered;
  {
    DemoSongRig rig;
    ASSERT_TRUE(rig.open(GetParam(), 0));
    rendered = renderOffline(rig.stage(), &frames);
  }
  ASSERT_GT(frames, uint64_t{kRate}) << "a pattern lasts seconds";
  DemoSongRig rig;
  ASSERT_TRUE(rig.open(GetParam(), 0));
  const std::vector<Heard> live = playLive(rig.stage(), frames);
  ASSERT_GT(live.size(), 10u) << "the live play is heard";
  EXPECT_EQ(rendered.size(), live.size());
  const size_t n = std::min(rendered.size(), live.size());
  for (size_t i = 0; i < n; ++i) ASSERT_EQ(rendered[i], live[i]) << "note " << i;
}

INSTANTIATE_TEST_SUITE_P(Bundle, DemoSongRender, ::testing::Values("0003", "0008"),
                         [](const ::testing::TestParamInfo<const char*>& i) {
                           return std::string("Song") + i.param;
                         });

}  // namespace
