// Saves a user kit: six samples in Documents/.data/userkit/<ref>/<ref>_<n>.caf
// and its record in the user default "userkits" (an array of dictionaries
// {ref, name, type, shapetype, tracksinfos: six {filename, importtype}}, in
// kit order: the kit table lists them after the built-in kits).
//
// Nothing is lost on the way: each sample is copied to "<ref>_<n>.caf.part"
// and synced, and only when all six are written are they renamed over the kit
// files (nothing is deleted first); the record is written after the six files.
// A kill at any point leaves every kit file whole (old or new) and the
// defaults file old or new. The temporary samples are copied, never moved, so
// a failed save can be retried. Main thread only.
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
  // The converted samples; an empty path keeps an edited kit's file of that track.
  std::array<std::string, 6> samples;
};

class UserKitStore {
 public:
  enum class Result { Saved, BadRef, FolderExists, Failed };

  static Result save(const UserKitSave& kit, std::string* error);
  // "<ref>_<n>.caf" in the kit's folder (n = 1..6); "" for a ref that fails the check.
  static std::string samplePath(const std::string& ref, int n);
};

}  // namespace tarvo
