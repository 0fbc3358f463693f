// Keys of the user defaults the app shell reads or writes. Every key is
// written here once.
#pragma once

namespace AppSettingsKeys {

// Services, set by whoever installs the app.
inline constexpr const char* kSoundSharingClientId = "soundsharingclientid";
inline constexpr const char* kSoundSharingClientSecret = "soundsharingclientsecret";
inline constexpr const char* kCloudStorageAppKey = "cloudstorageappkey";
inline constexpr const char* kUrlScheme = "urlscheme";
inline constexpr const char* kRateStoreUrl = "ratestoreurl";

// Device and display.
inline constexpr const char* kOrientation = "orientation";
inline constexpr const char* kDeviceClass = "deviceclass";
inline constexpr const char* kDeviceModel = "devicemodel";
inline constexpr const char* kScreenScale = "screenscale";
inline constexpr const char* kLanguage = "language";

// First launches.
inline constexpr const char* kRateItCount = "rateitcount";
inline constexpr const char* kDemoSongsInstall = "demosongsinstall";
inline constexpr const char* kLaunchTutorial = "launchtutorial";

}  // namespace AppSettingsKeys
