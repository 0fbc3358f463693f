// The desktop's music folder as a media library: $XDG_MUSIC_DIR, else the one
// the desktop keeps in user-dirs.dirs (UserDirs), else ~/Music, scanned (with
// its subfolders, to a bounded depth and count) for regular files of at most
// 2 GiB in the formats the import takes. An item's title is the file's "title"
// tag, else its name; an item libavformat cannot read has no address, as a
// protected song has none.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace tarvo {

struct MediaLibraryItem {
  std::string title;
  std::string path;
  std::optional<std::string> address;
};

class MediaLibrary {
 public:
  static constexpr size_t kMaxItems = 5000;
  static constexpr int kMaxDepth = 4;
  static constexpr unsigned long long kMaxBytes = 2ull << 30;

  static std::string musicFolder();
  // The items of `folder`, sorted by title.
  static MediaLibrary scan(const std::string& folder);

  const std::vector<MediaLibraryItem>& items() const { return items_; }
  // The item an address names, or nullptr.
  const MediaLibraryItem* find(const std::string& address) const;
  // The file's "title" tag, or "" when it has none or cannot be read.
  static std::string titleTag(const std::string& path, bool* readable = nullptr);

 private:
  std::vector<MediaLibraryItem> items_;
};

}  // namespace tarvo
