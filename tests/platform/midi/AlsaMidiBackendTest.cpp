// The ALSA sequencer back end against the machine's sequencer. Machines
// without /dev/snd/seq (CI containers) skip these tests.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/audio/HostClock.h"
#include "platform/midi/AlsaMidiBackend.h"

namespace {

using tarvo::AlsaMidiBackend;
using tarvo::MidiEndpoint;

#define SKIP_WITHOUT_SEQUENCER()                      \
  if (!AlsaMidiBackend::sequencerDeviceExists())      \
  GTEST_SKIP() << "no /dev/snd/seq on this machine: " \
                  "the ALSA sequencer tests need one"

// Collects what a back end's input thread reports.
struct Collector : tarvo::MidiBackend::Listener {
  std::mutex mutex;
  std::condition_variable changed;
  int plugs = 0;
  std::vector<std::vector<uint8_t>> messages;
  void endpointsChanged() override {
    std::lock_guard<std::mutex> lock(mutex);
    ++plugs;
    changed.notify_all();
  }
  void received(uint32_t, uint64_t, const uint8_t* bytes, size_t size) override {
    std::lock_guard<std::mutex> lock(mutex);
    messages.emplace_back(bytes, bytes + size);
    changed.notify_all();
  }
  // Waits (bounded) until `done` holds; the bound only guards against a hang.
  template <class Fn>
  bool waitFor(Fn done) {
    std::unique_lock<std::mutex> lock(mutex);
    return changed.wait_for(lock, std::chrono::seconds(10), done);
  }
};

bool lists(const std::vector<MidiEndpoint>& list, uint32_t client, const std::string& name) {
  return std::any_of(list.begin(), list.end(),
                     [&](const MidiEndpoint& e) { return (e.reference >> 8) == client && e.name == name; });
}

TEST(AlsaMidiBackend, OwnPortsHotPlugAndMessagesBetweenTwoClients) {
  SKIP_WITHOUT_SEQUENCER();
  Collector app, other;
  AlsaMidiBackend a;
  ASSERT_TRUE(a.open("Tarvo", &app));
  const uint32_t aClient = static_cast<uint32_t>(a.clientId());
  EXPECT_TRUE(lists(a.sources(), aClient, "Tarvo"));
  EXPECT_TRUE(lists(a.destinations(), aClient, "Tarvo"));

  AlsaMidiBackend b;
  ASSERT_TRUE(b.open("Other", &other));
  ASSERT_TRUE(app.waitFor([&] { return app.plugs > 0; }));
  const uint32_t bClient = static_cast<uint32_t>(b.clientId());
  ASSERT_TRUE(lists(a.sources(), bClient, "Other"));

  // B's source reaches A once A connects to it; B sends to A's destination directly.
  ASSERT_TRUE(a.connectSource((bClient << 8) | 0));
  const uint8_t note[] = {0x90, 60, 100};
  ASSERT_TRUE(b.send((aClient << 8) | 1, note, 3, 0));
  ASSERT_TRUE(app.waitFor([&] { return !app.messages.empty(); }));
  EXPECT_EQ(app.messages[0], (std::vector<uint8_t>{0x90, 60, 100}));

  // A message scheduled ahead arrives; dropped output does not.
  const uint8_t clock[] = {0xF8};
  ASSERT_TRUE(b.send((aClient << 8) | 1, clock, 1, tarvo::HostClock::now() + 50'000'000));
  ASSERT_TRUE(app.waitFor([&] { return app.messages.size() == 2; }));
  EXPECT_EQ(app.messages[1], std::vector<uint8_t>{0xF8});
  ASSERT_TRUE(b.send((aClient << 8) | 1, clock, 1, tarvo::HostClock::now() + 5'000'000'000ull));
  b.dropOutput();

  const int plugsBefore = app.plugs;
  b.close();
  ASSERT_TRUE(app.waitFor([&] { return app.plugs > plugsBefore; }));
  EXPECT_FALSE(lists(a.sources(), bClient, "Other"));
  EXPECT_EQ(app.messages.size(), 2u);
}

TEST(AlsaMidiBackend, WithoutTheDeviceOpenFails) {
  if (AlsaMidiBackend::sequencerDeviceExists()) GTEST_SKIP() << "this machine has a sequencer";
  AlsaMidiBackend a;
  Collector c;
  EXPECT_FALSE(a.open("Tarvo", &c));
  EXPECT_FALSE(a.isOpen());
  EXPECT_TRUE(a.sources().empty());
  const uint8_t note[] = {0x90, 60, 100};
  EXPECT_FALSE(a.send(0x1400, note, 3, 0));
  a.dropOutput();
  a.close();
}

}  // namespace
