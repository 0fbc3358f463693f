// A note that takes over a sounding voice while the render thread is rendering
// starts from its first frame in the buffer it was played in (or the next one,
// when it lands after that buffer began): the render thread never writes the
// old note's position or end over the new note.
//
// How: a real render thread pulls the offline back end, one 256-frame buffer at
// a time, only as far as the main thread allows. The main thread plays a note
// while buffers are being rendered, lets a few more buffers render, and then,
// with the render thread idle, reads the position of the voice it played: the
// number of buffers the note has sounded tells which buffer it started in.
#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <thread>

#include "audioengine/EngineFixture.h"

using namespace enginetest;

namespace {

constexpr uint32_t kBuffer = 256;
volatile uint64_t busy = 0;  // written by the busy loop, so that it is not optimised away

// Runs the offline back end on its own thread, buffer by buffer, up to a
// number of buffers the main thread grants.
class GrantedRenderThread {
 public:
  explicit GrantedRenderThread(tarvo::OfflineAudioBackend& backend)
      : thread_([this, &backend] {
          std::vector<float> l(kBuffer), r(kBuffer);
          while (!quit_.load(std::memory_order_acquire)) {
            if (finished_.load(std::memory_order_relaxed) < granted_.load(std::memory_order_acquire)) {
              backend.pull(l.data(), r.data(), kBuffer);
              finished_.fetch_add(1, std::memory_order_release);
              // Pairs with the fence after the note call: a buffer that starts after the
              // main thread saw the count below it also sees the note.
              std::atomic_thread_fence(std::memory_order_seq_cst);
            } else {
              std::this_thread::yield();
            }
          }
        }) {}
  ~GrantedRenderThread() {
    quit_.store(true, std::memory_order_release);
    thread_.join();
  }
  uint64_t finished() const { return finished_.load(std::memory_order_acquire); }
  void grant(uint64_t buffers) { granted_.store(buffers, std::memory_order_release); }
  void waitUntilFinished(uint64_t buffers) const {
    while (finished() < buffers) std::this_thread::yield();
  }

 private:
  std::atomic<uint64_t> granted_{0};
  std::atomic<uint64_t> finished_{0};
  std::atomic<bool> quit_{false};
  std::thread thread_;
};

}  // namespace

class VoiceReuse : public EngineTest {};

TEST_F(VoiceReuse, ANoteOnABusyVoiceStartsInTheBufferItWasPlayedIn) {
  // One second of sound: a voice is reused (every 30 notes, about 90 buffers)
  // long before its note could end.
  writeSample(bundle / "long_1.caf", 44100,
              [](int, int i) { return 0.001f * static_cast<float>(i % 50 + 1); });
  AudioEngine& e = startEngine();
  e.loadAudioData(0, "long_1", {});
  GrantedRenderThread render(*e.offlineBackend());
  // How long a buffer takes, in turns of a busy loop, so that the notes land
  // anywhere in a buffer, over every voice's turn.
  uint64_t turnsPerBuffer = 0;
  for (int i = 0; i < 20; ++i) {
    const uint64_t target = render.finished() + 1;
    render.grant(target);
    while (render.finished() < target) ++turnsPerBuffer;
  }
  std::mt19937 random(7);
  std::uniform_int_distribution<uint64_t> spin(0, turnsPerBuffer / 20);

  int late = 0;
  constexpr int kNotes = 3000;
  for (int note = 0; note < kNotes; ++note) {
    const uint64_t before = render.finished();
    render.grant(before + 3);
    // Land the note at a different moment of the buffer being rendered each time.
    for (uint64_t i = spin(random); i > 0; --i) busy = i;
    e.playSound(0, 1, 1, 1, 0.5f, false, false);
    // Without it the count below could be read before the note is visible to the render
    // thread (a store followed by a load), and the next buffer could miss the note.
    std::atomic_thread_fence(std::memory_order_seq_cst);
    const uint64_t after = render.finished();
    const uint64_t end = after + 3;
    render.grant(end);
    render.waitUntilFinished(end);

    // The render thread is idle now: the record holds this note's state.
    const int voice = e.currentSoundIndex();
    const SoundInstanceStruct& v = e.playingVoice(voice);
    const uint32_t position = v.sampleIndex.load();
    ASSERT_EQ(position % kBuffer, 0u) << "note " << note;
    const uint64_t buffersSounded = position / kBuffer;
    // Started in buffer `end - buffersSounded`: the one rendering when the note
    // was played (`before` at the earliest) or the next after the call (`after`).
    const bool startedInTime =
        v.isRunning.load() && buffersSounded <= end - before && end - buffersSounded <= after + 1;
    if (!startedInTime) {
      ++late;
      ADD_FAILURE() << "note " << note << " on voice " << voice << ": played during buffers " << before
                    << ".." << after << ", position " << position << " after buffer " << end << ", running "
                    << v.isRunning.load();
    }
    if (late > 10) break;
  }
  EXPECT_EQ(late, 0);
}
