// The one check a user kit's ref passes before it names anything on disk:
// exactly 7 or 14 ASCII digits (the date stamp "yyyyMMddHHmmss", or the
// 7-character stand-in used when the date cannot be formatted). The save,
// the sample loader and the delete all ask it; a record with another ref
// keeps its place in the kit table, but no file is read or removed for it.
#pragma once

#include <string>

namespace UserKitRef {

bool isValid(const std::string& ref);

}  // namespace UserKitRef
