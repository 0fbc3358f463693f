#include "importexport/documents/DocumentsListing.h"

#include <dirent.h>
#include <sys/stat.h>

#include "importexport/files/ImportFormats.h"

namespace DocumentsListing {

bool listable(const std::string& folder, const std::string& name) {
  if (!tarvo::ImportFormats::takesName(name)) return false;
  struct stat st {};
  if (::stat((folder + "/" + name).c_str(), &st) != 0) return false;
  return S_ISREG(st.st_mode) && static_cast<unsigned long long>(st.st_size) <= kMaxFileBytes;
}

std::vector<Entry> select(const std::string& folder, const std::vector<std::string>& names) {
  std::vector<Entry> out;
  for (size_t i = 0; i < names.size(); ++i)
    if (listable(folder, names[i])) out.push_back({names[i], int(i)});
  return out;
}

std::vector<std::string> names(const std::string& folder) {
  std::vector<std::string> out;
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return out;
  while (dirent* e = ::readdir(dir)) {
    const std::string name = e->d_name;
    if (name != "." && name != "..") out.push_back(name);
  }
  ::closedir(dir);
  return out;
}

std::vector<Entry> list(const std::string& folder) {
  return select(folder, names(folder));
}

}  // namespace DocumentsListing
