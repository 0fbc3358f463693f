// The name of a new user kit: the typed text without "-", cut to at most 13
// UTF-16 units at a code-point boundary (a character outside the basic plane
// counts two and is never split); bytes that are not UTF-8 are dropped, so
// the result is always valid UTF-8.
#pragma once

#include <string>

namespace KitName {

inline constexpr size_t kMaxUnits = 13;
std::string clean(const std::string& typed);

}  // namespace KitName
