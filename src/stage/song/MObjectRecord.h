// MObjectRecord: the checked contents of one object dictionary of a song, read
// before anything reaches Chipmunk. The keys every object has are read into
// fields; a dictionary is refused (nothing is built) when it is not a
// dictionary, its shape code is unknown, its size ratio is missing, not
// finite, 0 or below or above 50, its position or velocity is not finite
// or lies far outside the world, or a coordinate its kind requires (a line's
// end points) is missing or out of range. Other values are brought into range: a type
// other than 0 or 1 becomes static, the motion path keeps at most 1,801
// finite points and an index inside them, sound values outside 0..1 mean
// "the family's knob" (-1).
//
// Kind-specific keys are read through the typed getters, which answer the
// default for a missing key, a key of another kind or a value that is not
// finite, and clamp into the given range; the kinds' own keys carry their
// default and range in ObjectKindTable.
#pragma once

#include <chipmunk/chipmunk.h>

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/foundation/Value.h"
#include "stage/objects/ObjectKindTable.h"

class MObjectRecord {
 public:
  static constexpr double kMaxCoordinate = 100000;  // the stage bounds lie within +-44,096
  static constexpr float kMaxRatio = 50;
  static constexpr size_t kMaxPathPoints = 1801;

  static bool knownshapetype(int code);
  // The record, or nothing (why says what was wrong). The record reads the
  // dictionary it was made from, which must outlive it.
  static std::optional<MObjectRecord> read(const tarvo::Value& dict, std::string* why = nullptr);

  // Typed getters of any key of the dictionary.
  bool has(std::string_view key) const;
  double real(std::string_view key, double def, double lo, double hi) const;
  int integer(std::string_view key, int def, int lo, int hi) const;
  bool boolean(std::string_view key, bool def) const;
  // A finite number within +-kMaxCoordinate, or nothing.
  std::optional<double> coordinate(std::string_view key) const;
  // A kind's own key, read as the table says (a Sign reads as -1 or 1, an
  // Angle within one turn).
  double value(const ObjectKindTable::FileKey& key) const;
  int integer(const ObjectKindTable::FileKey& key) const { return static_cast<int>(value(key)); }
  float real(const ObjectKindTable::FileKey& key) const { return static_cast<float>(value(key)); }
  bool boolean(const ObjectKindTable::FileKey& key) const { return value(key) != 0; }
  // The file has the key (for optional keys).
  bool has(const ObjectKindTable::FileKey& key) const { return has(key.name); }
  // The key read as `value` does when the file holds a finite number under
  // it; nothing when it is missing or not a number.
  std::optional<double> given(const ObjectKindTable::FileKey& key) const;

  int ID = -1;  // -1: none stored (the object keeps the ID the stage gave it)
  int type = 0;
  int shape_type = 0;  // a known kind's code
  ObjectKind kind() const { return static_cast<ObjectKind>(shape_type); }
  float transform_ratio = 1;
  bool fromsource = false;
  int fromsourceID = 0;
  int collcountbeforedie = -1;
  cpVect pos = cpvzero, vel = cpvzero;
  float angle = 0, angleVel = 0, angvel = 0;
  std::vector<cpVect> autopath_points;
  int autopath_index = 0;
  int autopath_state = 0;
  float volume = -1, pitch = -1, length = -1, pan = -1;
  bool muted = false;
  bool active = true;

 private:
  // The value under the key: nullptr / the null value when it is missing.
  const tarvo::Value* find(std::string_view key) const;
  const tarvo::Value& at(std::string_view key) const;

  // The dictionary's entries in key order, looked up by a binary search over
  // this one block: some forty keys are read for each object of a song, and
  // searching the dictionary's own tree for each took about a seventh of the
  // opening of a song of 2,000 objects. The keys and values stay in the
  // dictionary (not copied: a motion path holds up to 1,801 points).
  std::vector<std::pair<std::string_view, const tarvo::Value*>> entries_;
};
