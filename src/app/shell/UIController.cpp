// UI state: ratios per device class, tables, popup notifications, free space
// (statvfs of the volume holding Documents) and the shape image cache.
#include "app/shell/UIController.h"

#include <sys/statvfs.h>

#include <cmath>
#include <cstdio>
#include <optional>

#include "app/AppNotifications.h"
#include "app/AppSettingsKeys.h"
#include "app/shell/Device.h"
#include "platform/foundation/AppPaths.h"
#include "platform/foundation/ServiceSlot.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Language.h"
#include "platform/ui/Screen.h"

namespace {

// The optional lives inside the function, so it is constructed at first use. Empty means that
// getfreespaceavailable asks the file system; a held value, 0 included, is answered in its place.
std::optional<float>& freeSpaceOverride() {
  static std::optional<float> f;
  return f;
}

void post(const char* name) {
  tarvo::NotificationCenter::defaultCenter().post(name);
}

}  // namespace

// Turns the stored strings and numbers into checked settings. Any device class other than exactly
// "phone" gives the tablet, so a misspelt value falls back to the larger layout.
DeviceSettings DeviceSettings::fromDefaults() {
  auto& d = tarvo::UserDefaults::standard();
  DeviceSettings s;
  s.plateform = d.stringForKey(AppSettingsKeys::kDeviceClass) == "phone" ? 1 : 0;
  s.model = Device::getdevicemodel();
  double scale = d.doubleForKey(AppSettingsKeys::kScreenScale, 0);
  // The stored scale is snapped to 1 or 2: 1.5 gives 1 and 3 gives 2. Zero, which is also the
  // default passed for a missing key, and negative values leave the choice to the screen.
  s.screenScale = scale >= 2 ? 2 : scale > 0 ? 1 : tarvo::Screen::scale();
  std::string lang = d.stringForKey(AppSettingsKeys::kLanguage);
  s.language = lang.empty() ? tarvo::Language::preferred() : lang;
  // The bounds follow the device class alone. They are never 812 wide here, so isiPhoneX can hold
  // only for settings that were put together elsewhere and passed in.
  s.screenBounds = s.plateform == 0 ? tarvo::Size{1024, 768} : tarvo::Size{568, 320};
  return s;
}

// The factory reads the user defaults when it runs, so a later change of the defaults does not
// reach an instance already made.
UIController& UIController::instance() {
  return tarvo::ServiceSlot<UIController>::get(
      [] { return std::make_unique<UIController>(DeviceSettings::fromDefaults()); });
}

void UIController::resetForTests(const DeviceSettings& settings) {
  tarvo::ServiceSlot<UIController>::setMade(std::make_unique<UIController>(settings));
}
void UIController::resetForTests() {
  tarvo::ServiceSlot<UIController>::dropMade();
}
void UIController::setFreeSpaceOverrideForTests(float mib) {
  // Any negative value removes the override. Zero is kept as a real reading, which lets a test
  // play a full disk.
  if (mib < 0)
    freeSpaceOverride().reset();
  else
    freeSpaceOverride() = mib;
}

// The public members are what the views read. The tablet branch needs a device that reports its
// idiom: with answersIdiom false the phone values are taken even when settings.plateform is 0. The
// member plateform can therefore differ from settings_.plateform, which isiPhoneX and
// is4InchRetina look at.
UIController::UIController(const DeviceSettings& settings) : settings_(settings) {
  model = settings.model;
  language = settings.language;
  bool tablet = settings.answersIdiom && settings.plateform == 0;
  if (tablet) {
    plateform = 0;
    screensize = realscreensize = {1024, 768};
    screenratio = stageratio = homeratio = uiratio = aboutratio = 1.0f;
    popup_vgap = 20.0f;
    shapecountmax = model == "iPad 3" ? 35 : 45;
    TLOG("realscreensize w=%f h=%f", realscreensize.width, realscreensize.height);
  } else {
    plateform = 1;
    screensize = {568, 320};
    // Desktop bounds are given in landscape already.
    realscreensize = settings.screenBounds;
    TLOG("realscreensize w=%f h=%f", realscreensize.width, realscreensize.height);
    screenratio = 0.46875f;
    // This is 568 / 1024: a stage 1024 wide, scaled by it, fills the 568 points of screensize, and
    // its height of 768 becomes 426.
    stageratio = 0.5546875f;
    TLOG("stageratio=%f", stageratio);
    homeratio = 0.44f;
    uiratio = 0.74f;
    aboutratio = 0.6f;
    popup_vgap = 0;
    shapecountmax = 35;
    // lightrender() reads the members plateform and model, so both must be set before this call.
    // It lowers the limit of 35 just assigned.
    if (lightrender()) {
      shapecountmax = 15;
      TLOG("lightrender");
    }
  }
  TLOG("model=%s language=%s shapecountmax=%i", model.c_str(), language.c_str(), shapecountmax);
  tracktitles = {"C", "D", "E", "F#", "G#", "A#"};
  notenames = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
  bgimgfilenames = {"bg_3", "bg_2", "bg_4", "bg_11", "bg_5", "bg_9", "bg_8", "bg_1", "bg_17", "bg_13"};
  bgcolors = {"8e111b", "12516c", "5e8900", "793b08", "aa2746",
              "393a87", "79770b", "891c39", "725011", "34375d"};
  // These four names are not among those of shapescommonimgnames, so the later fill of the cache
  // would not bring them in.
  for (const char* n :
       {"shapes_circle_home", "shapes_square_home", "shapes_triangle_home", "shapes_rectangle_home"})
    addcommonimg(n);
}

// Reads up to the first character that is no hex digit. "#8e111b" gives red 142, green 17 and blue
// 27, each divided by 255. The entries of bgcolors carry no "#", so one must be put in front:
// "8e111b" alone would lose its 8 and give red 14.
tarvo::Color UIController::colorFromHexString(const std::string& s, float alpha) {
  // Scanning starts after the first character (callers pass "#RRGGBB").
  unsigned v = 0;
  for (size_t i = 1; i < s.size(); ++i) {
    char c = s[i];
    int d = c >= '0' && c <= '9'   ? c - '0'
            : c >= 'a' && c <= 'f' ? c - 'a' + 10
            : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                   : -1;
    // The digits read so far still count: "#12g" gives 0x12, a blue of 18. An empty string gives
    // black.
    if (d < 0) break;
    v = v * 16 + unsigned(d);
  }
  // Only the low 24 bits are used, so of more than six digits the last six decide: "#ff102030"
  // gives the colour of "#102030".
  return {((v >> 16) & 0xFF) / 255.0, ((v >> 8) & 0xFF) / 255.0, (v & 0xFF) / 255.0, alpha};
}

// Out-of-range lookups answer "" rather than reading outside the table.
std::string UIController::gettracktitle(int i) const {
  return i >= 0 && i < int(tracktitles.size()) ? tracktitles[size_t(i)] : "";
}
std::string UIController::getnotename(int i) const {
  return i >= 0 && i < int(notenames.size()) ? notenames[size_t(i)] : "";
}
std::string UIController::getbgimgfilename(int i) const {
  // Indexes wrap round: 12 gives entry 2, "bg_4". The 10 is the length of the table filled in the
  // constructor and must change with it, or the lookup would leave the table or miss entries.
  return i >= 0 ? bgimgfilenames[size_t(i % 10)] : "";
}
std::string UIController::getbgcolor(int i) const {
  return i >= 0 ? bgcolors[size_t(i % 10)] : "";
}

// The model counts only on the phone class. The answer sets the object limit in the constructor
// and the picture sizes in shapesizes.
bool UIController::lightrender() const {
  return plateform == 1 && (model == "iPhone 4" || model == "iPodTouch 4G" || model == "iPodTouch 5G");
}

// A device that reports its idiom must be a phone; for one that does not, the width alone decides.
bool UIController::isiPhoneX() const {
  if (settings_.answersIdiom && settings_.plateform != 1) return false;
  return settings_.screenBounds.width == 812;
}

bool UIController::is4InchRetina() const {
  return settings_.plateform != 0 && settings_.screenBounds.height == 568;
}

// The result is in MiB. If even the root cannot be queried it is 0, which callers see as a full
// disk.
float UIController::getfreespaceavailable() const {
  if (freeSpaceOverride()) return *freeSpaceOverride();
  std::string path = tarvo::AppPaths::documents();
  struct statvfs st {};
  // The Documents folder may not exist yet: ask the nearest existing parent.
  while (!path.empty() && statvfs(path.c_str(), &st) != 0) {
    // Each failure drops the last path component: "/a/b" becomes "/a", then "/", then "", which
    // ends the loop. Without the special case for "/" a failing root would be asked for ever.
    auto slash = path.rfind('/');
    path = slash == std::string::npos || slash == 0 ? (path == "/" ? "" : "/") : path.substr(0, slash);
  }
  if (path.empty()) return 0;
  // The factors are widened to double before multiplying, so that a large volume cannot overflow
  // an integer type. For example, 262144 blocks of 4096 bytes give 1024 MiB.
  return float(double(st.f_bavail) * double(st.f_frsize) * std::ldexp(1.0, -20));
}

bool UIController::freespaceavailable() const {
  // Exactly 500 MiB does not count as enough.
  return getfreespaceavailable() > 500;
}

bool UIController::diskspaceneeded(float needed) const {
  // Equality passes: with 50 MiB free a need of 50 is met, while 49.9 MiB free raises the alert.
  // Callers only have to return on true, since the user has been told by then.
  if (!(needed > getfreespaceavailable())) return false;
  char msg[160];
  std::snprintf(msg, sizeof msg, "There is not enough space on the disk: this needs at least %.0f MB free.",
                double(needed));
  auto alert = std::make_shared<tarvo::AlertView>("", msg, "", std::vector<std::string>{"OK"});
  alert->show();
  return true;
}

// Puts a carriage return after each UTF-8 character, the last one included, so that a label sets
// them one below the other: "Hé" becomes "H\ré\r".
std::string UIController::breaktext(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size();) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    // The leading bits of the first byte give the length: 110 means two bytes, 1110 three and
    // 11110 four. A stray continuation byte counts as one, so the loop always advances, and substr
    // clips a sequence cut off at the end.
    size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
    out += text.substr(i, n);
    out += '\r';
    i += n;
  }
  return out;
}

// Asks the open popup to hide by notification and leaves currentpopup as it is. Popups without a
// case here are left open.
void UIController::popuphideifneeded() const {
  switch (currentpopup) {
    case 1: post(AppNotifications::kStagetoolsetsHide); break;
    case 2: post(AppNotifications::kStagetoolsmixerHide); break;
    case 3: post(AppNotifications::kStagetoolsfxHide); break;
    case 4: post(AppNotifications::kStagetoolssettingsHide); break;
    case 5: post(AppNotifications::kStagetoolskitsHide); break;
    case 11: post(AppNotifications::kStagetoolsscaleHide); break;
    default: break;
  }
}

// Phone only: clears the stage tools away when a popup opens. A stage that was already full screen
// is left alone, and restorestagetools remembers which of the two happened, for
// popupfullscreenrestore.
void UIController::popupfullscreencheck() {
  if (plateform != 1) return;
  if (stagefullscreen) {
    restorestagetools = false;
    return;
  }
  post(AppNotifications::kStagetoolsFullscreen);
  restorestagetools = true;
  post(AppNotifications::kTutorialHideForPopups);
}

void UIController::popupfullscreenrestore() {
  if (plateform != 1 || !restorestagetools) return;
  post(AppNotifications::kMbuttonTouchupStageFullscreen);
  // Clearing the flag makes a second restore without a new check do nothing.
  restorestagetools = false;
  post(AppNotifications::kTutorialRestoreFromPopups);
}

// The order of the tests matters: "iPad 3" has its own list and must be matched before the general
// rule for tablets at scale 2.
std::vector<int> UIController::shapesizes() const {
  if (lightrender()) return {200, 100, 50, 25, 10};
  if (model == "iPad 3") return {400, 50, 25, 10};
  if (settings_.screenScale == 2 && plateform == 0) return {800, 50, 25, 10};
  return {800, 400, 200, 100, 50, 25, 10};
}

// Each size adds 18 families with and without "bw_" plus 4 static pictures, 40 names in all. With
// the 7 names that have no size, the longest list of seven sizes gives 287.
std::vector<std::string> UIController::shapescommonimgnames() const {
  static const char* families[] = {"shapes_circle",
                                   "shapes_square",
                                   "shapes_triangle",
                                   "shapes_rectangle",
                                   "bumper",
                                   "cross",
                                   "eraser",
                                   "lfo_saw",
                                   "lfo_square",
                                   "planet",
                                   "repeater_circle",
                                   "repeater_rectangle",
                                   "repeater_square",
                                   "repeater_triangle",
                                   "scale",
                                   "wheel",
                                   "fx1",
                                   "fx2"};
  std::vector<std::string> names = {"shapes_line", "shapes_line_shade", "bw_shapes_line"};
  for (int s : shapesizes()) {
    std::string size = std::to_string(s);
    for (const char* prefix : {"", "bw_"})
      for (const char* f : families) names.push_back(prefix + std::string(f) + "_" + size);
    for (const char* f : {"shapes_circle", "shapes_square", "shapes_triangle", "shapes_rectangle"})
      names.push_back(std::string(f) + "_static_" + size);
  }
  for (const char* f :
       {"shapes_circle_shade", "shapes_square_shade", "shapes_triangle_shade", "shapes_rectangle_shade"})
    names.push_back(f);
  return names;
}

std::vector<std::string> UIController::shapesprefillnames() const {
  std::vector<std::string> names = shapescommonimgnames();
  // The size is what follows the last underscore: "wheel_400" goes, "wheel_200" stays.
  // "shapes_line" ends in no number and stays too; the digit test must come before std::stoi,
  // which would throw on "line".
  std::erase_if(names, [](const std::string& n) {
    const size_t sep = n.rfind('_');
    const std::string size = sep == std::string::npos ? "" : n.substr(sep + 1);
    return !size.empty() && size.find_first_not_of("0123456789") == std::string::npos && std::stoi(size) > 200;
  });
  return names;
}

void UIController::initshapescommonimg() {
  for (const auto& n : shapesprefillnames()) addcommonimg(n);
}

void UIController::addcommonimg(const std::string& name, bool bundle) {
  tarvo::ImageRef img;
  if (bundle) {
    img = tarvo::Image::named(name + ".png");
  } else {
    // The same folder that ViewController::imgreziseinstall passes to the presizer.
    std::string path = tarvo::AppPaths::documents() + "/.data/images/" + name + ".png";
    img = tarvo::Image::fromFile(path);
  }
  commonimgs.insert(name, img);  // a missing picture is not stored
}

tarvo::ImageRef UIController::getcommonimg(const std::string& name) const {
  return commonimgs.find(name);
}

// The prefix matches the "bw_" names built in shapescommonimgnames; any skin other than 1 uses the
// plain pictures.
std::string UIController::getskinprefix(int skin) {
  return skin == 1 ? "bw_" : "";
}

size_t UIController::commonimgsMemoryBytes() const {
  return commonimgs.memoryBytes();
}
