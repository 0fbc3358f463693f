// MPointValue: "{x, y}" formatting with std::to_chars (shortest round-trip
// form) and a strict parser.
#include "stage/song/MPointValue.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

#include "platform/foundation/ArchiveRegistry.h"
#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/KeyedUnarchiver.h"

namespace {

std::string number(double v) {
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  // std::to_chars writes no terminating zero, so the length comes from r.ptr.
  return std::string(buf, r.ptr);
}

// Reads one number at s[i..], skipping spaces first; advances i.
bool readNumber(const std::string& s, size_t& i, double& out) {
  while (i < s.size() && s[i] == ' ') ++i;
  if (i >= s.size()) return false;
  const char* b = s.data() + i;
  char* e = nullptr;
  out = std::strtod(b, &e);
  if (e == b) return false;
  i += static_cast<size_t>(e - b);
  // strtod also accepts words such as "inf" and "nan", which this turns away.
  return std::isfinite(out);
}

}  // namespace

void MPointValue::registerForArchiving() {
  if (!tarvo::ArchiveRegistry::isRegistered(archiveClassName))
    tarvo::ArchiveRegistry::registerClass<MPointValue>(archiveClassName);
}

std::string MPointValue::format(cpVect p) {
  return "{" + number(p.x) + ", " + number(p.y) + "}";
}

std::optional<cpVect> MPointValue::parse(const std::string& s) {
  // Five characters is the shortest possible point, as in "{1,2}".
  if (s.size() < 5 || s.size() > 128 || s.front() != '{' || s.back() != '}') return std::nullopt;
  size_t i = 1;
  double x, y;
  if (!readNumber(s, i, x)) return std::nullopt;
  while (i < s.size() && s[i] == ' ') ++i;
  if (i >= s.size() || s[i] != ',') return std::nullopt;
  ++i;
  if (!readNumber(s, i, y)) return std::nullopt;
  while (i < s.size() && s[i] == ' ') ++i;
  // Parsing must stop exactly on the closing brace. "{1, 2 3}" stops at the 3, index 6 of 8
  // characters, and is refused.
  if (i != s.size() - 1) return std::nullopt;
  return cpv(x, y);
}

void MPointValue::encodeWithCoder(tarvo::KeyedArchiver& coder) const {
  coder.encodeInt("NS.special", 1);
  coder.encodeString("NS.pointval", format(point));
}

// Answers true even for unreadable text and records the failure in `valid`. For a motion path,
// pathPoint then yields nothing and MObjectRecord::read drops the path.
bool MPointValue::initWithCoder(tarvo::KeyedUnarchiver& coder) {
  auto p = parse(coder.decodeString("NS.pointval"));
  valid = p.has_value();
  point = p.value_or(cpvzero);
  return true;
}
