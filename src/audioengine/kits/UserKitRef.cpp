/*
 * Accepts a ref by its length first, then digit by digit, without locale.
 */
#include "audioengine/kits/UserKitRef.h"

namespace UserKitRef {

bool isValid(const std::string& ref) {
  if (ref.size() != 7 && ref.size() != 14) return false;
  for (char c : ref)
    if (c < '0' || c > '9') return false;
  return true;
}

}  // namespace UserKitRef
