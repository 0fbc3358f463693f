// The host callback record over a transport: what each procedure answers, and
// records replaced ten thousand times while a render thread keeps calling them.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "audioengine/interapp/HostCallbackInfo.h"
#include "audioengine/interapp/IAAController.h"
#include "audioengine/interapp/InterAppFakes.h"

using interapptest::FakeEndpoint;
using interapptest::FakeServices;
using interapptest::FakeTransport;

TEST(HostCallbackInfo, BeatAndTempoAnswerOnlyWithMusicalTime) {
  FakeTransport t;
  auto info = HostCallbackInfo::over(t);
  double beat = -1, tempo = -1;
  t.position.bbtValid = false;
  EXPECT_EQ(info->beatAndTempoProc(info->hostUserData, &beat, &tempo), kHostCallbackUnavailable);
  EXPECT_EQ(tempo, -1);
  t.position = {};
  t.position.bbtValid = true;
  t.position.bar = 3;
  t.position.beat = 2;
  t.position.tick = 960;
  t.position.ticksPerBeat = 1920;
  t.position.beatsPerBar = 4;
  t.position.beatsPerMinute = 90;
  EXPECT_EQ(info->beatAndTempoProc(info->hostUserData, &beat, &tempo), kHostCallbackNoError);
  EXPECT_DOUBLE_EQ(beat, 9.5);
  EXPECT_DOUBLE_EQ(tempo, 90);
  // Called with no outputs it only says whether it can answer.
  EXPECT_EQ(info->beatAndTempoProc(info->hostUserData, nullptr, nullptr), kHostCallbackNoError);
  uint32_t toNext = 0, denominator = 0;
  float numerator = 0;
  double downBeat = -1;
  EXPECT_EQ(info->musicalTimeLocationProc(info->hostUserData, &toNext, &numerator, &denominator, &downBeat),
            kHostCallbackNoError);
  EXPECT_EQ(toNext, 14700u);  // half a beat at 90 BPM
  EXPECT_EQ(numerator, 4);
  EXPECT_EQ(denominator, 4u);
  EXPECT_EQ(downBeat, 8);
}

TEST(HostCallbackInfo, TheTransportStatesGiveRollingAndThePosition) {
  FakeTransport t;
  auto info = HostCallbackInfo::over(t);
  t.play(120, 48000);
  bool playing = false, recording = true, changed = true, cycling = true;
  double sample = 0, start = -1, end = -1;
  ASSERT_EQ(info->transportStateProc2(info->hostUserData, &playing, &recording, &changed, &sample, &cycling,
                                      &start, &end),
            kHostCallbackNoError);
  EXPECT_TRUE(playing);
  EXPECT_FALSE(recording);
  EXPECT_FALSE(changed);
  EXPECT_FALSE(cycling);
  EXPECT_EQ(sample, 48000);
  t.position.rolling = false;
  ASSERT_EQ(
      info->transportStateProc(info->hostUserData, &playing, nullptr, &sample, nullptr, nullptr, nullptr),
      kHostCallbackNoError);
  EXPECT_FALSE(playing);
  t.fails = true;
  EXPECT_EQ(info->transportStateProc2(info->hostUserData, &playing, nullptr, nullptr, nullptr, nullptr,
                                      nullptr, nullptr),
            kHostCallbackUnavailable);
}

// The main thread fetches the record again and again while a render thread
// calls the one it sees; replaced records go through the releaser. Under
// AddressSanitizer a record freed while a cycle still used it would abort.
TEST(HostCallbackInfo, TenThousandRefetchesBesideAReadingRenderThread) {
  IAAController::resetForTests();
  FakeEndpoint endpoint;
  FakeServices services;
  IAAController& iaa = IAAController::instance();
  iaa.setServices(&services);
  endpoint.transport.play(90, 0);
  iaa.startEngine(&endpoint, 0);
  endpoint.connected = true;
  iaa.checkIsConnected();
  std::atomic<bool> done{false};
  std::atomic<uint64_t> answered{0};
  std::thread render([&] {
    while (!done.load()) {
      services.releaser.beginCycle();
      double tempo = 0;
      if (iaa.hostTempo(&tempo) && tempo == 90) answered.fetch_add(1);
      services.releaser.endCycle();
    }
  });
  // Refetching goes on until the render thread has had its turn too: a fast
  // build can finish ten thousand refetches before that thread first runs.
  for (int i = 0; i < 10000 || answered.load() == 0; ++i) {
    iaa.getHostCallBackInfo();
    services.runMain();
    services.releaser.collect();
  }
  done = true;
  render.join();
  EXPECT_GT(answered.load(), 0u);
  EXPECT_NE(iaa.callBackInfo(), nullptr);
  services.releaser.collect();
  EXPECT_EQ(services.releaser.pendingCount(), 0u);
  IAAController::resetForTests();
}
