// The device model name. On the desktop the model comes from the setting
// "devicemodel" (default "Desktop", a name no layout rule singles out); the
// identifier table of the handheld models is kept for identifiers given in
// that form (a setting such as "iPad3,1" maps to "iPad 3").
#pragma once

#include <string>

class Device {
 public:
  static std::string getdevicemodel();
  // The raw machine identifier of this computer (uname's machine field).
  static std::string getplateform();
  // Maps a hardware identifier ("iPad4,5") to its model name by the table;
  // an identifier without a comma maps to "iPhone 5".
  static std::string modelForIdentifier(const std::string& identifier);
};
