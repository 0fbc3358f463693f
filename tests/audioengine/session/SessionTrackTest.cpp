// SessionTrack value formulas and the solo/mute machine.
#include <gtest/gtest.h>

#include <cmath>

#include "audioengine/session/Session.h"

namespace {

// Checks how a single track turns stored settings into playing values, and how solo and mute
// interact within one track and across the four tracks of a Session. The value tests set a raw
// number and compare both the stored and the derived one. The status tests start a track in a
// given state, apply one operation and compare the status with the remembered one, which decides
// where the track goes when a solo ends.
TEST(SessionTrack, PitchTable) {
  struct Case {
    // The expected values follow 2^(2x - 1) with x clamped to 0..1: 0.25 gives 2^-0.5 = 0.7071,
    // and 3 counts as 1 and gives 2.
    float x, realPitch;
  } cases[] = {{0, 0.5f}, {0.25f, 0.70710678f}, {0.5f, 1.0f}, {1, 2.0f}, {-1, 0.5f}, {3, 2.0f}};
  for (auto c : cases) {
    SessionTrack t(0);
    t.setPitch(c.x);
    EXPECT_NEAR(t.realPitch(), c.realPitch, 1e-5) << c.x;
    EXPECT_GE(t.pitch(), 0);
    EXPECT_LE(t.pitch(), 1);
  }
}

// Unlike pitch, the length is stored unclamped: -2 reads back as -2, and only the derived length
// is kept within 0.01 to 1.
TEST(SessionTrack, LengthTable) {
  struct Case {
    float x, stored, realLength;
  } cases[] = {{3, 3, 1.0f}, {0, 0, 0.01f}, {0.5f, 0.5f, 0.37754067f}, {1, 1, 1.0f}, {-2, -2, 0.01f}};
  for (auto c : cases) {
    SessionTrack t(0);
    t.setLength(c.x);
    EXPECT_FLOAT_EQ(t.length(), c.stored) << c.x;
    EXPECT_NEAR(t.realLength(), c.realLength, 1e-6) << c.x;
  }
}

// A track's volume stops at 1, lower than the 1.2 allowed for the master volume.
TEST(SessionTrack, VolumeAndPanClamp) {
  SessionTrack t(0);
  t.setVolume(-0.2f);
  EXPECT_EQ(t.volume(), 0);
  t.setVolume(1.7f);
  EXPECT_EQ(t.volume(), 1);
  t.setPan(NAN);
  EXPECT_EQ(t.pan(), 0);
}

TEST(SessionTrack, PitchEffect) {
  SessionTrack t(0);
  t.setPitch(0.75f);
  const float before = t.realPitch();
  t.setPitchFXFlag(true);
  // While the effect is on, setPitch leaves the stored 0.75 alone, and the effect value drives the
  // real pitch on the same curve. Switching it off brings back the earlier pitch; the 0 is not
  // remembered.
  t.setPitch(0.0f);
  EXPECT_FLOAT_EQ(t.pitch(), 0.75f);
  t.setPitchFXVal(0.5f);
  EXPECT_FLOAT_EQ(t.realPitch(), 1.0f);
  t.setPitchFXVal(1.0f);
  EXPECT_FLOAT_EQ(t.realPitch(), 2.0f);
  t.setPitchFXFlag(false);
  EXPECT_FLOAT_EQ(t.pitch(), 0.75f);
  EXPECT_FLOAT_EQ(t.realPitch(), before);
}

TEST(SessionTrack, StatusMachine) {
  // from status, noSoloStatus -> after op: status, noSoloStatus
  struct Case {
    // Solo and soloMute save a status of 1 or -2 in noSoloStatus and leave the saved one alone
    // when started from 2 or -1. Mute on a track at 2 or -1 flips only the saved status, so the
    // change shows once the solo ends.
    const char* op;
    int status, noSolo, wantStatus, wantNoSolo;
  } cases[] = {
      {"solo", 1, 1, 2, 1},       {"solo", -2, 1, 2, -2},     {"solo", -1, -2, 2, -2},
      {"solo", 2, -2, 2, -2},     {"soloMute", 1, 1, -1, 1},  {"soloMute", -2, 1, -1, -2},
      {"soloMute", 2, 1, -1, 1},  {"soloMute", -1, 1, -1, 1}, {"mute", 1, 1, -2, 1},
      {"mute", -2, 1, 1, 1},      {"mute", 2, 1, 2, -2},      {"mute", -1, -2, -1, 1},
      {"mute", 0, 1, 0, 1},       {"back", 2, -2, -2, 1},     {"muteOn", 1, 1, -2, -2},
      {"normalOn", -2, -2, 1, 1},
  };
  for (auto c : cases) {
    SessionTrack t(0);
    t.setStatus(c.status);
    t.setNoSoloStatus(c.noSolo);
    std::string op = c.op;
    // The operation is chosen by name, so a new one in the table needs a line here too.
    if (op == "solo") t.solo();
    if (op == "soloMute") t.soloMute();
    if (op == "mute") t.mute();
    if (op == "back") t.backToPreviousStatus();
    if (op == "muteOn") t.setMuteOn();
    if (op == "normalOn") t.setNormalOn();
    EXPECT_EQ(t.status(), c.wantStatus) << op << " from " << c.status;
    EXPECT_EQ(t.noSoloStatus(), c.wantNoSolo) << op << " from " << c.status;
  }
}

TEST(SessionTrack, StatusNames) {
  EXPECT_EQ(SessionTrack::getStatusName(-2), "MUTE_STATUS");
  EXPECT_EQ(SessionTrack::getStatusName(-1), "SOLO_MUTE_STATUS");
  EXPECT_EQ(SessionTrack::getStatusName(0), "ANY_MUTE_STATUS");
  EXPECT_EQ(SessionTrack::getStatusName(1), "NORMAL_STATUS");
  EXPECT_EQ(SessionTrack::getStatusName(2), "SOLO_STATUS");
  EXPECT_EQ(SessionTrack::getStatusName(7), "UNKNOWN STATUS");
}

// Snapshot of the four tracks in order, so that one comparison shows side effects on the others.
std::vector<int> statuses(const Session& s) {
  std::vector<int> v;
  for (int t = 0; t < 4; ++t) v.push_back(s.getTrackStatus(t));
  return v;
}

TEST(SessionTrack, SoloAcrossTracks) {
  Session s("x");
  s.soloTrack(1);
  EXPECT_EQ(statuses(s), (std::vector<int>{-1, 2, -1, -1}));
  s.soloTrack(1);
  EXPECT_EQ(statuses(s), (std::vector<int>{1, 1, 1, 1}));

  s.soloTrack(1);
  // Track 0 is already silenced by the solo, so its status stays -1; the mute surfaces as -2 when
  // track 1 leaves solo.
  s.muteTrack(0);
  EXPECT_EQ(statuses(s), (std::vector<int>{-1, 2, -1, -1}));
  s.soloTrack(1);
  EXPECT_EQ(statuses(s), (std::vector<int>{-2, 1, 1, 1}));

  s.soloTrack(2);
  s.soloTrack(3);
  EXPECT_EQ(statuses(s), (std::vector<int>{-1, -1, 2, 2}));
  // With another solo still active, a track leaving solo becomes -1 instead of returning to its
  // own status. Only the end of the last solo restores the saved ones.
  s.soloTrack(2);
  EXPECT_EQ(statuses(s), (std::vector<int>{-1, -1, -1, 2}));
  s.soloTrack(3);
  EXPECT_EQ(statuses(s), (std::vector<int>{-2, 1, 1, 1}));
  s.soloTrack(9);  // ignored
  EXPECT_EQ(statuses(s), (std::vector<int>{-2, 1, 1, 1}));
}

}  // namespace
