// MPointValue: a point boxed the way keyed archives store one inside a
// collection (class "NSValue", "NS.special" 1, "NS.pointval" "{x, y}"), and the
// "{x, y}" text form that points take everywhere in song files. Parsing is
// strict: two finite numbers in braces, nothing else.
#pragma once

#include <chipmunk/chipmunk.h>

#include <optional>
#include <string>

#include "platform/foundation/Archivable.h"

class MPointValue : public tarvo::Archivable {
 public:
  static constexpr const char* archiveClassName = "NSValue";
  static void registerForArchiving();

  MPointValue() = default;
  explicit MPointValue(cpVect p) : point(p), valid(true) {}

  // "{x, y}" with the shortest decimal forms that read back exactly.
  static std::string format(cpVect p);
  // The point of "{x, y}", or nothing when the text is anything else or not finite.
  static std::optional<cpVect> parse(const std::string& s);

  std::string className() const override { return archiveClassName; }
  void encodeWithCoder(tarvo::KeyedArchiver& coder) const override;
  bool initWithCoder(tarvo::KeyedUnarchiver& coder) override;

  cpVect point = cpvzero;
  bool valid = false;  // false for a boxed value that is not a readable point
};
