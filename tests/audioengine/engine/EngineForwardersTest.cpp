// The engine's track mixer operations reach the current Session's tracks; a
// track outside the Session's tracks, or no Session, changes nothing.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "audioengine/EngineFixture.h"
#include "audioengine/session/Session.h"

using namespace enginetest;

namespace {

// Everything the forwarders can change on one track.
struct TrackState {
  float volume, pitch, length, pan;
  int status;
  bool choke, effect0, effect1, reversed;
  // Compares all members, floats exactly, so even a tiny change to a track counts as a change. A
  // new track property must be added here and in stateOf to be covered.
  bool operator==(const TrackState&) const = default;
};

// The values fill TrackState by position. Two swapped floats would still compile, so keep this
// order equal to the field order.
TrackState stateOf(const SessionTrack& t) {
  return {t.volume(), t.pitch(), t.length(), t.pan(), t.status(), t.hasChokeOn(), t.getEffectOn(0),
          t.getEffectOn(1), t.isReversed()};
}

// call makes one change to the given track, and applied reads it back from the Session. The index
// is 64 bits wide so that out-of-range values reach the engine uncut.
struct ForwardCase {
  const char* name;
  std::function<void(AudioEngine&, int64_t)> call;
  std::function<bool(const SessionTrack&)> applied;
};

// Pick values that differ from a new track's, or applied would hold even if nothing was forwarded.
// That is why the effect case switches off: both effects start on, and effect 0 must stay so.
// Pitch 1.0 must also show up as a real pitch of 2.0.
const ForwardCase kCases[] = {
    {"volume", [](AudioEngine& e, int64_t t) { e.setTrackWithVolume(t, 0.25f); },
     [](const SessionTrack& k) { return k.volume() == 0.25f; }},
    {"pitch", [](AudioEngine& e, int64_t t) { e.setTrackWithPitch(t, 1.0f); },
     [](const SessionTrack& k) { return k.pitch() == 1.0f && k.realPitch() == 2.0f; }},
    {"length", [](AudioEngine& e, int64_t t) { e.setTrackWithLength(t, 0.3f); },
     [](const SessionTrack& k) { return k.length() == 0.3f; }},
    {"pan", [](AudioEngine& e, int64_t t) { e.setTrackWithPan(t, 0.9f); },
     [](const SessionTrack& k) { return k.pan() == 0.9f; }},
    {"status", [](AudioEngine& e, int64_t t) { e.setTrackWithStatus(t, SessionTrack::kMuteStatus); },
     [](const SessionTrack& k) { return k.status() == SessionTrack::kMuteStatus; }},
    {"choke", [](AudioEngine& e, int64_t t) { e.setTrackWithChoke(t, true); },
     [](const SessionTrack& k) { return k.hasChokeOn(); }},
    {"effect", [](AudioEngine& e, int64_t t) { e.setTrackWithEffectAndOn(t, 1, false); },
     [](const SessionTrack& k) { return k.getEffectOn(0) && !k.getEffectOn(1); }},
    {"reverse", [](AudioEngine& e, int64_t t) { e.reverseTrack(t); },
     [](const SessionTrack& k) { return k.isReversed(); }},
};

// Plain TEST_F tests share this fixture and run without a parameter, so they must not call
// GetParam().
class EngineForwarders : public EngineTest, public ::testing::WithParamInterface<ForwardCase> {
 protected:
  std::shared_ptr<Session> session = std::make_shared<Session>("forwarders");
  AudioEngine& start() {
    // false starts the engine without a session, so the one set next is the one the calls reach.
    AudioEngine& e = startEngine(false);
    e.setCurrentSession(session);
    return e;
  }
  // Copies values, not references, so a snapshot taken before a call stays as it was.
  std::array<TrackState, Session::kTrackCount> tracks() const {
    std::array<TrackState, Session::kTrackCount> s;
    for (int t = 0; t < Session::kTrackCount; ++t) s[t] = stateOf(session->getTrack(t));
    return s;
  }
};

}  // namespace

TEST_P(EngineForwarders, ReachTheTrackOfTheCurrentSessionAndNoOther) {
  const ForwardCase& c = GetParam();
  AudioEngine& e = start();
  const auto before = tracks();
  c.call(e, 2);
  const auto after = tracks();
  EXPECT_TRUE(c.applied(session->getTrack(2)));
  for (int t = 0; t < Session::kTrackCount; ++t) {
    if (t == 2) continue;
    EXPECT_EQ(after[t], before[t]) << t;
  }
}

TEST_P(EngineForwarders, IgnoreTracksOutsideTheSession) {
  const ForwardCase& c = GetParam();
  AudioEngine& e = start();
  const auto before = tracks();
  // 2^32 + 1 would be track 1 if the index were cut to 32 bits.
  for (int64_t t : {int64_t{-1}, int64_t{Session::kTrackCount}, int64_t{29}, (int64_t{1} << 32) + 1,
                    INT64_MIN, INT64_MAX})
    c.call(e, t);
  EXPECT_EQ(tracks(), before);
}

TEST_P(EngineForwarders, DoNothingWithoutASession) {
  const ForwardCase& c = GetParam();
  AudioEngine& e = startEngine(false);
  c.call(e, 0);  // must not crash
  // The call must not create a session as a side effect either.
  EXPECT_EQ(e.currentSession(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Table, EngineForwarders, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(EngineForwarders, ReverseTrackTogglesBackAndForth) {
  AudioEngine& e = start();
  // The table covers a single reversal; a second call must undo it, which a setter that just
  // stores true would fail.
  e.reverseTrack(3);
  EXPECT_TRUE(session->getTrack(3).isReversed());
  e.reverseTrack(3);
  EXPECT_FALSE(session->getTrack(3).isReversed());
}

TEST_F(EngineForwarders, FollowTheSessionThatIsCurrentNow) {
  AudioEngine& e = start();
  auto next = std::make_shared<Session>("next");
  e.setCurrentSession(next);
  // The engine has to look the session up at the time of the call. Had it kept the first one, the
  // volume would land in the old session, which the last check rules out.
  e.setTrackWithVolume(0, 0.1f);
  EXPECT_FLOAT_EQ(next->getTrack(0).volume(), 0.1f);
  EXPECT_NE(session->getTrack(0).volume(), 0.1f);
}
