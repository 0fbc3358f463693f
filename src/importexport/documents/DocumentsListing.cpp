/*
 * Turns a folder into a sorted list of importable files: names reads the directory, select drops
 * what listable refuses and numbers the rest, and list sorts them with before. Nothing is kept
 * between calls, so an index holds only for the reading it came from.
 */
#include "importexport/documents/DocumentsListing.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>

#include "importexport/files/ImportFormats.h"

namespace DocumentsListing {

bool listable(const std::string& folder, const std::string& name) {
  if (!tarvo::ImportFormats::takesName(name)) return false;
  struct stat st {};
  if (::stat((folder + "/" + name).c_str(), &st) != 0) return false;
  return S_ISREG(st.st_mode) && static_cast<unsigned long long>(st.st_size) <= kMaxFileBytes;
}

namespace {

// The cast matters: isdigit is undefined for a negative char, which a byte of a UTF-8 name can be.
bool digit(char c) {
  return std::isdigit(static_cast<unsigned char>(c)) != 0;
}

int lower(char c) {
  return std::tolower(static_cast<unsigned char>(c));
}

// -1, 0 or 1 as a comes before, with or after b, letters without case and
// digit runs by value.
int compare(const std::string& a, const std::string& b) {
  size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    if (digit(a[i]) && digit(b[j])) {
      size_t ei = i, ej = j;
      while (ei < a.size() && digit(a[ei])) ++ei;
      while (ej < b.size() && digit(b[ej])) ++ej;
      // Stops at the last digit, so a run such as "000" still keeps one "0" to compare.
      size_t zi = i, zj = j;  // past the leading zeros
      while (zi + 1 < ei && a[zi] == '0') ++zi;
      while (zj + 1 < ej && b[zj] == '0') ++zj;
      // Without leading zeros the longer run is the larger number, so "take2" precedes "take10" (1
      // digit against 2). No run is converted to an integer, so a long one cannot overflow.
      if (ei - zi != ej - zj) return ei - zi < ej - zj ? -1 : 1;
      if (int c = a.compare(zi, ei - zi, b, zj, ej - zj)) return c < 0 ? -1 : 1;
      if (ei - i != ej - j) return ei - i > ej - j ? -1 : 1;  // more leading zeros first
      i = ei;
      j = ej;
      continue;
    }
    if (lower(a[i]) != lower(b[j])) return lower(a[i]) < lower(b[j]) ? -1 : 1;
    ++i;
    ++j;
  }
  if (i < a.size() || j < b.size()) return i < a.size() ? 1 : -1;
  return 0;
}

}  // namespace

bool before(const std::string& a, const std::string& b) {
  const int c = compare(a, b);
  // "A.wav" and "a.wav" compare as 0; the byte order then puts the capital first.
  return c != 0 ? c < 0 : a < b;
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
  std::vector<Entry> entries = select(folder, names(folder));
  std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return before(a.name, b.name); });
  return entries;
}

}  // namespace DocumentsListing
