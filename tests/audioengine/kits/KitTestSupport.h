// Shared pieces of the kit and scale tests: a private home folder for the user
// defaults, a loader that records what the kit manager asks of the sample slots,
// and backgrounds that name the set index they were asked for.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "audioengine/kits/KitSampleLoader.h"
#include "audioengine/kits/KitSetBackgrounds.h"
#include "audioengine/kits/MKitManager.h"
#include "platform/foundation/AppPaths.h"
#include "platform/foundation/UserDefaults.h"

struct LoadRequest {
  int slot;
  std::string filename;
  tarvo::Value userkit;
};

class RecordingLoader : public KitSampleLoader {
 public:
  void loadAudioData(int slot, const std::string& filename, const tarvo::Value& userkit) override {
    requests.push_back({slot, filename, userkit});
  }
  std::vector<LoadRequest> requests;
};

class IndexBackgrounds : public KitSetBackgrounds {
 public:
  std::string getbgimgfilename(int index) const override { return "bg#" + std::to_string(index); }
  std::string getbgcolor(int index) const override { return "color#" + std::to_string(index); }
};

// Each test starts with empty user defaults in its own folder and a fresh manager.
class KitFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/tarvo-kits-XXXXXX";
    home_ = mkdtemp(pattern);
    setenv("TARVO_HOME", home_.c_str(), 1);
    tarvo::AppPaths::resetForTests();
    tarvo::UserDefaults::resetForTests();
    MKitManager::resetForTests();
    MKitManager::setSampleLoader(&loader);
    MKitManager::setBackgrounds(&backgrounds);
  }
  void TearDown() override {
    MKitManager::resetForTests();
    MKitManager::setSampleLoader(nullptr);
    MKitManager::setBackgrounds(nullptr);
    tarvo::UserDefaults::resetForTests();
    std::filesystem::remove_all(home_);
    unsetenv("TARVO_HOME");
    tarvo::AppPaths::resetForTests();
  }

  RecordingLoader loader;
  IndexBackgrounds backgrounds;

 private:
  std::string home_;
};
