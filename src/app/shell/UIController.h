// The interface's shared state: device class and the layout ratios every view
// scales by, model and language, the object limit, the page and popup showing,
// the current stage, fixed tables, the shape image cache with its skins, and
// operations for popups, free disk space, vertical labels and colours.
//
// On the desktop the device values come from DeviceSettings (user defaults
// with defaults: tablet layout, model "Desktop", scale from the window,
// language from the environment). Main thread only.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Color.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/Image.h"
#include "platform/ui/PictureCache.h"

class MStage;
class ViewController;

// Values of `currentpopup`.
enum PopupId {
  POPUP_NONE = 0,
  POPUP_KITSETS = 1,
  POPUP_MIXER = 2,
  POPUP_FX = 3,
  POPUP_SETTINGS = 4,
  POPUP_KITS = 5,
  POPUP_IMPORT = 6,
  POPUP_DOCUMENTS_IMPORT = 7,
  POPUP_TRIM = 8,
  POPUP_CLOUD_IMPORT = 9,
  POPUP_MICROPHONE = 10,
  POPUP_SCALE_EDITOR = 11,
  POPUP_HOME_OPTIONS = 12,
  POPUP_ABOUT = 14,
  POPUP_EXPORT = 15,
  POPUP_PROCESSING = 17,
  POPUP_HELP = 18,
};

// What the desktop tells the UI state about the "device".
struct DeviceSettings {
  int plateform = 0;  // 0 tablet, 1 phone
  std::string model = "Desktop";
  double screenScale = 1;  // 1 or 2
  std::string language = "en";
  tarvo::Size screenBounds{1024, 768};  // the main screen's bounds in points
  bool answersIdiom = true;             // whether the device reports its interface idiom

  // From the user defaults "deviceclass" ("phone" or tablet), "devicemodel",
  // "screenscale" (else the screen's) and "language" (else the environment's).
  static DeviceSettings fromDefaults();
};

class UIController {
 public:
  static UIController& instance();
  // Builds a fresh instance from the given settings (tests) or the defaults.
  static void resetForTests(const DeviceSettings& settings);
  static void resetForTests();

  explicit UIController(const DeviceSettings& settings);

  static tarvo::Color colorFromHexString(const std::string& s, float alpha);

  // Properties.
  int plateform = 0;
  tarvo::Size screensize;
  tarvo::Size realscreensize;
  float screenratio = 1, stageratio = 1, homeratio = 1, uiratio = 1, aboutratio = 1;
  float popup_vgap = 20;
  std::string model;
  std::string language;
  int shapecountmax = 45;
  bool launching = true;
  int currentpage = 0;
  std::shared_ptr<MStage> stage;
  // The stage page's stage, null on the home page.
  MStage* currentstage() const { return stage.get(); }
  ViewController* controller = nullptr;
  int currentpopup = 0;
  int currentshapetoolbar = 0;
  bool currentshapesmore = false;
  bool stagefullscreen = false;
  bool restorestagetools = false;
  std::vector<std::string> tracktitles;
  std::vector<std::string> notenames;
  std::vector<std::string> bgimgfilenames;
  std::vector<std::string> bgcolors;
  // The shape and line pictures the stage draws, by name. Held by
  // use within kCommonImgsBudget: a stage never shows more than a few sizes of
  // each, while every size of every picture decoded is about 137 MB.
  static constexpr size_t kCommonImgsBudget = size_t(32) << 20;
  tarvo::PictureCache commonimgs{kCommonImgsBudget,
                                 [](const std::string& name) { return tarvo::Image::named(name); }};
  // The kit sets' stage backgrounds, by name, held apart from the pictures
  // above: each is a whole 1024 x 768 frame (3 MB decoded), and a song of
  // every kit set opened in turn would fill that budget with backgrounds of
  // songs long closed. Two stay: the stage's and the one before (a set
  // chosen and changed back, the same song opened again).
  static constexpr size_t kStageBackgroundsBudget = size_t(7) << 20;
  tarvo::PictureCache stagebackgrounds{kStageBackgroundsBudget,
                                       [](const std::string& name) { return tarvo::Image::named(name); }};

  // Tables ("" outside the table).
  std::string gettracktitle(int index) const;
  std::string getnotename(int index) const;
  std::string getbgimgfilename(int index) const;
  std::string getbgcolor(int index) const;

  bool lightrender() const;
  bool isiPhoneX() const;
  bool is4InchRetina() const;

  float getfreespaceavailable() const;
  bool freespaceavailable() const;
  // True (and an alert) when `needed` MiB are more than the free space.
  bool diskspaceneeded(float needed) const;
  static std::string breaktext(const std::string& text);

  void popuphideifneeded() const;
  void popupfullscreencheck();
  void popupfullscreenrestore();

  // Shape image cache.
  std::vector<int> shapesizes() const;
  // Every shape picture the stage may ask for.
  std::vector<std::string> shapescommonimgnames() const;
  // Those initshapescommonimg decodes ahead, in order: the sizes up to 200,
  // about 9 MB; the larger ones are decoded when a stage first draws them.
  std::vector<std::string> shapesprefillnames() const;
  void initshapescommonimg();
  void addcommonimg(const std::string& name) { addcommonimg(name, true); }
  void addcommonimg(const std::string& name, bool bundle);
  tarvo::ImageRef getcommonimg(const std::string& name) const;
  static std::string getskinprefix(int skin);
  size_t commonimgsMemoryBytes() const;

  // Free space source, replaceable by tests (MiB).
  static void setFreeSpaceOverrideForTests(float mib);

 private:
  DeviceSettings settings_;
};
