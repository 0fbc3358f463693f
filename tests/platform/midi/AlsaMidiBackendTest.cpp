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

// Checks the ALSA back end at three depths: the translation of port information with no device,
// two back ends in one process that see and message each other as separate sequencer clients, and
// a failed open where the device is missing. Each back end reports to a Collector, whose counters
// its callbacks change under a mutex and on which the test waits. The skip macro has to stand
// directly in a test body, because GTEST_SKIP returns from the function it is in.
#define SKIP_WITHOUT_SEQUENCER()                      \
  if (!AlsaMidiBackend::sequencerDeviceExists())      \
  GTEST_SKIP() << "no /dev/snd/seq on this machine: " \
                  "the ALSA sequencer tests need one"

// Collects what a back end's input thread reports.
struct Collector : tarvo::MidiBackend::Listener {
  // Guards plugs and messages. waitFor evaluates its predicate with this mutex held, so a
  // predicate must not lock it again.
  std::mutex mutex;
  std::condition_variable changed;
  int plugs = 0;
  std::vector<std::vector<uint8_t>> messages;
  void endpointsChanged() override {
    std::lock_guard<std::mutex> lock(mutex);
    ++plugs;
    changed.notify_all();
  }
  // Copies the bytes, so a stored message does not depend on the caller's buffer. The source and
  // the host time are not kept.
  void received(uint32_t, uint64_t, const uint8_t* bytes, size_t size) override {
    std::lock_guard<std::mutex> lock(mutex);
    messages.emplace_back(bytes, bytes + size);
    changed.notify_all();
  }
  // Waits (bounded) until `done` holds; the bound only guards against a hang.
  template <class Fn>
  bool waitFor(Fn done) {
    std::unique_lock<std::mutex> lock(mutex);
    // The predicate is tested before the first sleep, so news that came before the call is not
    // missed. On timeout the result is the predicate's last value, so a condition that never holds
    // gives false after ten seconds.
    return changed.wait_for(lock, std::chrono::seconds(10), done);
  }
};

// The result points into the list passed in, so the caller must keep that vector alive while using
// it; null means no match.
const MidiEndpoint* find(const std::vector<MidiEndpoint>& list, uint32_t client, const std::string& name) {
  const auto it = std::find_if(list.begin(), list.end(), [&](const MidiEndpoint& e) {
    // A reference holds the client above the low eight bits and the port in them: 0x1801 >> 8 is
    // 0x18, client 24.
    return (e.reference >> 8) == client && e.name == name;
  });
  return it == list.end() ? nullptr : &*it;
}

// Fit for a temporary list, since the pointer is compared and dropped before the call returns.
bool lists(const std::vector<MidiEndpoint>& list, uint32_t client, const std::string& name) {
  return find(list, client, name) != nullptr;
}

// What the sequencer's port and client information becomes; needs no device.
TEST(AlsaMidiBackend, DescribesAPortFromTheSequencersInformation) {
  struct Case {
    const char* what;
    unsigned caps;
    int channels;
    snd_seq_client_type_t clientType;
    bool readable, writable, driverPort;
  };
  // Both bits are needed for an endpoint to count as readable; the last case sets only the plain
  // read bit and expects false.
  constexpr unsigned kRead = SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ;
  constexpr unsigned kWrite = SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE;
  const Case cases[] = {
      {"an application's source", kRead, 16, SND_SEQ_USER_CLIENT, true, false, false},
      {"an application's destination", kWrite, 16, SND_SEQ_USER_CLIENT, false, true, false},
      {"a card's port both ways", kRead | kWrite | SND_SEQ_PORT_CAP_DUPLEX, 16, SND_SEQ_KERNEL_CLIENT, true,
       true, true},
      {"read without subscription", SND_SEQ_PORT_CAP_READ, 0, SND_SEQ_KERNEL_CLIENT, false, false, true},
  };
  snd_seq_port_info_t* port = nullptr;
  ASSERT_EQ(snd_seq_port_info_malloc(&port), 0);
  // One port object serves all cases, so every field that is checked is set anew on each pass.
  for (const Case& c : cases) {
    snd_seq_port_info_set_client(port, 24);
    snd_seq_port_info_set_port(port, 1);
    snd_seq_port_info_set_name(port, "MIDI 1");
    snd_seq_port_info_set_capability(port, c.caps);
    snd_seq_port_info_set_midi_channels(port, c.channels);
    // Port information carries the client's number but not its name or type, so those two are
    // passed separately.
    const MidiEndpoint e = AlsaMidiBackend::describePort(port, "Keystation", c.clientType);
    // (24 << 8) | 1 = 0x1800 + 1 = 0x1801.
    EXPECT_EQ(e.reference, 0x1801u) << c.what;
    EXPECT_EQ(e.name, "MIDI 1") << c.what;
    EXPECT_EQ(e.clientName, "Keystation") << c.what;
    EXPECT_EQ(e.readable, c.readable) << c.what;
    EXPECT_EQ(e.writable, c.writable) << c.what;
    EXPECT_EQ(e.midiChannels, c.channels) << c.what;
    EXPECT_EQ(e.driverPort, c.driverPort) << c.what;
  }
  // Reached even after a mismatch, because the loop uses EXPECT, which does not return as ASSERT
  // would.
  snd_seq_port_info_free(port);
}

TEST(AlsaMidiBackend, OwnPortsHotPlugAndMessagesBetweenTwoClients) {
  SKIP_WITHOUT_SEQUENCER();
  // Declared before the back ends and so destroyed after them: the listener pointers stay valid
  // for as long as the back ends exist.
  Collector app, other;
  AlsaMidiBackend a;
  ASSERT_TRUE(a.open("Tarvo", &app));
  const uint32_t aClient = static_cast<uint32_t>(a.clientId());
  // Our own ports: an application's, one each way, on the 16 channels.
  const std::vector<MidiEndpoint> ownSources = a.sources(), ownDestinations = a.destinations();
  const MidiEndpoint* source = find(ownSources, aClient, "Tarvo");
  const MidiEndpoint* destination = find(ownDestinations, aClient, "Tarvo");
  // ASSERT ends the test here, before the null pointers would be dereferenced below.
  ASSERT_NE(source, nullptr);
  ASSERT_NE(destination, nullptr);
  EXPECT_EQ(source->clientName, "Tarvo");
  EXPECT_TRUE(source->readable && !source->writable);
  EXPECT_TRUE(destination->writable && !destination->readable);
  EXPECT_EQ(source->midiChannels, 16);
  EXPECT_FALSE(source->driverPort || destination->driverPort);

  AlsaMidiBackend b;
  ASSERT_TRUE(b.open("Other", &other));
  ASSERT_TRUE(app.waitFor([&] { return app.plugs > 0; }));
  const uint32_t bClient = static_cast<uint32_t>(b.clientId());
  ASSERT_TRUE(lists(a.sources(), bClient, "Other"));

  // B's source reaches A once A connects to it; B sends to A's destination directly.
  ASSERT_TRUE(a.connectSource((bClient << 8) | 0));
  const uint8_t note[] = {0x90, 60, 100};
  // Port 1 of a client is its destination and port 0 its source, hence the | 1 here and the | 0
  // above.
  ASSERT_TRUE(b.send((aClient << 8) | 1, note, 3, 0));
  ASSERT_TRUE(app.waitFor([&] { return !app.messages.empty(); }));
  EXPECT_EQ(app.messages[0], (std::vector<uint8_t>{0x90, 60, 100}));

  // A message scheduled ahead arrives; dropped output does not.
  const uint8_t clock[] = {0xF8};
  ASSERT_TRUE(b.send((aClient << 8) | 1, clock, 1, tarvo::HostClock::now() + 50'000'000));
  ASSERT_TRUE(app.waitFor([&] { return app.messages.size() == 2; }));
  EXPECT_EQ(app.messages[1], std::vector<uint8_t>{0xF8});
  // Due a hundred times further ahead than the message before, so it is still pending when the
  // output is dropped.
  ASSERT_TRUE(b.send((aClient << 8) | 1, clock, 1, tarvo::HostClock::now() + 5'000'000'000ull));
  b.dropOutput();

  // The count only grows, so b's departure shows as a rise above this value, not as a fixed
  // number.
  const int plugsBefore = app.plugs;
  b.close();
  ASSERT_TRUE(app.waitFor([&] { return app.plugs > plugsBefore; }));
  EXPECT_FALSE(lists(a.sources(), bClient, "Other"));
  EXPECT_EQ(app.messages.size(), 2u);
}

TEST(AlsaMidiBackend, WithoutTheDeviceOpenFails) {
  // The reverse of the macro's condition: this test runs only where the others that need the
  // device are skipped.
  if (AlsaMidiBackend::sequencerDeviceExists()) GTEST_SKIP() << "this machine has a sequencer";
  AlsaMidiBackend a;
  Collector c;
  EXPECT_FALSE(a.open("Tarvo", &c));
  EXPECT_FALSE(a.isOpen());
  EXPECT_TRUE(a.sources().empty());
  const uint8_t note[] = {0x90, 60, 100};
  // Addresses client 20, port 0; without an open sequencer the send reports false.
  EXPECT_FALSE(a.send(0x1400, note, 3, 0));
  // Both calls must be harmless after a failed open; there is no result to check, only that they
  // return.
  a.dropOutput();
  a.close();
}

}  // namespace
