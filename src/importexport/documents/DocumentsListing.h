// Which entries of the Documents folder the documents popup lists: a shallow
// listing in the folder's own order, keeping the listing index of every entry
// (skipped ones count). An entry is listed when its name ends in the extension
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
// The listed entries of `names` (a listing of `folder`, in its order).
std::vector<Entry> select(const std::string& folder, const std::vector<std::string>& names);
// The folder's own listing, in the order the system returns it.
std::vector<std::string> names(const std::string& folder);
std::vector<Entry> list(const std::string& folder);

}  // namespace DocumentsListing
