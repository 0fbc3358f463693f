/*
 * Runs one picked song's export on a private queue and brings the outcome back to the main loop.
 * ipodlibraryimport() must set the track before didPick(), which takes a snapshot of everything
 * the export needs. The shared alive_ flag lets a result that arrives after destruction be
 * dropped.
 */
#include "importexport/medialibrary/MediaLibraryPicker.h"

#include "importexport/ImportExportNotifications.h"
#include "importexport/medialibrary/MediaLibraryImport.h"
#include "platform/foundation/AppPaths.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"

namespace tarvo {

MediaLibraryPicker::MediaLibraryPicker(std::string temporaryFolder,
                                       std::shared_ptr<const MediaLibrary> library)
    : temporaryFolder_(std::move(temporaryFolder)),
      library_(std::move(library)),
      queue_(std::make_unique<DispatchQueue>("mediaImportQueue")),
      alive_(std::make_shared<bool>(true)) {}

// The flag is cleared before waiting, so a result already posted to the main loop, or posted
// during the wait, finds it false and leaves the destroyed picker alone. Destruction blocks until
// the queue is idle.
MediaLibraryPicker::~MediaLibraryPicker() {
  *alive_ = false;
  queue_->waitIdle();
}

// Covers the exports only; their results may still be waiting on the main loop when this returns.
void MediaLibraryPicker::waitIdle() {
  queue_->waitIdle();
}

void MediaLibraryPicker::didPick(const std::vector<const MediaLibraryItem*>& items) {
  if (items.empty() || !items.front()) return;
  // Copied because the pointer refers into a library that may be replaced while the export runs.
  const MediaLibraryItem item = *items.front();
  if (!item.address) {
    if (onAlert) onAlert(kProtectedMessage);
    return;
  }
  // Fixed now, so opening the picker for another track does not redirect this export. Track 0
  // writes "tmpuserkit_1.wav".
  const int track = currentrackindex_;
  const std::string destination =
      tarvo::AppPaths::scratchFile(temporaryFolder_, "tmpuserkit_" + std::to_string(track + 1) + ".wav");
  // Capturing the shared library keeps it alive for the export even if the owner drops its own
  // reference.
  queue_->async([this, alive = alive_, library = library_, item, track, destination] {
    const MediaImportResult result = MediaLibraryImport::importAsset(*library, item.address, destination);
    RunLoop::main().performOnMain([this, alive, item, track, result] {
      if (!*alive) return;
      // Codes are tested before the status, because a coded failure is also not completed and
      // would otherwise get the generic message.
      if (result.errorCode != 0) {
        NotificationCenter::defaultCenter().post(ImportExportNotifications::kPopupImportIpodError,
                                                 result.errorCode);
        return;
      }
      if (!result.completed()) {
        if (onAlert) onAlert(kErrorMessage);
        return;
      }
      if (onImported) onImported(track, item.title, kImportType);
    });
  });
}

}  // namespace tarvo
