/*
 * Turns an address into a file at the destination by working in a ".part" file and renaming it at
 * the end. The address is checked first, then the item is looked up, then the audio is either
 * copied or passed through Mp3Remuxer and QuickTimeExtractor. A result that failed with errorCode
 * 0 has no specific code, and callers must look at the status as well.
 */
#include "importexport/medialibrary/MediaLibraryImport.h"

#include <cstdio>
#include <filesystem>

#include "importexport/medialibrary/MediaLibraryAddress.h"
#include "importexport/medialibrary/Mp3Remuxer.h"
#include "importexport/medialibrary/QuickTimeExtractor.h"
#include "platform/foundation/BoundedFile.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/OwnEntries.h"

namespace tarvo {

namespace fs = std::filesystem;

std::string MediaLibraryImport::moviePath(const std::string& destination) {
  return fs::path(destination).replace_extension("mov").string();
}

MediaImportResult MediaLibraryImport::importAsset(const MediaLibrary& library,
                                                  const std::optional<std::string>& address,
                                                  const std::string& destination) {
  MediaImportResult result;
  result.errorCode = MediaLibraryAddress::check(address);
  if (result.errorCode != MediaLibraryAddress::kOk) return result;
  const MediaLibraryItem* item = library.find(*address);
  // The size and kind are checked again because the file may have changed or gone since the scan.
  // Returning here leaves errorCode at 0 with the status still kFailed.
  if (!item || !BoundedFile::check(item->path, static_cast<size_t>(MediaLibrary::kMaxBytes))) {
    TLOG("Couldn't find the song at url: %s", address->c_str());
    return result;
  }
  // The part file sits in the destination's folder, so the final rename stays within one file
  // system and replaces the old file in a single step.
  const std::string part = destination + ".part";
  OwnEntries::remove(part);
  std::error_code ec;
  bool ok = false;
  // make() wrote the extension in lower case, so a file named "A.MP3" takes this branch too.
  if (MediaLibraryAddress::extension(*address) == "mp3") {
    const std::string movie = moviePath(destination);
    OwnEntries::remove(movie);
    std::string why;
    if (Mp3Remuxer::toQuickTime(item->path, movie, &why)) {
      // The extractor's kOk is also 0, so its code can be stored directly. A failed remux skips
      // this and leaves errorCode at 0.
      result.errorCode = QuickTimeExtractor::extract(movie, part);
      ok = result.errorCode == QuickTimeExtractor::kOk;
    } else {
      TLOG("%s", why.c_str());
    }
    OwnEntries::remove(movie);
  } else {
    ok = fs::copy_file(item->path, part, fs::copy_options::overwrite_existing, ec) && !ec;
  }
  // Runs only after a full copy or extraction; a failed rename is handled like any other failure,
  // and the part file is removed.
  ok = ok && std::rename(part.c_str(), destination.c_str()) == 0;
  if (!ok) {
    OwnEntries::remove(part);
    return result;
  }
  result.status = MediaImportResult::kCompleted;
  return result;
}

}  // namespace tarvo
