// The guides' scripted scenes, in the order a newcomer meets the screens: each
// sets the app up as a user would get there, then takes its picture with
// marks on the controls the guides' text numbers.
#pragma once

#include <functional>
#include <string>
#include <vector>

class ShotSession;

struct GuideScene {
  std::string name;
  std::function<void(ShotSession&, const std::string& name)> play;
};

// Every scene; each one starts where the one before left the app.
const std::vector<GuideScene>& guideScenes();
