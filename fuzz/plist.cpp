// Fuzz target for the binary plist reader: any input must give a value or an
// error, and a value must survive a write and a second read unchanged (compared
// as written bytes, so that NaN reals and dates count as equal).
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/foundation/BinaryPlist.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string error;
  auto value = tarvo::BinaryPlist::read(data, size, &error);
  if (!value) return 0;
  auto bytes = tarvo::BinaryPlist::write(*value);
  auto again = tarvo::BinaryPlist::read(bytes, &error);
  if (!again || tarvo::BinaryPlist::write(*again) != bytes) std::abort();
  return 0;
}
