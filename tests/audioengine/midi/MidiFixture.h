// Test rig for the MIDI records and controller: a temporary home (so the user
// defaults start empty), the main run loop on a hand-driven clock, fresh
// notification centre and MIDI singleton, and autosave gates the test sets.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "audioengine/EngineSettingsKeys.h"
#include "audioengine/engine/EngineCollaborators.h"
#include "audioengine/midi/MidiController.h"
#include "platform/foundation/AppPaths.h"
#include "platform/foundation/Archivable.h"
#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/KeyedUnarchiver.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"

namespace miditest {

// A record written under any class name with any keys: stands for what an
// older or foreign writer left in the defaults.
class RawRecord : public tarvo::Archivable {
 public:
  RawRecord(std::string name, tarvo::Value::DictionaryType values)
      : name_(std::move(name)), values_(std::move(values)) {}
  std::string className() const override { return name_; }
  void encodeWithCoder(tarvo::KeyedArchiver& coder) const override {
    for (auto& [key, value] : values_) coder.encodeValue(key, value);
  }
  bool initWithCoder(tarvo::KeyedUnarchiver&) override { return true; }

 private:
  std::string name_;
  tarvo::Value::DictionaryType values_;
};

// Records the master volumes the engine is given.
struct VolumeCollaborators : EngineCollaborators {
  std::vector<float> volumes;
  void setMasterVolume(float v) override { volumes.push_back(v); }
};

struct MidiTest : ::testing::Test {
  std::string home;
  bool background = false;
  bool stepsRecording = false;

  void SetUp() override {
    char tmpl[] = "/tmp/tarvo_midi_XXXXXX";
    home = mkdtemp(tmpl);
    setenv("TARVO_HOME", home.c_str(), 1);
    tarvo::AppPaths::resetForTests();
    tarvo::UserDefaults::resetForTests();
    tarvo::RunLoop::main().resetForTests();
    tarvo::RunLoop::main().useManualClock(true);
    tarvo::NotificationCenter::defaultCenter().resetForTests();
    MidiController::resetForTests();
  }
  void TearDown() override {
    MidiController::resetForTests();
    tarvo::RunLoop::main().resetForTests();
    tarvo::NotificationCenter::defaultCenter().resetForTests();
    tarvo::UserDefaults::resetForTests();
    unsetenv("TARVO_HOME");
    tarvo::AppPaths::resetForTests();
    std::filesystem::remove_all(home);
  }

  MidiAutoSave::Gates gates() {
    return {[this] { return background; }, [this] { return stepsRecording; }};
  }
  // The controller as the engine makes it, with the test's autosave gates.
  MidiController& controller() {
    MidiController& c = MidiController::instance();
    c.session().autoSave().setGates(gates());
    c.map().autoSave().setGates(gates());
    return c;
  }
  static void store(const char* key, const tarvo::Archivable& record) {
    tarvo::UserDefaults::standard().setObject(key, tarvo::Value(tarvo::KeyedArchiver::archivedData(record)));
  }
  static std::vector<uint8_t> stored(const char* key) {
    return tarvo::UserDefaults::standard().dataForKey(key);
  }
  // Runs the main queue and the timers up to `seconds` from now.
  static void advance(double seconds) { tarvo::RunLoop::main().advance(seconds); }
};

}  // namespace miditest
