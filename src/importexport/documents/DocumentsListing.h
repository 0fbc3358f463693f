// Which entries of the Documents folder the documents popup lists, sorted by
// name as a person reads them (without regard to case, runs of digits by
// their value), each keeping its index in the folder's own listing (skipped
// ones count). An entry is listed when its name ends in the extension
// of a format the import takes (ImportFormats), and it names a regular file (a
// link only to one) of at most 2 GiB: no FIFO, device or folder, whatever its
// name.
#pragma once

#include <string>
#include <vector>

namespace DocumentsListing {

inline constexpr unsigned long long kMaxFileBytes = 2ULL << 30;

struct Entry {
  std::string name;
  int listingindex;
};

bool listable(const std::string& folder, const std::string& name);
// Whether name a comes before name b: letters compare without case, a run of
// digits by its value (then the shorter run first); names equal that way
// compare byte by byte, so that the order is total.
bool before(const std::string& a, const std::string& b);
// The listed entries of `names` (a listing of `folder`), in the listing's order.
std::vector<Entry> select(const std::string& folder, const std::vector<std::string>& names);
// The folder's own listing, in the order the system returns it.
std::vector<std::string> names(const std::string& folder);
// The listed entries of the folder, sorted by name.
std::vector<Entry> list(const std::string& folder);

}  // namespace DocumentsListing
