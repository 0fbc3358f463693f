// The app shell's settings, kept in the user defaults (never in the source):
// the network services' credentials (empty: the service is off), our first URL
// scheme, the interface orientation and the store page the rate prompt opens.
#pragma once

#include <string>

class ShellSettings {
 public:
  // Sound-sharing client identifier and secret ("soundsharingclientid",
  // "soundsharingclientsecret").
  static std::string soundsharingclientid();
  static std::string soundsharingclientsecret();
  // Cloud-storage app key ("cloudstorageappkey").
  static std::string cloudstorageappkey();
  // The app's first URL scheme ("urlscheme"); when unset, "db-" and the app
  // key, or "" without a key.
  static std::string urlscheme();
  // 3 or 4, the two landscape orientations ("orientation", default 4).
  static int orientation();
  // Store page opened by the rate prompt ("ratestoreurl"); "" offers no link.
  static std::string ratestoreurl();
};
