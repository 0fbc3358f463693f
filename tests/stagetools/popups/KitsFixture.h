// The kits popup and the kit-set chooser on the command bar's rig: the real
// engine (offline back end), kit and song managers, settings and a new song's
// stage; both popups on the window as the installer mounts them, user kits
// and user sets written into the settings as the import popup and the record
// write them, and a finger's flick on a strip.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "app/AppNotifications.h"
#include "app/shell/StageServicesAdapter.h"
#include "audioengine/EngineSettingsKeys.h"
#include "audioengine/kits/KitSampleLoader.h"
#include "audioengine/kits/MKitManager.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Strings.h"
#include "stagetools/StageToolsNotifications.h"
#include "stagetools/kits/UserKitSetRecord.h"
#include "stagetools/popups/StageToolsKitsView.h"
#include "stagetools/popups/StageToolsSetsView.h"
#include "stagetools/strips/CommandBarFixture.h"

// Notes each sample the kit manager sends to the engine, and sends it on,
// for as long as it lives.
struct SampleLoads : KitSampleLoader {
  std::vector<std::pair<int, std::string>> sent;
  SampleLoads() { MKitManager::setSampleLoader(this); }
  ~SampleLoads() override { MKitManager::setSampleLoader(nullptr); }
  void loadAudioData(int slot, const std::string& filename, const tarvo::Value& userkit) override {
    sent.push_back({slot, filename});
    KitSampleLoader::loadAudioData(slot, filename, userkit);
  }
};

struct KitsFixture : CommandBarFixture {
  StageServicesAdapter adapter;
  std::shared_ptr<StageToolsSetsView> sets;
  std::shared_ptr<StageToolsKitsView> kitspopup;

  void SetUp() override {
    CommandBarFixture::SetUp();
    AppServices::setStage(&adapter);
    mountpopups();
  }
  void TearDown() override {
    unmountpopups();
    AppServices::setStage(nullptr);
    CommandBarFixture::TearDown();
  }
  void mountpopups() {
    sets = std::make_shared<StageToolsSetsView>();
    kitspopup = std::make_shared<StageToolsKitsView>();
    window->rootView().addSubview(sets);
    window->rootView().addSubview(kitspopup);
  }
  void unmountpopups() {
    if (sets) sets->removeFromSuperview();
    if (kitspopup) kitspopup->removeFromSuperview();
    sets.reset();
    kitspopup.reset();
  }

  static MKitManager& kits() { return MKitManager::instance(); }
  static void post(const char* name, tarvo::Value object = {}) {
    tarvo::NotificationCenter::defaultCenter().post(name, std::move(object));
  }
  // A user kit as the import popup stores it: its "userkits" entry (and,
  // with `files`, its six samples copied from a built-in kit); the kit table
  // is rebuilt. Answers its kit index.
  int adduserkit(const std::string& ref, const std::string& name, int shapetype,
                 const std::string& files = {}) {
    auto& defaults = tarvo::UserDefaults::standard();
    tarvo::Value list = defaults.objectForKey(EngineSettingsKeys::kUserKits);
    if (!list.isArray()) list = tarvo::Value::array();
    tarvo::Value entry = tarvo::Value::dictionary();
    entry.set("ref", ref);
    entry.set("name", name);
    entry.set("type", "melodic");
    entry.set("shapetype", shapetype);
    list.append(entry);
    defaults.setObject(EngineSettingsKeys::kUserKits, list);
    defaults.synchronize();
    const std::string folder = MKitManager::userkitfolder(ref);
    std::filesystem::create_directories(folder);
    for (int n = 1; n <= 6; ++n) {
      const std::string to = folder + "/" + ref + "_" + std::to_string(n) + ".caf";
      if (files.empty())
        std::ofstream(to) << "sample";
      else
        std::filesystem::copy_file(tarvo::AppPaths::bundlePath(files + "_" + std::to_string(n), "caf"), to);
    }
    kits().refreshkits();
    return kits().getkitsrefindex(ref);
  }
  // The chooser's NEW: the kits popup opens to compose a new set.
  void opennewset() {
    post(AppNotifications::kStagetoolsetsUpdateset);
    post(AppNotifications::kStagetoolsetsShow, tarvo::Value(false));
    advance(0.5);
    post(StageToolsNotifications::kMbuttonTouchupSetsNew);
    advance(0.5);
  }
  // A finger flicks the strip of `family` by `pages` rows and lets it settle.
  void flick(int family, int pages) {
    tarvo::ScrollView& strip = *kitspopup->scrollview(family);
    const tarvo::Rect r = strip.convertRectTo(strip.bounds(), nullptr);
    const tarvo::Point start{r.midX(), r.midY()};
    const double step = r.size.width * 0.4 * pages / 6;
    window->touchBegan(1, start);
    for (int i = 1; i <= 6; ++i) {
      advance(1.0 / 60);
      window->touchMoved(1, {start.x - step * i, start.y});
    }
    window->touchEnded(1, {start.x - step * 6, start.y});
    advance(2.0);
  }
  // The alert up now answers with that button (typing `text` first).
  static void answer(int button, const std::string& text = {}) {
    tarvo::AlertView* alert = tarvo::AlertView::current();
    ASSERT_NE(alert, nullptr);
    if (alert->textField()) alert->textField()->setText(text);
    alert->dismiss(button);
  }
  static int status(const MStage& s, int family) { return int(s.mixersettings_get(family, 4)); }
};
