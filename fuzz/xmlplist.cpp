// Fuzz target for the XML property-list reader: any input must give a value or
// an error, and a value must survive the binary form unchanged (compared as
// written bytes, so that NaN reals count as equal).
#include "platform/foundation/XmlPlist.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/foundation/BinaryPlist.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string error;
  auto value = tarvo::XmlPlist::read(std::vector<uint8_t>(data, data + size), &error);
  if (!value) return 0;
  auto bytes = tarvo::BinaryPlist::write(*value);
  auto again = tarvo::BinaryPlist::read(bytes, &error);
  if (!again || tarvo::BinaryPlist::write(*again) != bytes) std::abort();
  return 0;
}
