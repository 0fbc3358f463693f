// Model names: identifier table, first match wins.
#include "app/shell/Device.h"

#include <sys/utsname.h>

#include "app/AppSettingsKeys.h"
#include "platform/foundation/UserDefaults.h"

// Splits at the first comma: "iPad4,5" gives family "iPad4" and minor "5", which the table turns
// into "iPad Mini Retina". A second comma ends the minor part. Without a comma both stay empty and
// the last return answers.
std::string Device::modelForIdentifier(const std::string& id) {
  std::string family, minor;
  auto comma = id.find(',');
  if (comma != std::string::npos) {
    family = id.substr(0, comma);
    auto next = id.find(',', comma + 1);
    minor = id.substr(comma + 1, next == std::string::npos ? std::string::npos : next - comma - 1);
  }
  // Compares whole strings, so minor "10" does not match "1".
  auto in = [&](std::initializer_list<const char*> set) {
    for (const char* s : set)
      if (minor == s) return true;
    return false;
  };
  if (family == "iPhone1") return "iPhone 3G";
  if (family == "iPhone2") return "iPhone 3GS";
  if (family == "iPhone3") return "iPhone 4";
  if (family == "iPhone4") return "iPhone 4S";
  if (family == "iPhone5") return "iPhone 5";
  if (family == "iPhone6") return "iPhone 5S";
  if (family == "iPod1") return "iPodTouch 1G";
  if (family == "iPod2") return "iPodTouch 2G";
  if (family == "iPod3") return "iPodTouch 3G";
  if (family == "iPod4") return "iPodTouch 4G";
  if (family == "iPod5") return "iPodTouch 5G";
  if (family == "iPad1") return "iPad";
  if (family == "iPad2") return in({"1", "2", "3"}) ? "iPad 2" : "iPad Mini";
  if (family == "iPad3") return in({"1", "2", "3"}) ? "iPad 3" : "iPad 4";
  if (family == "iPad4") return in({"4", "5"}) ? "iPad Mini Retina" : "iPad Air";
  if (family == "i386" || family == "x86_64") return "Simulator";
  // Catches iPad families that have no row of their own, such as "iPad13". It has to stay below
  // the exact rows, or it would also take "iPad1" to "iPad4".
  if (family.size() > 4 && family.compare(0, 4, "iPad") == 0) return "iPad Air";
  if (family.size() > 4 && family.compare(0, 4, "iPod") == 0) return "iPodTouch 5G";
  return "iPhone 5";
}

std::string Device::getdevicemodel() {
  std::string setting = tarvo::UserDefaults::standard().stringForKey(AppSettingsKeys::kDeviceModel);
  if (setting.empty()) return "Desktop";
  // A comma marks the setting as a hardware identifier to look up; other text is returned
  // unchanged as the model name.
  return setting.find(',') != std::string::npos ? modelForIdentifier(setting) : setting;
}

std::string Device::getplateform() {
  struct utsname u {};
  // A failed uname call gives an empty string.
  if (uname(&u) != 0) return "";
  return u.machine;
}
