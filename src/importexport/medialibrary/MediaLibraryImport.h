// Exports a media-library item into a track's source file.
//
// Songs of every format but "mp3" are copied as they are (the conversion reads
// them by content, whatever the name); an "mp3" song is
// stream-copied into a QuickTime movie beside the destination, whose data
// atom is then extracted as a bare MPEG audio stream, and the movie is
// removed whatever happened. The destination is replaced only when
// everything succeeded, so a failed import keeps the track's old source.
#pragma once

#include <optional>
#include <string>

#include "importexport/medialibrary/MediaLibrary.h"

namespace tarvo {

struct MediaImportResult {
  static constexpr int kCompleted = 3;
  static constexpr int kFailed = 4;
  int status = kFailed;
  // 0, or the code the user is shown: 101, 102 (address), 109–111 (extraction).
  int errorCode = 0;
  bool completed() const { return status == kCompleted; }
};

class MediaLibraryImport {
 public:
  static MediaImportResult importAsset(const MediaLibrary& library, const std::optional<std::string>& address,
                                       const std::string& destination);
  // "x/tmpuserkit_1.wav" → "x/tmpuserkit_1.mov".
  static std::string moviePath(const std::string& destination);
};

}  // namespace tarvo
