// First-launch preparation of the Documents folder: the working folders at
// every launch, and once per installation the demo songs from the bundle
// (song file plus "@2x.jpg" screenshot), locked and excluded from backups.
// On a scale-1 screen each demo's 1x screenshot (470 x 353, JPEG 0.9) is
// scaled on the global queue and announced with "SCREENSHOT_CREATED" on the
// main thread. Main thread only, except those screenshot tasks.
#pragma once

#include <functional>
#include <string>
#include <vector>

class DemoSongsInstaller {
 public:
  // Creates .data/tarvo, .data/screenshot and .data/images when missing;
  // errors are ignored.
  static void createfolders();

  // "rateitcount" 0 -> 1, then, while "demosongsinstall" is unset, installs the
  // demo songs, sets it and turns background audio off (`backgroundOff`).
  // True when this launch installed. An install that fails says so (an
  // alert), leaves the flag unset and is tried again at the next launch.
  // Settings that were there but could not be read are not a first launch:
  // nothing is installed and the flag is set. Settings that cannot be written
  // say so (an alert, at every start), and the songs are then installed only
  // into a songs folder that holds none.
  static bool firstlaunchcheck(bool lightrender, const std::function<void()>& backgroundOff);

  // The four-digit name of demo song n: "0007", "0012", "0123", "1234".
  static std::string formatimgname(int n);
  // Resource names in install order (8 songs on light-rendering devices, else 20).
  static const std::vector<std::string>& installlist(bool lightrender);

  // Copies and locks every song of the list; existing targets are kept.
  // False when a song could not be put in place (the rest are not tried).
  static bool demosongsinstall(bool lightrender);

  // The songs folder holds a song (a regular file that is not hidden).
  static bool holdssongs();
  static void ratecountinit();
  static bool installneeded();
  static void markinstalled();
};
