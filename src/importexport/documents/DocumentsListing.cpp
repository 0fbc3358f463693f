#include "importexport/documents/DocumentsListing.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>

namespace DocumentsListing {

bool listable(const std::string& folder, const std::string& name) {
  if (name == ".data" || name.size() < 4) return false;
  std::string ext = name.substr(name.size() - 4);
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  if (ext != ".wav" && ext != ".aif" && ext != ".m4a" && ext != ".mp3") return false;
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
