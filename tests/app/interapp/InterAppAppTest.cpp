// The whole app as an instrument of a JACK host: the engine renders through
// JACK when a server answers, a host's connection shows its icon, its start at
// 90 BPM plays the stage at that tempo and a placed ball's note reaches the
// host, its stop pauses the stage, and a server that goes away leaves one
// disconnection while play goes on on SDL's dummy device; at 44.1 and 48 kHz.
// Without a server the app runs on the sound device and says why.
#include <cairo.h>
#include <gtest/gtest.h>

#include <string>

#include "app/shell/WholeAppFixture.h"
#include "audioengine/interapp/IAAController.h"
#include "audioengine/sequencer/Sequencer.h"
#include "platform/audio/JackAudioBackend.h"
#include "platform/audio/JackTestHost.h"
#include "platform/audio/JackTestServer.h"
#include "platform/foundation/VerboseLog.h"
#include "platform/ui/ImageView.h"

namespace {

std::string base64(const std::string& bytes) {
  static const char* letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  size_t i = 0;
  for (; i + 2 < bytes.size(); i += 3) {
    const uint32_t v = (uint8_t(bytes[i]) << 16) | (uint8_t(bytes[i + 1]) << 8) | uint8_t(bytes[i + 2]);
    for (int k = 18; k >= 0; k -= 6) out.push_back(letters[(v >> k) & 63]);
  }
  if (i + 1 == bytes.size()) {
    const uint32_t v = uint8_t(bytes[i]) << 16;
    out += {letters[(v >> 18) & 63], letters[(v >> 12) & 63], '=', '='};
  } else if (i + 2 == bytes.size()) {
    const uint32_t v = (uint8_t(bytes[i]) << 16) | (uint8_t(bytes[i + 1]) << 8);
    out += {letters[(v >> 18) & 63], letters[(v >> 12) & 63], letters[(v >> 6) & 63], '='};
  }
  return out;
}

// A host's 114-pixel icon: a red disc with a white square, as PNG bytes.
std::string hostIconPng() {
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 114, 114);
  cairo_t* cr = cairo_create(s);
  cairo_set_source_rgb(cr, 0.8, 0.1, 0.1);
  cairo_arc(cr, 57, 57, 55, 0, 6.2832);
  cairo_fill(cr);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_rectangle(cr, 37, 37, 40, 40);
  cairo_fill(cr);
  cairo_destroy(cr);
  std::string png;
  cairo_surface_write_to_png_stream(
      s,
      [](void* out, const unsigned char* data, unsigned int n) {
        static_cast<std::string*>(out)->append(reinterpret_cast<const char*>(data), n);
        return CAIRO_STATUS_SUCCESS;
      },
      &png);
  cairo_surface_destroy(s);
  return png;
}

struct InterAppAppTest : WholeAppTest {
  std::vector<tarvo::ObserverToken> tokens;
  int updateStatePosts = 0;

  void SetUp() override {
    WholeAppTest::SetUp();
    tarvo::JackAudioBackend::resetForTests();
    // As main: JACK when a server answers, else the sound device (SDL's dummy driver here).
    options.backendFactory = nullptr;
    tokens.push_back(NotificationCenter::defaultCenter().addObserver(
        AppNotifications::kIaaUpdateState, [this](const tarvo::Notification&) { ++updateStatePosts; }));
  }
  void TearDown() override {
    tokens.clear();
    app.reset();
    tarvo::JackAudioBackend::resetForTests();
    WholeAppTest::TearDown();
  }
  // Runs the app's clock until `condition` holds (see waitUntil).
  template <class Condition>
  bool runUntil(Condition condition) {
    return waitUntil([&] {
      advance(0.02);
      return condition();
    });
  }
  std::string backendName() { return AudioEngine::instance().audioController()->backend().name(); }
  // What a failed wait saw.
  std::string seen() {
    IAAController& iaa = IAAController::instance();
    bool graph = false;
    auto* jack = dynamic_cast<tarvo::JackAudioBackend*>(&AudioEngine::instance().audioController()->backend());
    const bool read = jack && jack->queryConnected(&graph);
    return "back end " + backendName() + ", the graph " + (read ? (graph ? "shows a host" : "shows no host") : "unread") +
           ", connected " + std::to_string(iaa.isConnected()) + ", state posts " + std::to_string(updateStatePosts) +
           ", status " + std::to_string(iaa.status()) + ", playing " + std::to_string(playing()) + ", stage paused " +
           std::to_string(stage().paused);
  }
  MStage& stage() { return *UIController::instance().stage; }
  bool playing() { return Sequencer::instance().isPlaying(); }
};

class InterAppRates : public InterAppAppTest, public ::testing::WithParamInterface<uint32_t> {};

TEST_P(InterAppRates, TheAppFollowsAJackHost) {
  TARVO_REQUIRE_JACKD(GetParam());
  launch();
  ASSERT_EQ(backendName(), "jack");
  IAAController& iaa = IAAController::instance();
  ASSERT_TRUE(iaa.isPublished());
  NotificationCenter::defaultCenter().post(AppNotifications::kHomeNew);
  advance(1.0);
  ASSERT_EQ(UIController::instance().currentpage, 1);
  // A new song's stage runs at once: the user pauses it.
  if (!stage().paused) stage().pause();
  ASSERT_FALSE(playing());

  // The host connects: its icon shows at the top right.
  JackTestHost host;
  ASSERT_TRUE(host.ok());
  ASSERT_TRUE(host.setIcon(base64(hostIconPng())));
  auto* jack = dynamic_cast<tarvo::JackAudioBackend*>(&AudioEngine::instance().audioController()->backend());
  ASSERT_NE(jack, nullptr);
  ASSERT_TRUE(host.connectFrom(jack->outputPortName(0), jack->outputPortName(1)));
  ASSERT_TRUE(runUntil([&] { return iaa.isConnected() && updateStatePosts == 1; })) << seen();
  ASSERT_TRUE(runUntil([&] { return !vc().IAAView()->isHidden(); })) << seen();
  const tarvo::ImageRef icon = vc().hostIconView()->image();
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(icon->size().width, 41);
  // The disc's red at the icon's middle row, left of the white square.
  EXPECT_EQ(icon->pixel(icon->pixelWidth() / 8, icon->pixelHeight() / 2) & 0xffff0000u, 0xffcc0000u);
  advance(0.1);
  const std::string picture =
      std::string(TARVO_BINARY_DIR) + "/interapp_host_icon_" + std::to_string(GetParam()) + ".png";
  EXPECT_TRUE(app->window()->snapshotPNG(picture));

  // Its start at 90 BPM plays the stage at 90 and aligns the clock.
  host.setTempo(90);
  host.start();
  ASSERT_TRUE(runUntil([&] { return playing() && iaa.status() == 3; })) << seen();
  EXPECT_FLOAT_EQ(Sequencer::instance().bpm(), 90);
  EXPECT_FALSE(stage().paused);

  // A placed ball's note reaches the host's input.
  host.resetPeak();
  stage().physic_shape_type = 0;
  tap({512, 300});
  EXPECT_TRUE(runUntil([&] { return host.peak() > 0.001f; })) << host.peak() << ", " << seen();

  // Its stop pauses the stage.
  host.stop();
  ASSERT_TRUE(runUntil([&] { return !playing(); })) << seen();
  EXPECT_TRUE(stage().paused);
  EXPECT_EQ(iaa.status(), 0);

  // Started again, the server goes away: one disconnection, and play goes on on the device.
  host.start();
  ASSERT_TRUE(runUntil([&] { return playing(); })) << seen();
  host.close();
  JackTestServer::instance().stop();
  ASSERT_TRUE(runUntil([&] { return backendName() == "sdl" && AudioEngine::instance().isRunning(); })) << seen();
  advance(0.5);
  EXPECT_FALSE(iaa.isConnected());
  EXPECT_EQ(updateStatePosts, 2);
  EXPECT_TRUE(playing());
  EXPECT_FALSE(stage().paused);
}

INSTANTIATE_TEST_SUITE_P(Server, InterAppRates, ::testing::Values(44100u, 48000u));

TEST_F(InterAppAppTest, WithoutAServerTheAppRunsOnTheDeviceAndSaysWhy) {
  VerboseLog verbose;  // what it traces is read
  setenv("JACK_DEFAULT_SERVER", ("tarvo-none-" + std::to_string(getpid())).c_str(), 1);
  testing::internal::CaptureStderr();
  launch();
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_NE(log.find("IAA Error Publishing TARVO as a Remote Instrument result: "), std::string::npos);
  EXPECT_EQ(backendName(), "sdl");
  EXPECT_TRUE(AudioEngine::instance().audioController()->running());
  EXPECT_FALSE(IAAController::instance().isPublished());
  EXPECT_EQ(app.assembly->interAppHost().getHostImage(), nullptr);
  NotificationCenter::defaultCenter().post(AppNotifications::kHomeNew);
  advance(1.0);
  EXPECT_EQ(UIController::instance().currentpage, 1);
  unsetenv("JACK_DEFAULT_SERVER");
}

}  // namespace
