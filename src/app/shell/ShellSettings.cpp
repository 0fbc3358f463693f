// Reads the shell's settings from tarvo::UserDefaults.
#include "app/shell/ShellSettings.h"

#include "app/AppSettingsKeys.h"
#include "platform/foundation/UserDefaults.h"

using tarvo::UserDefaults;

std::string ShellSettings::soundsharingclientid() {
  return UserDefaults::standard().stringForKey(AppSettingsKeys::kSoundSharingClientId);
}

std::string ShellSettings::soundsharingclientsecret() {
  return UserDefaults::standard().stringForKey(AppSettingsKeys::kSoundSharingClientSecret);
}

std::string ShellSettings::cloudstorageappkey() {
  return UserDefaults::standard().stringForKey(AppSettingsKeys::kCloudStorageAppKey);
}

std::string ShellSettings::urlscheme() {
  const std::string s = UserDefaults::standard().stringForKey(AppSettingsKeys::kUrlScheme);
  // A stored scheme wins over the derived one.
  if (!s.empty()) return s;
  const std::string key = cloudstorageappkey();
  // Key "abc" gives "db-abc"; without a key the result stays empty, never a bare "db-".
  return key.empty() ? std::string() : "db-" + key;
}

int ShellSettings::orientation() {
  const int64_t o = UserDefaults::standard().integerForKey(AppSettingsKeys::kOrientation, 4);
  // Anything but 3 becomes 4, so a stored 0 or 7 still gives a valid orientation. The test is made
  // on the 64-bit value, before any narrowing to int.
  return o == 3 ? 3 : 4;
}

std::string ShellSettings::ratestoreurl() {
  return UserDefaults::standard().stringForKey(AppSettingsKeys::kRateStoreUrl);
}
