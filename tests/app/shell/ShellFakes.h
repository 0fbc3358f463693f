// Fakes of the root view controller's neighbours (song manager, tutorial
// manager, inter-app host) and a fixture that builds the shell headless over a
// temporary home and a temporary bundle holding fixture demo songs.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/home/HomeFakes.h"
#include "app/services/InterAppHostServices.h"
#include "app/services/ShellSongServices.h"
#include "app/services/TutorialManagerServices.h"
#include "app/shell/DemoSongsInstaller.h"
#include "app/shell/UIStateAdapter.h"
#include "app/shell/ViewController.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/Accelerometer.h"
#include "platform/ui/Image.h"
#include "stage/touch/MTouches.h"
#include "stage/world/MStage.h"

// Every mount of the root view, back to front.
inline constexpr RootMount kRootMounts[] = {
    RootMount::Stage,           RootMount::StageTools, RootMount::Dim,   RootMount::StagePopups,
    RootMount::TutorialOverlay, RootMount::Help,       RootMount::Alerts};

// Records the song manager calls; a loaded song's lock state comes from `locked`.
struct FakeSongManager : ShellSongServices {
  // Entries are appended in call order as plain text, such as "load 0001" or "autosave stop", so a
  // test can check both what was called and in which order.
  std::vector<std::string> calls;
  std::map<std::string, bool> locked;
  std::string current;
  int counter = 100;
  void song_new(MStage&) override {
    calls.push_back("new");
    // With no current name, the next song_save makes a new one instead of saving under the name of
    // the song open before.
    current.clear();
  }
  bool song_load(MStage& s, const std::string& name) override {
    calls.push_back("load " + name);
    current = name;
    // The count comes first because operator[] would insert an entry for an unknown name; a song
    // not in the map opens unlocked.
    s.locked = locked.count(name) && locked[name];
    return true;
  }
  bool song_save(MStage&) override {
    // Only a song without a name takes a number: the first gets "2026100" and keeps it on later
    // saves, and after song_new the next gets "2026101".
    if (current.empty()) current = "2026" + std::to_string(counter++);
    calls.push_back("save " + current);
    return true;
  }
  void song_screenshot(MStage& s, const std::string& name, bool clean) override {
    calls.push_back("screenshot " + name + (clean ? " clean" : ""));
    // Only a clean screenshot prepares the stage for release; a plain one is just recorded.
    if (clean) s.releaseprepare();
  }
  void song_autosave_start() override { calls.push_back("autosave start"); }
  void song_autosave_stop() override { calls.push_back("autosave stop"); }
  std::string currentsongfilename() const override { return current; }
  // The whole entry must match: "screenshot 0001" is not found when "screenshot 0001 clean" was
  // recorded.
  bool called(const std::string& c) const { return std::find(calls.begin(), calls.end(), c) != calls.end(); }
};

struct FakeTutorialManager : TutorialManagerServices {
  bool active = false;
  std::vector<std::pair<int, std::string>> starts;
  std::string from = "";
  void setActive(bool a) override { active = a; }
  // Leaves active as it is; only setActive changes that.
  void start(int frompage, const std::string& f) override {
    starts.push_back({frompage, f});
    from = f;
  }
  std::string getfromsongfilename() const override { return from; }
};

struct FakeHost : InterAppHostServices {
  bool connected = false;
  tarvo::ImageRef icon;
  int gotohost = 0;
  bool isConnected() const override { return connected; }
  tarvo::ImageRef getHostImage() override { return icon; }
  void goToHost() override { ++gotohost; }
};

// A bundle with the generated resources plus fixture demo songs: song file R
// holds the text "song R" and R@2x.jpg is a small picture.
struct ShellFixture : HomeFixture {
  std::filesystem::path bundle;
  FakeSongManager manager;
  FakeTutorialManager tutorialmanager;
  FakeHost host;
  std::unique_ptr<tarvo::Accelerometer> accel;
  std::unique_ptr<ViewController> vc;
  UIStateAdapter uistate;

  void SetUp() override {
    HomeFixture::SetUp();
    std::filesystem::remove_all(songsDir());
    std::filesystem::remove_all(shotsDir());
    bundle = home / "bundle";
    std::filesystem::create_directories(bundle);
    // Links let single entries be replaced below while the generated resources stay as they are.
    for (const auto& e : std::filesystem::directory_iterator(TARVO_BUILD_RESOURCES))
      std::filesystem::create_symlink(e.path(), bundle / e.path().filename());
    const auto shot = home / "shot.jpg";
    tarvo::Image::blank(188, 141)->writeJPEG(shot.string(), 90);
    for (int i = 0; i < 20; ++i) {
      const std::string r = DemoSongsInstaller::formatimgname(i);
      // Removes the link, not its target. Otherwise the stream below would write through it into
      // the generated resources, and copy_file would throw because its destination exists.
      std::filesystem::remove(bundle / r);
      std::filesystem::remove(bundle / (r + "@2x.jpg"));
      std::ofstream(bundle / r) << "song " << r;
      std::filesystem::copy_file(shot, bundle / (r + "@2x.jpg"));
    }
    ::setenv("TARVO_RESOURCES", bundle.c_str(), 1);
    tarvo::AppPaths::resetForTests();
    tarvo::UserDefaults::resetForTests();
    accel = std::make_unique<tarvo::Accelerometer>(false);
    accel->attachToRunLoop(tarvo::RunLoop::main());
    // The stage is given the address of a fixture member, so TearDown has to take it back before
    // the fixture goes.
    MStage::setShellServices(&uistate);
  }
  void TearDown() override {
    // The controller goes first, while the fakes and the accelerometer it was given pointers to
    // still exist.
    vc.reset();
    MStage::setShellServices(nullptr);
    // Lets queued background work finish before the base fixture is torn down.
    tarvo::DispatchQueue::global().waitIdle();
    accel.reset();
    HomeFixture::TearDown();
    tarvo::UserDefaults::resetForTests();
  }
  void launch(bool withTutorial = true) {
    ViewController::Services s;
    s.songs = &manager;
    s.tutorial = withTutorial ? &tutorialmanager : nullptr;
    s.interapp = &host;
    s.accelerometer = accel.get();
    s.fillimagecache = false;
    // On a second launch the new controller is built before the old one is destroyed, so both
    // exist for a moment; reset vc first where that matters.
    vc = std::make_unique<ViewController>(*window, s);
    vc->viewDidLoad();
  }
  std::string read(const std::string& path) const {
    // A file that can't be opened reads as an empty string, just like an empty file.
    std::ifstream in(path);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
};
