// Step notes from the sequencer clock to a note-marked MIDI destination: the
// offline back end pulls buffers on a real render thread, the clock queues the
// sounding tracks' notes at their buffer's host time, the front end's output
// sends them with their note-offs, and stop flushes the output. The render
// thread neither allocates nor frees while it does.
//
// How: this executable replaces the global operator new/delete with counting
// versions that count only on a thread that set the thread_local `inRender` flag.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <new>
#include <thread>

#include "audioengine/midi/MidiClockHost.h"
#include "audioengine/midi/MidiFrontEndFixture.h"
#include "audioengine/sequencer/AESequencer.h"
#include "audioengine/session/Session.h"
#include "platform/audio/AudioBuffers.h"
#include "platform/audio/AudioController.h"
#include "platform/audio/OfflineAudioBackend.h"

namespace {

thread_local bool inRender = false;
std::atomic<int> allocations{0};
std::atomic<int> frees{0};

void* countedAlloc(size_t n) {
  if (inRender) allocations.fetch_add(1);
  void* p = std::malloc(n ? n : 1);
  if (!p) throw std::bad_alloc();
  return p;
}
void countedFree(void* p) {
  if (!p) return;
  if (inRender) frees.fetch_add(1);
  std::free(p);
}

}  // namespace

void* operator new(size_t n) {
  return countedAlloc(n);
}
void* operator new[](size_t n) {
  return countedAlloc(n);
}
void operator delete(void* p) noexcept {
  countedFree(p);
}
void operator delete[](void* p) noexcept {
  countedFree(p);
}
void operator delete(void* p, size_t) noexcept {
  countedFree(p);
}
void operator delete[](void* p, size_t) noexcept {
  countedFree(p);
}

namespace {

using miditest::MidiFrontEndTest;

TEST_F(MidiFrontEndTest, StepNotesLeaveAtTheirBufferTimeWithoutRenderAllocations) {
  const tarvo::MidiEndpoint synth{0x1800, "Synth", "Module"};
  MidiFrontEnd& fe = start({}, {synth});
  fe.setMidiDestinationWithNotes(synth.reference, true);
  MidiMap& map = controller().map();
  const int notes[] = {60, 62, 64, -1};  // track 3 has no binding and sends nothing
  for (int track = 0; track < 3; ++track) {
    map.setLearningMappingIndex(track);
    map.learnNote(notes[track]);
  }

  auto session = std::make_shared<Session>("midi");
  for (int track : {0, 2, 3}) session->setStepEvent(0, 0, track, true, 1.0f);
  Sequencer& seq = Sequencer::instance();
  seq.updateWithSession(session);
  seq.setBpm(120);
  miditest::MidiClockHost host;
  host.session = session.get();
  auto clock = std::make_shared<AESequencer>(seq, host);
  auto device = std::make_unique<tarvo::OfflineAudioBackend>();
  tarvo::OfflineAudioBackend* offline = device.get();
  tarvo::AudioController audio(std::move(device));
  audio.addTimingReceiver(clock);
  ASSERT_TRUE(audio.start(nullptr));

  controller().play();
  EXPECT_EQ(controller().status(), 1);
  seq.play();
  uint64_t firstBufferTime = 0;
  std::thread render([&] {
    tarvo::AudioBuffers out(256);
    inRender = true;
    for (int i = 0; i < 200; ++i) {
      offline->pull(out);
      if (i == 0) firstBufferTime = offline->hostTime();
    }
    inRender = false;
  });
  render.join();
  EXPECT_EQ(allocations.load(), 0);
  EXPECT_EQ(frees.load(), 0);
  EXPECT_EQ(controller().status(), 3);

  fe.pumpOutput(0);
  const auto sent = backend->sent();
  ASSERT_EQ(sent.size(), 4u);
  const uint64_t off = firstBufferTime + 112'500'000;  // 13.5 / 120 s later
  EXPECT_EQ(sent[0].bytes, (std::vector<uint8_t>{0x90, 60, 127}));
  EXPECT_EQ(sent[0].hostTime, firstBufferTime);
  EXPECT_EQ(sent[1].bytes, (std::vector<uint8_t>{0x80, 60, 0}));
  EXPECT_EQ(sent[1].hostTime, off);
  EXPECT_EQ(sent[2].bytes, (std::vector<uint8_t>{0x90, 64, 127}));
  EXPECT_EQ(sent[2].hostTime, firstBufferTime);
  EXPECT_EQ(sent[3].hostTime, off);
  for (const auto& s : sent) EXPECT_EQ(s.destination, synth.reference);

  controller().stop();
  EXPECT_EQ(backend->drops, 1);
  EXPECT_EQ(controller().status(), 0);
  audio.stop();
}

}  // namespace
