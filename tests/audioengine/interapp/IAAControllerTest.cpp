// The inter-app controller over a fake endpoint, transport and engine: the
// host's start and stop, tempo and position, connection changes and what
// reaches the main thread, failed publication and set-up, the host's icon.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "audioengine/EngineNotifications.h"
#include "audioengine/interapp/IAAController.h"
#include "audioengine/interapp/InterAppFakes.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/VerboseLog.h"

using interapptest::FakeEndpoint;
using interapptest::FakeServices;

namespace {

// Each test gets a fresh controller over fakes that it can steer. Work meant for the main thread
// waits in services until runMain, so a test can check both what happens at once and what is put
// off.
struct IAAControllerTest : ::testing::Test {
  FakeEndpoint endpoint;
  FakeServices services;
  std::vector<tarvo::ObserverToken> tokens;
  int updateStatePosts = 0;

  void SetUp() override {
    tarvo::NotificationCenter::defaultCenter().resetForTests();
    IAAController::resetForTests();
    iaa().setServices(&services);
    // Added after the notification centre is reset, so the observer survives and counts the posts
    // of this test alone.
    tokens.push_back(tarvo::NotificationCenter::defaultCenter().addObserver(
        EngineNotifications::kIaaUpdateState, [this](const tarvo::Notification&) { ++updateStatePosts; }));
  }
  void TearDown() override {
    // Runs what is still queued while the controller and the fakes exist, since such work may
    // refer to both.
    services.runMain();
    IAAController::resetForTests();
  }
  static IAAController& iaa() { return IAAController::instance(); }
  // Published over the fake, with a host connected.
  void connect() {
    iaa().startEngine(&endpoint, 0);
    // The flag is raised before the check that reads it, and runMain then carries out what the
    // check queued.
    endpoint.connected = true;
    iaa().checkIsConnected();
    services.runMain();
    // Tests see just the calls of their own steps. The post count is not cleared, so after
    // connect() it already stands at 1.
    services.calls.clear();
  }
};

// What one host transport report does, from a given controller status.
struct TransportCase {
  const char* name;
  bool rolling;
  double hostBpm;
  bool bbtValid;
  double hostFrame;
  // The table uses 0 for idle, 1 for started and waiting, and 3 for aligned with the host.
  int64_t statusBefore;
  // Expected.
  float bpm;
  int64_t status;
  double offset;
  std::vector<std::string> calls;
};

class TransportTable : public IAAControllerTest, public ::testing::WithParamInterface<TransportCase> {};

// A rolling host starts the engine from status 0 alone. From 1 or 3 the report still updates tempo
// and offset but gives no second playFromIAA. A stopped host brings the status to 0 from either
// state and leaves the tempo alone.
TEST_P(TransportTable, FollowsTheHost) {
  const TransportCase& c = GetParam();
  connect();
  iaa().setStatus(c.statusBefore);
  // A marker: the stop rows expect 777 back, which shows that a stop report leaves the offset as
  // it was. A start replaces it with the host's frame, cut to a whole number: 44100.75 becomes
  // 44100.
  iaa().setFramesOffset(777);
  endpoint.transport.position.rolling = c.rolling;
  endpoint.transport.position.beatsPerMinute = c.hostBpm;
  endpoint.transport.position.bbtValid = c.bbtValid;
  endpoint.transport.position.sampleTime = c.hostFrame;
  iaa().updateStatefromCallBack();
  // Nothing touches the engine before the main thread runs it.
  EXPECT_TRUE(services.calls.empty());
  services.runMain();
  EXPECT_FALSE(services.ranOffMain);
  EXPECT_FLOAT_EQ(services.bpm, c.bpm);
  EXPECT_EQ(iaa().status(), c.status);
  EXPECT_DOUBLE_EQ(iaa().framesOffset(), c.offset);
  // The order counts too: the tempo is set before playback starts. A host tempo of 400 still leads
  // to setBpm, but with 120, while a report without musical time makes no tempo call.
  EXPECT_EQ(services.calls, c.calls);
}

INSTANTIATE_TEST_SUITE_P(
    Host, TransportTable,
    ::testing::Values(
        TransportCase{"StartAt90", true, 90, true, 44100.75, 0, 90, 1, 44100, {"setBpm", "playFromIAA"}},
        TransportCase{"RepeatStartWhileWaiting", true, 100, true, 88200, 1, 100, 1, 88200, {"setBpm"}},
        TransportCase{"RepeatStartWhileAligned", true, 100, true, 88200, 3, 100, 3, 88200, {"setBpm"}},
        TransportCase{"TempoOutOfRange", true, 400, true, 5000, 0, 120, 1, 5000, {"setBpm", "playFromIAA"}},
        TransportCase{"NoMusicalTime", true, 90, false, 5000, 0, 120, 1, 5000, {"playFromIAA"}},
        TransportCase{"StopWhilePlaying", false, 90, true, 5000, 3, 120, 0, 777, {"stopFromIAA"}},
        TransportCase{"StopWhileIdle", false, 90, true, 5000, 0, 120, 0, 777, {"stopFromIAA"}}),
    [](const ::testing::TestParamInfo<TransportCase>& i) { return std::string(i.param.name); });

TEST_F(IAAControllerTest, ATransportThatCannotBeReadChangesNothing) {
  connect();
  iaa().setStatus(3);
  // A failed read must not pass for a stopped host, so the status stays at 3 and no stopFromIAA is
  // queued.
  endpoint.transport.fails = true;
  iaa().updateStatefromCallBack();
  services.runMain();
  EXPECT_EQ(iaa().status(), 3);
  EXPECT_TRUE(services.calls.empty());
}

TEST_F(IAAControllerTest, WithoutAHostTheTransportIsIgnored) {
  iaa().startEngine(&endpoint, 0);
  // The endpoint is published but no connection has been seen, so even a rolling transport must
  // not start the engine.
  endpoint.transport.play(90, 1000);
  iaa().updateStatefromCallBack();
  services.runMain();
  EXPECT_EQ(iaa().status(), 0);
  EXPECT_TRUE(services.calls.empty());
}

TEST_F(IAAControllerTest, PlayAndStopClearTheOffsetAndStopTheStatus) {
  connect();
  endpoint.transport.play(90, 1000);
  iaa().updateStatefromCallBack();
  // The report above left status 1 and offset 1000. Playing drops the offset and keeps the status,
  // while stopping resets both.
  iaa().play();
  EXPECT_EQ(iaa().framesOffset(), 0);
  EXPECT_EQ(iaa().status(), 1);
  iaa().setFramesOffset(5);
  iaa().stop();
  EXPECT_EQ(iaa().framesOffset(), 0);
  EXPECT_EQ(iaa().status(), 0);
}

TEST_F(IAAControllerTest, ConnectSameDisconnectPostsTwoUpdates) {
  iaa().startEngine(&endpoint, 0);
  endpoint.connected = true;
  iaa().checkIsConnected();
  // The second check finds the same state as the first and queues nothing, which is why a single
  // post follows.
  iaa().checkIsConnected();
  EXPECT_EQ(updateStatePosts, 0);  // posted on the main thread, not here
  services.runMain();
  EXPECT_TRUE(iaa().isConnected());
  EXPECT_EQ(updateStatePosts, 1);
  endpoint.connected = false;
  iaa().checkIsConnected();
  services.runMain();
  EXPECT_FALSE(iaa().isConnected());
  EXPECT_EQ(updateStatePosts, 2);
  EXPECT_EQ(services.count("checkStartStopEngine"), 2);
}

TEST_F(IAAControllerTest, AFirstConnectionTurnsBackgroundAudioOnOnce) {
  iaa().startEngine(&endpoint, 0);
  endpoint.connected = true;
  iaa().checkIsConnected();
  services.runMain();
  EXPECT_TRUE(services.background);
  endpoint.connected = false;
  iaa().checkIsConnected();
  endpoint.connected = true;
  // All three checks run before runMain, so the work of both connections is queued together. The
  // second must see that background audio is already on by the time it runs.
  iaa().checkIsConnected();
  services.runMain();
  EXPECT_EQ(services.count("setAudioBackgroundOn"), 1);  // already on the second time
}

TEST_F(IAAControllerTest, AFailedConnectionQueryKeepsTheStateAndLogs) {
  VerboseLog verbose;  // what it traces is read
  connect();
  endpoint.queryFails = true;
  // Together with the failing query this tells whether a failed answer is used: taking it at face
  // value would report a disconnection.
  endpoint.connected = false;
  testing::internal::CaptureStderr();
  iaa().checkIsConnected();
  const std::string log = testing::internal::GetCapturedStderr();
  services.runMain();
  EXPECT_TRUE(iaa().isConnected());
  EXPECT_NE(log.find("could not be read"), std::string::npos) << log;
  EXPECT_EQ(updateStatePosts, 1);  // the connection's only
}

TEST_F(IAAControllerTest, TheRecordIsFetchedOnConnectionAndClearedOnDisconnection) {
  iaa().startEngine(&endpoint, 0);
  EXPECT_EQ(iaa().callBackInfo(), nullptr);
  endpoint.connected = true;
  iaa().checkIsConnected();
  // The record is there without runMain: it is fetched within the check itself, unlike the update
  // post, which waits for the main thread.
  ASSERT_NE(iaa().callBackInfo(), nullptr);
  // Started after the record was fetched, so the 90 read below comes live through the record and
  // not from a copy made at connection.
  endpoint.transport.play(90, 0);
  double tempo = 0;
  EXPECT_TRUE(iaa().hostTempo(&tempo));
  EXPECT_EQ(tempo, 90);
  EXPECT_TRUE(iaa().hasBeatSync());
  endpoint.connected = false;
  iaa().checkIsConnected();
  EXPECT_EQ(iaa().callBackInfo(), nullptr);
  EXPECT_FALSE(iaa().hostTempo(&tempo));
  EXPECT_FALSE(iaa().hasBeatSync());
}

TEST_F(IAAControllerTest, AServerShutdownReportsOneDisconnection) {
  connect();
  iaa().endpointServerShutdown();
  // Both calls tell of the same ending. The second finds the connection already gone and must not
  // post again.
  iaa().endpointClosed();
  services.runMain();
  EXPECT_FALSE(iaa().isConnected());
  EXPECT_FALSE(iaa().isPublished());
  EXPECT_EQ(iaa().callBackInfo(), nullptr);
  EXPECT_EQ(updateStatePosts, 2);  // connected, then gone once
  // No value means there is no endpoint to ask. A published endpoint with an unusable icon gives
  // an empty string instead, as the icon table shows.
  EXPECT_EQ(iaa().getHostImage(), std::nullopt);
}

TEST_F(IAAControllerTest, AFailedPublicationLogsAndLeavesNoIconAndNoHost) {
  VerboseLog verbose;  // what it traces is read
  testing::internal::CaptureStderr();
  iaa().startEngine(nullptr, 17);
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_NE(log.find("IAA Error Publishing TARVO as a Remote Instrument result: 17"), std::string::npos)
      << log;
  EXPECT_FALSE(iaa().isPublished());
  EXPECT_EQ(iaa().getHostImage(), std::nullopt);
  // With nothing published there is no endpoint behind these calls, so both must return without
  // using it or queueing work.
  iaa().checkIsConnected();
  iaa().goToHost();
  services.runMain();
  EXPECT_FALSE(iaa().isConnected());
  EXPECT_TRUE(services.calls.empty());
  EXPECT_FALSE(iaa().hasBeatSync());
}

TEST_F(IAAControllerTest, AFailedListenerSetUpLogsAndWithdrawsTheEndpoint) {
  VerboseLog verbose;  // what it traces is read
  // Must come before startEngine, which is where the listener is set up.
  iaa().failListenerSetUpForTests(11);
  testing::internal::CaptureStderr();
  iaa().startEngine(&endpoint, 0);
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_NE(log.find("error 11 from starting the listener thread"), std::string::npos) << log;
  EXPECT_TRUE(endpoint.withdrawn);
  // The endpoint must not keep a listener after the failure, or it could call one that was never
  // fully set up.
  EXPECT_EQ(endpoint.listener, nullptr);
  EXPECT_FALSE(iaa().isPublished());
}

struct IconCase {
  const char* name;
  std::string text;
  std::string type;
  bool png;  // the icon comes back as PNG bytes (else an empty icon)
};

class IconTable : public IAAControllerTest, public ::testing::WithParamInterface<IconCase> {};

// A 1 x 1 PNG, base64.
const std::string kTinyPng =
    "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==";

TEST_P(IconTable, AHostIconIsCheckedAsOutsideInput) {
  const IconCase& c = GetParam();
  connect();
  endpoint.iconText = c.text;
  endpoint.iconType = c.type;
  const std::optional<std::string> icon = iaa().getHostImage();
  // The endpoint is published, so there is always a value. A refused icon shows as an empty one.
  ASSERT_TRUE(icon.has_value());
  EXPECT_EQ(!icon->empty(), c.png);
  if (c.png) {
    // A PNG starts with one non-text byte and then the letters PNG, hence the offset of 1.
    EXPECT_EQ(icon->substr(1, 3), "PNG");
  }
}

// Type and content must both pass: OtherType carries the same text as Png and is refused for its
// type alone, while NotPng has the right type and the wrong content. TooLarge is 400 x 1024 =
// 409,600 characters.
INSTANTIATE_TEST_SUITE_P(
    Host, IconTable,
    ::testing::Values(IconCase{"Png", kTinyPng, "image/png;base64", true}, IconCase{"NoIcon", "", "", false},
                      IconCase{"NotPng", "R0lGODlhAQABAAAAACw=", "image/png;base64", false},
                      IconCase{"OtherType", kTinyPng, "image/gif;base64", false},
                      IconCase{"NotBase64", "@@@@", "image/png;base64", false},
                      IconCase{"TooLarge", std::string(400 * 1024, 'A'), "image/png;base64", false}),
    [](const ::testing::TestParamInfo<IconCase>& i) { return std::string(i.param.name); });

}  // namespace
