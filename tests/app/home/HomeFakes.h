// Fakes of the interface's neighbours for the home page and control tests,
// and a fixture with a temporary home folder, a headless tablet window
// driven by the manual run-loop clock, and a recorder of notifications.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "TestFolderPath.h"
#include "app/services/ControlsTutorialServices.h"
#include "app/services/EngineServices.h"
#include "app/services/SongServices.h"
#include "app/services/StageServices.h"
#include "app/shell/AppServices.h"
#include "app/shell/UIController.h"
#include "audioengine/EngineNotifications.h"
#include "platform/foundation/AppPaths.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Animator.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"

// Value setters such as setPhysic_speed_ratio() store into a public field that the getter reads
// back, so a test can preset a value or check what a control wrote. They leave no entry in calls,
// and undo steps are counted apart in undos, so a check of the call order sees neither.
struct FakeStage : StageServices {
  std::vector<std::string> calls;  // touch handler and tool calls, in order
  int shapetype = 0;
  int undos = 0;
  std::map<std::pair<int, int>, float> mixer;
  float speed = 1, gravity = 1, timescale = 1, transformratio = 1;
  // These flags decide which optional getters answer: with selected off they all give nullopt.
  // source also opens the lifetime and impulse values, lfo the frequency and switcher the
  // threshold; the transform ratio and angvel need selected alone.
  bool selected = false, source = false, lfo = false, switcher = false;
  float t = 1.5f, angvel = 0, impulse = 0.5f, angle = 0, lfofreq = 0;
  int lifetime = 0, threshold = 0;

  void setPhysic_shape_type(int type) override { shapetype = type, calls.push_back("shape_type"); }
  void touches_began(const tarvo::TouchSet&) override { calls.push_back("began"); }
  void touches_moved(const tarvo::TouchSet&) override { calls.push_back("moved"); }
  void touches_ended(const tarvo::TouchSet&) override { calls.push_back("ended"); }
  void addundo() override { ++undos; }
  // A pair that was never set reads as 0. find() is used because operator[] would insert the
  // missing key and cannot be called on a const map.
  float mixersettings_get(int f, int k) const override {
    auto it = mixer.find({f, k});
    return it == mixer.end() ? 0 : it->second;
  }
  void mixersettings_set(int f, int k, float v) override { mixer[{f, k}] = v; }
  float physic_speed_ratio() const override { return speed; }
  void setPhysic_speed_ratio(float s) override { speed = s; }
  float physic_gravity_ratio() const override { return gravity; }
  void setPhysic_gravity_ratio(float g) override { gravity = g; }
  void physic_gravity_update() override { calls.push_back("gravity_update"); }
  float scaletimescale() const override { return timescale; }
  void setScaletimescale(float s) override { timescale = s; }
  void scaletimeupdate() override { calls.push_back("scaletimeupdate"); }
  void setPhysic_transform_ratio(float v) override { transformratio = v; }
  bool hasselection() const override { return selected; }
  std::optional<float> selection_transform_ratio() const override {
    return selected ? std::optional<float>(t) : std::nullopt;
  }
  // Stores v even with nothing selected; selection_transform_ratio() gives it once selected is
  // true. The shape counterpart below logs its call and drops the value.
  void selection_imgviewtransformupdate(float v) override {
    t = v, calls.push_back("imgviewtransformupdate");
  }
  void selection_shapetransformupdate(float) override { calls.push_back("shapetransformupdate"); }
  void selection_setLayers(uint32_t) override { calls.push_back("setLayers"); }
  void selection_setImgsize(int) override { calls.push_back("setImgsize"); }
  void selection_imgupdate() override { calls.push_back("imgupdate"); }
  // An empty dictionary, and timeline_addobjectevent() drops its arguments: a test can tell that
  // an event was added, and where in the order, but not what it held.
  tarvo::Value selection_object2dict() const override { return tarvo::Value::dictionary(); }
  void objectselectionview_updateframe() override { calls.push_back("updateframe"); }
  void timeline_addobjectevent(int, const tarvo::Value&) override { calls.push_back("addobjectevent"); }
  std::optional<float> selection_angvel() const override {
    return selected ? std::optional<float>(angvel) : std::nullopt;
  }
  void selection_updateangvel(float a) override { angvel = a; }
  std::optional<int> selection_sourcecollcountbeforedie() const override {
    return selected && source ? std::optional<int>(lifetime) : std::nullopt;
  }
  void selection_setSourcecollcountbeforedie(int n) override { lifetime = n; }
  void selection_lifetimeobjectsupdate() override { calls.push_back("lifetimeobjectsupdate"); }
  std::optional<float> selection_impulseratio() const override {
    return selected && source ? std::optional<float>(impulse) : std::nullopt;
  }
  void selection_setImpulseratio(float v) override { impulse = v; }
  std::optional<float> selection_impulseangle() const override {
    return selected && source ? std::optional<float>(angle) : std::nullopt;
  }
  void selection_setImpulseangle(float a) override { angle = a; }
  void selection_updateimpulse() override { calls.push_back("updateimpulse"); }
  std::optional<float> selection_lfofrequency() const override {
    return selected && lfo ? std::optional<float>(lfofreq) : std::nullopt;
  }
  void selection_setLfofrequency(float f) override { lfofreq = f; }
  std::optional<int> selection_collthreshold() const override {
    return selected && switcher ? std::optional<int>(threshold) : std::nullopt;
  }
  void selection_setCollthreshold(int h) override { threshold = h; }
};

// Two lock stores that do not follow each other: locked is keyed by song name and answers
// songsislocked(), while archiveLock is keyed by file path and holds what song_setlocked() or
// song_duplicate() wrote.
struct FakeSongs : SongServices {
  std::string stamp = "20240101120000";
  std::map<std::string, bool> locked;
  std::vector<std::string> removed;
  std::map<std::string, bool> archiveLock;  // path -> lock flag written
  bool failSetLocked = false;
  int saves = 0;

  // The same folder as HomeFixture::songsDir(), so a song written there with writeFile() is found
  // again through this path.
  std::string getFilePath(const std::string& name) const override {
    return tarvo::AppPaths::documents() + "/.data/tarvo/" + name;
  }
  // Fixed, so a test knows the name in advance; two calls give the same name unless the test
  // changes stamp between them.
  std::string getInstantDateFileName() const override { return stamp; }
  bool songsislocked(const std::string& name) const override {
    auto it = locked.find(name);
    return it != locked.end() && it->second;
  }
  void songslockedupdate(const std::string& name, bool l) override { locked[name] = l; }
  // After the erase songsislocked() answers false again. The name is logged even if it had no
  // entry.
  void songslockedremove(const std::string& name) override {
    locked.erase(name);
    removed.push_back(name);
  }
  bool song_setlocked(const std::string& path, bool l) override {
    // A failure leaves archiveLock untouched, so a path with no entry there was not written. A
    // folder or a missing file fails just as failSetLocked does.
    if (failSetLocked || !std::filesystem::is_regular_file(path)) return false;
    archiveLock[path] = l;
    return true;
  }
  // A copy of the bytes, its lock flag recorded as written unlocked; with
  // failSetLocked nothing is written.
  bool song_duplicate(const std::string& from, const std::string& to) override {
    // With ec, copy_file() returns false instead of throwing when the target exists or cannot be
    // written, and an existing target is not replaced. The conditions run left to right, so
    // failSetLocked returns before the disk is touched.
    std::error_code ec;
    if (failSetLocked || !std::filesystem::is_regular_file(from) || !std::filesystem::copy_file(from, to, ec))
      return false;
    archiveLock[to] = false;
    return true;
  }
  void saveneeded() override { ++saves; }
  std::vector<std::string> picturesMade;  // asked for, in order
  bool song_screenshotifmissing(const std::string& name) override {
    // The request is only logged, repeats included: no picture file is made and the answer is
    // false each time.
    picturesMade.push_back(name);
    return false;
  }
};

struct FakeEngine : EngineServices {
  bool background = false;
  float unit = 0.5f, bpmvalue = 120;
  float drywet[2] = {0.5f, 0.5f};
  bool getAudioBackgroundOn() const override { return background; }
  void setAudioBackgroundOn() override {
    // Set before the post, so an observer that calls getAudioBackgroundOn() from its callback
    // reads the new state. The post goes out even when the state was already on.
    background = true;
    tarvo::NotificationCenter::defaultCenter().post(EngineNotifications::kUpdateAudioBackground);
  }
  void setAudioBackgroundOff() override {
    background = false;
    tarvo::NotificationCenter::defaultCenter().post(EngineNotifications::kUpdateAudioBackground);
  }
  float bpm() const override { return bpmvalue; }
  float getBpmUnitVal() const override { return unit; }
  void setBpmUnitVal(float v) override {
    unit = v;
    // Two straight lines that meet at 0.5, where both give 120: 0 gives 10, 0.25 gives 65, 0.75
    // gives 210 and 1 gives 300. int() drops the fraction, so the result is a whole number.
    bpmvalue = v <= 0.5f ? float(int(10 + 220 * v)) : float(int(120 + 360 * (v - 0.5f)));
  }
  // A slot other than 0 or 1 reads as 0 instead of reaching past the array.
  float getEffectDryWet(int slot) const override { return slot >= 0 && slot < 2 ? drywet[slot] : 0; }
  void setEffectDryWet(int slot, float v) override { drywet[slot] = v; }
};

struct FakeTutorial : ControlsTutorialServices {
  // Independent switches: allow answers for each action number alike whether or not on is set, and
  // checktoolsaction() logs in either case.
  bool on = false, allow = true;
  std::vector<int> reported;
  bool active() const override { return on; }
  bool toolsactionenabled(int) const override { return allow; }
  void checktoolsaction(int a) override { reported.push_back(a); }
};

// Records the named notifications with their objects, in order.
struct NoteRecorder {
  struct Entry {
    std::string name;
    tarvo::Value object;
  };
  std::vector<Entry> notes;
  std::vector<tarvo::ObserverToken> tokens;
  // Only what is posted after construction is recorded. The callbacks capture this, so the
  // recorder must stay where it was built while they are registered.
  explicit NoteRecorder(std::initializer_list<std::string> names) {
    for (const auto& n : names)
      tokens.push_back(
          tarvo::NotificationCenter::defaultCenter().addObserver(n, [this](const tarvo::Notification& note) {
            notes.push_back({note.name, note.object});
          }));
  }
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (const auto& e : notes) out.push_back(e.name);
    return out;
  }
};

inline DeviceSettings tabletDevice() {
  DeviceSettings s;
  s.plateform = 0;
  s.model = "Desktop";
  s.language = "en";
  s.screenScale = 1;
  s.screenBounds = {1024, 768};
  return s;
}

struct HomeFixture : ::testing::Test {
  std::filesystem::path home;
  std::unique_ptr<tarvo::Window> window;
  // AppServices is given the addresses of these four members in SetUp and is reset in TearDown,
  // which runs before the fixture and its members are destroyed.
  FakeStage stage;
  FakeSongs songs;
  FakeEngine engine;
  FakeTutorial tutorial;

  void SetUp() override {
    home = testFolderPath("tarvo_home_test_");
    // Clears what an interrupted run may have left, so the test starts without songs.
    std::filesystem::remove_all(home);
    std::filesystem::create_directories(home);
    ::setenv("TARVO_HOME", home.c_str(), 1);
    ::setenv("TARVO_RESOURCES", TARVO_BUILD_RESOURCES, 1);
    // Comes after the two variables are set and before songsDir() and shotsDir() ask for the
    // documents path, so that both folders land under the temporary home.
    tarvo::AppPaths::resetForTests();
    std::filesystem::create_directories(songsDir());
    std::filesystem::create_directories(shotsDir());
    tarvo::NotificationCenter::defaultCenter().resetForTests();
    tarvo::RunLoop::main().resetForTests();
    // From here time moves only through advance(), so a test can stop in the middle of a fade or
    // just past a timer tick and get the same values on each run.
    tarvo::RunLoop::main().useManualClock(true);
    tarvo::Animator::shared().resetForTests();
    tarvo::AlertView::resetForTests();
    tarvo::Screen::setScale(1);
    UIController::resetForTests(tabletDevice());
    UIController::setFreeSpaceOverrideForTests(100000);
    AppServices::setStage(&stage);
    AppServices::setSongs(&songs);
    AppServices::setEngine(&engine);
    AppServices::setTutorial(&tutorial);
    window = std::make_unique<tarvo::Window>(tarvo::Window::Options{{1024, 768}, 1, true, "test"});
    window->attachToRunLoop(tarvo::RunLoop::main());
  }
  void TearDown() override {
    tarvo::DispatchQueue::global().waitIdle();  // tile pictures on their way
    // Detached before the window is destroyed, so the run loop is not left with a window that is
    // gone.
    window->detachFromRunLoop();
    tarvo::AlertView::resetForTests();
    window.reset();
    AppServices::resetForTests();
    UIController::setFreeSpaceOverrideForTests(-1);
    UIController::resetForTests();
    tarvo::RunLoop::main().resetForTests();
    tarvo::Animator::shared().resetForTests();
    std::filesystem::remove_all(home);
  }
  std::string songsDir() const { return tarvo::AppPaths::documents() + "/.data/tarvo"; }
  std::string shotsDir() const { return tarvo::AppPaths::documents() + "/.data/screenshot"; }
  // The temporary stream closes at the end of the statement, so the text is written out when the
  // call returns. An existing file is replaced; the folder must already exist.
  void writeFile(const std::string& path, const std::string& text = "song") { std::ofstream(path) << text; }
  void advance(double seconds) { tarvo::RunLoop::main().advance(seconds); }
  // Tile pictures are decoded on the shared queue, then shown by the main loop.
  void waitForPictures() {
    // The order matters: once the queue is idle the decode tasks are done, and advance(0) then
    // runs what they left for the main loop without moving the clock, so no fade or timer goes
    // forward.
    tarvo::DispatchQueue::global().waitIdle();
    advance(0);
  }
};
