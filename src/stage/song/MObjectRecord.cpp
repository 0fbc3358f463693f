// MObjectRecord: reads and checks the common keys of an object dictionary.
#include "stage/song/MObjectRecord.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "stage/song/MPointValue.h"

using tarvo::Value;

namespace {

bool finiteNumber(const Value& v) {
  return v.isNumber() && std::isfinite(v.asReal());
}

// A sound value: -1 (the family's knob) or 0..1.
float soundValue(const Value& v) {
  // Out-of-range numbers are not clamped here: 1.2 gives -1, not 1.
  if (!finiteNumber(v)) return -1;
  const double d = v.asReal();
  if (d < 0 || d > 1) return -1;
  return static_cast<float>(d);
}

// A path point may be a boxed MPointValue or plain "{x, y}" text. A box whose text could not be
// parsed yields nothing, just as bad text does.
std::optional<cpVect> pathPoint(const Value& v) {
  if (auto p = v.asObjectOf<MPointValue>()) {
    if (p->valid) return p->point;
    return std::nullopt;
  }
  if (v.isString()) return MPointValue::parse(v.asString());
  return std::nullopt;
}

}  // namespace

bool MObjectRecord::knownshapetype(int code) {
  return ObjectKindTable::find(code) != nullptr;
}

// The binary search relies on entries_ being in key order, which `read` gets by copying the
// dictionary's own order; entries added in another order would not be found.
const Value* MObjectRecord::find(std::string_view key) const {
  auto it = std::lower_bound(entries_.begin(), entries_.end(), key,
                             [](const auto& e, std::string_view k) { return e.first < k; });
  return it != entries_.end() && it->first == key ? it->second : nullptr;
}

// A missing key answers one shared null value, so the getters need no pointer test: null is not a
// number and leads them to their default.
const Value& MObjectRecord::at(std::string_view key) const {
  static const Value missing;
  const Value* v = find(key);
  return v ? *v : missing;
}

bool MObjectRecord::has(std::string_view key) const {
  return find(key) != nullptr;
}

double MObjectRecord::real(std::string_view key, double def, double lo, double hi) const {
  const Value& v = at(key);
  if (!finiteNumber(v)) return def;
  return std::clamp(v.asReal(), lo, hi);
}

int MObjectRecord::integer(std::string_view key, int def, int lo, int hi) const {
  const Value& v = at(key);
  if (!finiteNumber(v)) return def;
  // Clamped while still a double, because converting a double outside int's range is undefined.
  // The cast cuts the fraction: 3.9 reads as 3.
  return static_cast<int>(std::clamp(v.asReal(), static_cast<double>(lo), static_cast<double>(hi)));
}

bool MObjectRecord::boolean(std::string_view key, bool def) const {
  const Value& v = at(key);
  return v.isNumber() ? v.asBool() : def;
}

std::optional<double> MObjectRecord::coordinate(std::string_view key) const {
  const Value& v = at(key);
  // Out-of-range coordinates are rejected rather than clamped, which lets `read` refuse the object
  // instead of moving it to the limit.
  if (!finiteNumber(v) || std::fabs(v.asReal()) > kMaxCoordinate) return std::nullopt;
  return v.asReal();
}

std::optional<double> MObjectRecord::given(const ObjectKindTable::FileKey& key) const {
  if (!finiteNumber(at(key.name))) return std::nullopt;
  return value(key);
}

double MObjectRecord::value(const ObjectKindTable::FileKey& key) const {
  using Check = ObjectKindTable::Check;
  // The table keeps its defaults and bounds as reals; this narrows them to int for the
  // whole-number checks.
  auto whole = [&] {
    return integer(key.name, static_cast<int>(key.def), static_cast<int>(key.lo), static_cast<int>(key.hi));
  };
  switch (key.check) {
    case Check::Integer: return whole();
    case Check::Real: return real(key.name, key.def, key.lo, key.hi);
    // Clamped first, then reduced to one turn. fmod keeps the sign, so -7 becomes about -0.717
    // where the range admits it.
    case Check::Angle: return std::fmod(real(key.name, key.def, key.lo, key.hi), 2 * M_PI);
    // Zero counts as positive and reads as 1.
    case Check::Sign: return whole() < 0 ? -1 : 1;
    case Check::Boolean: return boolean(key.name, key.def != 0) ? 1 : 0;
    case Check::Coordinate: return coordinate(key.name).value_or(key.def);
    case Check::Unread: break;
  }
  return key.def;
}

std::optional<MObjectRecord> MObjectRecord::read(const Value& dict, std::string* why) {
  auto refuse = [why](const char* text) -> std::optional<MObjectRecord> {
    if (why) *why = text;
    return std::nullopt;
  };
  if (!dict.isDictionary()) return refuse("not a dictionary");
  MObjectRecord r;
  const Value::DictionaryType& entries = dict.asDictionary();
  r.entries_.reserve(entries.size());
  // Only views of the keys and pointers to the values are stored, which is why the dictionary has
  // to stay alive and unchanged while the record is used.
  for (const auto& [key, value] : entries) r.entries_.emplace_back(key, &value);
  const Value& code = r.at("shape_type");
  // Whole and within int's range before it is converted: a file may hold any number.
  if (!finiteNumber(code) || code.asReal() != std::floor(code.asReal()) ||
      std::fabs(code.asReal()) > std::numeric_limits<int>::max() ||
      !knownshapetype(static_cast<int>(code.asReal())))
    return refuse("unknown shape code");
  r.shape_type = static_cast<int>(code.asReal());
  const Value& ratio = r.at("transform_ratio");
  if (!finiteNumber(ratio) || !(ratio.asReal() > 0) || ratio.asReal() > kMaxRatio)
    return refuse("size ratio out of range");
  r.transform_ratio = static_cast<float>(ratio.asReal());
  // Tested again after narrowing: a tiny positive double such as 1e-60 passes the check above but
  // becomes 0 as a float.
  if (!(r.transform_ratio > 0)) return refuse("size ratio out of range");
  auto px = r.coordinate("pos.x"), py = r.coordinate("pos.y");
  if (!px || !py) return refuse("position missing or out of range");
  r.pos = cpv(static_cast<float>(*px), static_cast<float>(*py));
  // These keys may be absent and then read as 0 below, but one that is present without a finite
  // number refuses the object.
  for (const char* k : {"vel.x", "vel.y", "angle", "angleVel", "angvel"})
    if (r.has(k) && !finiteNumber(r.at(k))) return refuse("a number is not finite");
  r.vel = cpv(r.real("vel.x", 0, -kMaxCoordinate, kMaxCoordinate),
              r.real("vel.y", 0, -kMaxCoordinate, kMaxCoordinate));
  r.angle = static_cast<float>(std::fmod(r.real("angle", 0, -1e9, 1e9), 2 * M_PI));
  r.angleVel = static_cast<float>(r.real("angleVel", 0, -1000, 1000));
  r.angvel = static_cast<float>(r.real("angvel", 0, -100, 100));

  // The clamp keeps the sign and non-zero state of whole numbers, so 7 and -3 both end as type 1;
  // only 0 stays 0.
  const int type = r.integer("type", 1, -1000, 1000);
  r.type = type == 0 ? 0 : 1;
  r.ID = r.integer("ID", -1, -1, 10000000);
  r.fromsource = r.boolean("fromsource", false);
  r.fromsourceID = r.integer("fromsourceID", 0, -1, 10000000);
  r.collcountbeforedie = r.integer("collcountbeforedie", -1, -1, 1000000);

  const Value& path = r.at("autopath_points");
  if (path.isArray()) {
    // A longer path is cut to its first kMaxPathPoints points, and points beyond the cut are not
    // examined.
    const size_t n = std::min(path.size(), kMaxPathPoints);
    r.autopath_points.reserve(n);
    for (size_t i = 0; i < n; ++i) {
      auto p = pathPoint(path[i]);
      if (!p || std::fabs(p->x) > kMaxCoordinate || std::fabs(p->y) > kMaxCoordinate) {
        r.autopath_points.clear();  // a damaged path is dropped whole
        break;
      }
      r.autopath_points.push_back(*p);
    }
  }
  const int count = static_cast<int>(r.autopath_points.size());
  // The upper bound only keeps the conversion in range; the next line does the real check. With 5
  // points index 5 restarts at 0, and an empty path gives 0 as well.
  r.autopath_index = r.integer("autopath_index", 0, 0, 1 << 30);
  if (r.autopath_index >= count) r.autopath_index = 0;
  // Only 2 survives, and only with a path to follow; a stored 1 reads as 0.
  r.autopath_state = r.integer("autopath_state", 0, 0, 2) == 2 && count > 0 ? 2 : 0;

  r.volume = soundValue(r.at("volume"));
  r.pitch = soundValue(r.at("pitch"));
  r.length = soundValue(r.at("length"));
  r.pan = soundValue(r.at("pan"));
  r.muted = r.boolean("muted", false);
  // Objects a switcher had switched off stay off.
  r.active = r.boolean("active", true);
  // The lookup cannot be null here, since an unknown shape code was refused above. Without this
  // check `value` would quietly put the table's default in place of a missing end point.
  for (const ObjectKindTable::FileKey& k : ObjectKindTable::find(r.shape_type)->filekeys)
    if (k.check == ObjectKindTable::Check::Coordinate && !r.coordinate(k.name))
      return refuse("end points missing or out of range");
  return r;
}
