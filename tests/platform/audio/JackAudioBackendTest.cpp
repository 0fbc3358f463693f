// The JACK back end against a real server on the dummy driver: no server, the
// device and a host receiving the engine's output at 44.1 and 48 kHz, the
// pretty name, the host's connection, transport and icon, callbacks reaching
// the listener, and the server going away.
#include <gtest/gtest.h>
#include <jack/metadata.h>
#include <jack/uuid.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "platform/audio/AudioController.h"
#include "platform/audio/JackAudioBackend.h"
#include "platform/audio/JackTestHost.h"
#include "platform/audio/JackTestServer.h"
#include "platform/foundation/RunLoop.h"

using tarvo::JackAudioBackend;

namespace {

struct Constant : tarvo::AudioChannel {
  void render(uint64_t, float* l, float* r, uint32_t n) override {
    for (uint32_t i = 0; i < n; ++i) l[i] = r[i] = 0.25f;
  }
};

struct CountingListener : tarvo::InterAppEndpointListener {
  std::atomic<int> cycles{0}, connections{0}, shutdowns{0}, closed{0};
  void endpointProcessCycle() override { cycles.fetch_add(1); }
  void endpointConnectionsChanged() override { connections.fetch_add(1); }
  void endpointServerShutdown() override { shutdowns.fetch_add(1); }
  void endpointClosed() override { closed.fetch_add(1); }
};

struct JackAudioBackendTest : ::testing::Test {
  std::unique_ptr<tarvo::AudioController> controller;
  JackAudioBackend* backend = nullptr;
  bool lost = false;

  void SetUp() override {
    JackAudioBackend::resetForTests();
    tarvo::RunLoop::main().resetForTests();
  }
  void TearDown() override {
    controller.reset();
    JackAudioBackend::resetForTests();
  }
  // The engine's output (a constant 0.25) through a JACK back end, running.
  void play() {
    std::unique_ptr<JackAudioBackend> b = JackAudioBackend::tryConnect([this] { lost = true; });
    ASSERT_NE(b, nullptr);
    backend = b.get();
    controller = std::make_unique<tarvo::AudioController>(std::move(b));
    controller->addChannel(*controller->createGroup(), std::make_shared<Constant>());
    std::string error;
    ASSERT_TRUE(controller->start(&error)) << error;
  }
  std::vector<std::string> peersOf(const std::string& port, jack_client_t* client) {
    std::vector<std::string> out;
    const char** peers = jack_port_get_all_connections(client, jack_port_by_name(client, port.c_str()));
    for (int i = 0; peers && peers[i]; ++i) out.push_back(peers[i]);
    if (peers) jack_free(peers);
    return out;
  }
};

TEST_F(JackAudioBackendTest, WithoutAServerThereIsNoBackEndAndTheStatusSaysWhy) {
  const char* before = std::getenv("JACK_DEFAULT_SERVER");
  const std::string saved = before ? before : "";
  setenv("JACK_DEFAULT_SERVER", ("tarvo-none-" + std::to_string(getpid())).c_str(), 1);
  EXPECT_EQ(JackAudioBackend::tryConnect(), nullptr);
  EXPECT_NE(JackAudioBackend::lastConnectFailure() & JackServerFailed, 0);
  if (before)
    setenv("JACK_DEFAULT_SERVER", saved.c_str(), 1);
  else
    unsetenv("JACK_DEFAULT_SERVER");
}

class JackRates : public JackAudioBackendTest, public ::testing::WithParamInterface<uint32_t> {};

TEST_P(JackRates, PlaysIntoTheDeviceAndIntoAConnectedHost) {
  TARVO_REQUIRE_JACKD(GetParam());
  play();
  EXPECT_EQ(backend->serverSampleRate(), GetParam());
  JackTestHost host;
  ASSERT_TRUE(host.ok());
  // Activation joined the outputs to the device.
  EXPECT_EQ(peersOf(backend->outputPortName(0), host.client()),
            std::vector<std::string>{"system:playback_1"});
  EXPECT_EQ(peersOf(backend->outputPortName(1), host.client()),
            std::vector<std::string>{"system:playback_2"});
  // The device alone is no host.
  bool connected = true;
  ASSERT_TRUE(backend->queryConnected(&connected));
  EXPECT_FALSE(connected);
  CountingListener listener;
  backend->setListener(&listener);
  ASSERT_TRUE(host.connectFrom(backend->outputPortName(0), backend->outputPortName(1)));
  EXPECT_TRUE(waitUntil([&] { return listener.connections.load() > 0 && listener.cycles.load() > 0; }));
  // Our view of the graph follows the server's on its next change.
  EXPECT_TRUE(waitUntil([&] { return backend->queryConnected(&connected) && connected; }));
  // The constant arrives whole through the converter too.
  EXPECT_TRUE(waitUntil([&] { return std::fabs(host.peak() - 0.25f) < 0.01f; })) << host.peak();
  ASSERT_TRUE(host.disconnectFrom(backend->outputPortName(0), backend->outputPortName(1)));
  EXPECT_TRUE(waitUntil([&] { return backend->queryConnected(&connected) && !connected; }));
  backend->setListener(nullptr);
}

// The server takes a new graph only once every client finished its cycle: a
// host late in its cycle holds the connection it just made out of our view of
// the graph for any number of our cycles. The listener, reading the graph
// each time it hears of a change, still comes to read the connection.
TEST_F(JackAudioBackendTest, AConnectionTheGraphShowsLateIsStillHeardOf) {
  TARVO_REQUIRE_JACKD(44100);
  play();
  CountingListener listener;
  backend->setListener(&listener);
  JackTestHost host;
  // Whatever the test's end, the host lets go and the listener goes first.
  struct Release {
    JackTestHost& host;
    JackAudioBackend& backend;
    ~Release() {
      host.letGo();
      backend.setListener(nullptr);
    }
  } release{host, *backend};
  ASSERT_TRUE(host.ok());
  host.hold();
  ASSERT_TRUE(waitUntil([&] { return host.held(); }));
  ASSERT_TRUE(host.connectFrom(backend->outputPortName(0), backend->outputPortName(1)));
  // As the controller's listener thread does: each time it hears of a change, it reads the graph.
  int heard = 0, reads = 0;
  bool connected = false;
  const auto readWhenTold = [&] {
    const int calls = listener.connections.load();
    if (calls != heard) {
      heard = calls;
      ++reads;
      if (!backend->queryConnected(&connected)) connected = false;
    }
    return connected;
  };
  // Our cycles go on while the host holds its own.
  ASSERT_TRUE(waitUntil([&] { return listener.connections.load() > 0; })) << listener.cycles.load();
  const int from = listener.cycles.load();
  ASSERT_TRUE(waitUntil([&] {
    readWhenTold();
    return listener.cycles.load() > from + 20;
  })) << listener.cycles.load() - from;
  host.letGo();
  EXPECT_TRUE(waitUntil(readWhenTold)) << "calls " << heard << ", reads " << reads << ", cycles "
                                       << listener.cycles.load();
}

TEST_P(JackRates, TheHostTransportIsReadInEngineFrames) {
  TARVO_REQUIRE_JACKD(GetParam());
  play();
  JackTestHost host;
  ASSERT_TRUE(host.ok());
  host.setTempo(90);
  tarvo::HostTransportPosition p;
  // The host moves to one second; the timebase master fills in bar and beat
  // on a cycle after the move. The server may drop a move asked in the cycle
  // the host becomes timebase master: the host asks again until it shows.
  ASSERT_TRUE(waitUntil([&] {
    if (!backend->hostTransport().query(&p) || p.sampleTime != 44100) host.locate(GetParam());
    // One second at 90 BPM is a beat and a half: bar 1, beat 2.
    return backend->hostTransport().query(&p) && p.sampleTime == 44100 && p.bbtValid &&
           p.beatsPerMinute == 90 && p.bar == 1 && p.beat == 2;
  })) << p.sampleTime
      << " " << p.bar << ":" << p.beat;
  EXPECT_FALSE(p.rolling);
  host.start();
  ASSERT_TRUE(waitUntil([&] { return backend->hostTransport().query(&p) && p.rolling; }));
  host.stop();
  ASSERT_TRUE(waitUntil([&] { return backend->hostTransport().query(&p) && !p.rolling; }));
}

INSTANTIATE_TEST_SUITE_P(Server, JackRates, ::testing::Values(44100u, 48000u));

TEST_F(JackAudioBackendTest, PublishesItsPrettyNameAndReadsTheHostsIcon) {
  TARVO_REQUIRE_JACKD(44100);
  play();
  JackTestHost host;
  ASSERT_TRUE(host.ok());
  char* uuidText = jack_get_uuid_for_client_name(host.client(), "Tarvo");
  ASSERT_NE(uuidText, nullptr);
  jack_uuid_t uuid{};
  ASSERT_EQ(jack_uuid_parse(uuidText, &uuid), 0);
  jack_free(uuidText);
  char* value = nullptr;
  char* type = nullptr;
  ASSERT_EQ(jack_get_property(uuid, JACK_METADATA_PRETTY_NAME, &value, &type), 0);
  EXPECT_STREQ(value, "Quillmark : Tarvo");
  jack_free(value);
  jack_free(type);
  std::string text, mime;
  EXPECT_FALSE(backend->hostIcon(&text, &mime));  // no host yet
  ASSERT_TRUE(host.setIcon("aWNvbg=="));
  ASSERT_TRUE(host.connectFrom(backend->outputPortName(0), backend->outputPortName(1)));
  ASSERT_TRUE(waitUntil([&] { return backend->hostIcon(&text, &mime); }));
  EXPECT_EQ(text, "aWNvbg==");
  EXPECT_EQ(mime, "image/png;base64");
}

TEST_F(JackAudioBackendTest, AServerThatGoesAwayLosesTheBackEndOnce) {
  TARVO_REQUIRE_JACKD(44100);
  play();
  CountingListener listener;
  backend->setListener(&listener);
  JackTestServer::instance().stop();
  ASSERT_TRUE(waitUntil([&] { return listener.shutdowns.load() == 1; }));
  EXPECT_TRUE(backend->isLost());
  EXPECT_FALSE(backend->isRunning());
  bool connected = false;
  EXPECT_FALSE(backend->queryConnected(&connected));
  // The loss reaches the main thread after the listener heard of it.
  EXPECT_TRUE(waitUntil([&] {
    tarvo::RunLoop::main().runOnce(0);
    return lost;
  }));
  controller->close();
  EXPECT_EQ(listener.closed.load(), 1);
  EXPECT_EQ(listener.shutdowns.load(), 1);
  // Nothing opens it again.
  std::string error;
  EXPECT_FALSE(controller->start(&error));
}

// libjack ends a client's threads by cancelling them wherever they are: a
// close while a cycle is still in the listener (a machine under load) takes
// the thread only once the cycle left, and returns.
TEST_F(JackAudioBackendTest, ACloseWhileACycleIsInTheListenerLetsTheCycleEndAndReturns) {
  TARVO_REQUIRE_JACKD(44100);
  play();
  struct SlowListener : CountingListener {
    std::atomic<bool> holdNext{false}, holding{false}, heldToTheEnd{false};
    void endpointProcessCycle() override {
      CountingListener::endpointProcessCycle();
      if (!holdNext.exchange(false)) return;
      holding.store(true);
      // Longer than the server waits for a late client before it goes on without it.
      std::this_thread::sleep_for(std::chrono::seconds(3));
      heldToTheEnd.store(true);
    }
  } listener;
  backend->setListener(&listener);
  listener.holdNext.store(true);
  ASSERT_TRUE(waitUntil([&] { return listener.holding.load(); }));
  std::atomic<bool> closed{false};
  std::thread closer([&] {
    controller->close();
    closed.store(true);
  });
  if (!waitUntil([&] { return closed.load(); }, 60)) {
    // The closer spins on for good, over this test's frame: the program cannot go on.
    std::fprintf(stderr, "controller->close() did not return within 60 s\n");
    std::_Exit(1);
  }
  closer.join();
  EXPECT_TRUE(listener.heldToTheEnd.load());
  EXPECT_EQ(listener.closed.load(), 1);
}

TEST_F(JackAudioBackendTest, AWithdrawnEndpointIsNotOfferedAgain) {
  TARVO_REQUIRE_JACKD(44100);
  play();
  backend->withdraw();
  EXPECT_TRUE(backend->isLost());
  tarvo::RunLoop::main().runOnce(0);
  EXPECT_TRUE(lost);
  EXPECT_EQ(JackAudioBackend::tryConnect(), nullptr);
}

}  // namespace
