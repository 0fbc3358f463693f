// What a pick in the media-library picker does for one track.
//
// Cancel only closes; of several items the first is taken; an item without
// an address is a protected song and changes nothing. The export runs on a
// queue of its own into the track's source file and reports on the main
// loop: a coded failure shows its code, any other failure the generic
// error; only a completed export is converted and labelled ("ipod").
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "importexport/medialibrary/MediaLibrary.h"

namespace tarvo {

class DispatchQueue;

class MediaLibraryPicker {
 public:
  static constexpr const char* kProtectedMessage =
      "The song you have choosed is protected with DRM, please choose another song.";
  static constexpr const char* kErrorMessage = "An error has occured, please retry.";
  static constexpr const char* kImportType = "ipod";

  // `temporaryFolder` ends with a slash.
  MediaLibraryPicker(std::string temporaryFolder, std::shared_ptr<const MediaLibrary> library);
  ~MediaLibraryPicker();

  std::function<void(const std::string&)> onAlert;
  // The track's source is the picked song: convert its first 3 seconds and,
  // once that succeeded, label the row with the title and "ipod".
  std::function<void(int track, const std::string& title, const std::string& importtype)> onImported;

  // The picker opens for a track.
  void ipodlibraryimport(int track) { currentrackindex_ = track; }
  void didPick(const std::vector<const MediaLibraryItem*>& items);
  void didCancel() {}

  int currentrackindex() const { return currentrackindex_; }
  // Waits for the running exports (tests, shutdown).
  void waitIdle();

 private:
  std::string temporaryFolder_;
  std::shared_ptr<const MediaLibrary> library_;
  std::unique_ptr<DispatchQueue> queue_;
  std::shared_ptr<bool> alive_;
  int currentrackindex_ = 0;
};

}  // namespace tarvo
