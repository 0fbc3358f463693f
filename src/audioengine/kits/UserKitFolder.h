// Where a user kit's samples lie. Each kit owns Documents/.data/userkit/<ref>;
// a save writes all six samples into a new numbered folder inside it
// ("1", "2", ...) and then names that folder in the kit's record under
// "samplesfolder", so that writing the record switches the whole kit at once.
// Records written before the numbered folders have no such key: their samples
// lie in the kit's folder itself, and still load from there.
#pragma once

#include <string>

#include "platform/foundation/Value.h"

class UserKitFolder {
 public:
  static constexpr const char* kSamplesFolderKey = "samplesfolder";
  // Lies in a new kit's folder until its record is written: such a folder
  // without a record is what a stopped save left.
  static constexpr const char* kUnsavedMark = ".unsaved";
  // A numbered folder still being written.
  static constexpr const char* kPartSuffix = ".part";

  // Documents/.data/userkit: the kits' folders.
  static std::string kits();
  // The kit's own folder; "" for a ref that fails the check.
  static std::string root(const std::string& ref);
  // The number of the record's samples folder: 0 for a record without one,
  // -1 for a name other than a number of one to nine digits
  // without a leading zero.
  static int generation(const tarvo::Value& record);
  // The number a numbered folder's name stands for, under the same rules.
  static int generationOf(const std::string& name);
  // The folder holding the samples of the kit the record describes; "" when
  // its ref or its folder name fails the check.
  static std::string samples(const tarvo::Value& record);
  // The numbered folder's name as the record stores it.
  static std::string generationName(int generation);
  // "<ref>_<n>.caf", n = 1..6.
  static std::string sampleName(const std::string& ref, int n);
  // Removes a kit's folder, a numbered folder or a file in one, found by the
  // names the records give: only what lies inside kits(), reached through no
  // link below it, and is this user's (see OwnEntries::removeWithin). True
  // when it is gone afterwards.
  static bool remove(const std::string& path);
};
