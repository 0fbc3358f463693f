// Saves a user kit: its six samples in a new numbered folder of the kit's
// folder, Documents/.data/userkit/<ref>/<n>/<ref>_<1..6>.caf, and its record
// in the user default "userkits" (an array of dictionaries {ref, name, type,
// shapetype, samplesfolder, tracksinfos: six {filename, importtype}}, in kit
// order: the kit table lists them after the built-in kits). See UserKitFolder.
//
// A save switches the whole kit at once: the six samples (new ones copied
// from the conversion, kept ones from the kit's current folder) are written
// and synced in "<n>.part", which is renamed to "<n>"; then the record naming
// "<n>" is written atomically, and only then does the old folder go. A kill at
// any point leaves the old record with all its old samples, or the new record
// with all the new ones; the next start removes the rest (UserKitLeftovers).
// A new kit's folder carries a mark until its record is written. The
// temporary samples are copied, never moved, so a failed save can be retried.
// Main thread only.
#pragma once

#include <array>
#include <string>

namespace tarvo {

struct UserKitTrackInfo {
  std::string filename;    // the label the row showed
  std::string importtype;  // "micro", "itunes", "ipod", "audiopaste", "dropbox" or "builtin"
};

struct UserKitSave {
  std::string ref, name, type;  // type "melodic" or "rythmic"
  int shapetype = 0;
  bool newkit = true;
  std::array<UserKitTrackInfo, 6> tracks;
  // The converted samples; an empty path keeps an edited kit's sample of that track.
  std::array<std::string, 6> samples;
};

class UserKitStore {
 public:
  enum class Result { Saved, BadRef, FolderExists, Failed };

  static Result save(const UserKitSave& kit, std::string* error);
  // Sample n (1..6) of the kit `ref`, where its stored record places it; ""
  // for a ref or a folder name that fails the check.
  static std::string samplePath(const std::string& ref, int n);
};

}  // namespace tarvo
