// Whole-file reads and crash-safe whole-file writes.
//
// write() puts the bytes in a hidden temporary file in the destination's
// folder (".<name>.tarvo-tmp-XXXXXX": the marker tells it from any file of the
// user's), fsyncs it, renames it over the destination and fsyncs the folder:
// after a crash at any point the destination holds either the old or the new
// content, never a mix. A temporary left by a crash is never read as the file
// itself.
//
// A file the user arranged keeps that arrangement: a symbolic link (or a chain
// of them) stays, the file at its end being the one replaced, and a link that
// leads nowhere is an error, never replaced by a file (kMakeLinkTarget makes
// the file it names instead, in a folder that exists); a replaced file keeps
// its mode, its extended attributes of the user namespace (a file manager's
// tags) and its owner and group as far as this process may set them; a new
// file is as open as the umask allows.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/foundation/OwnEntries.h"

namespace tarvo {

struct FileIdentity;

class AtomicFile {
 public:
  // `written` (optional) receives the identity of the file written, as the
  // destination has it after the rename. `mostOpen` caps the permissions,
  // whatever the old file's or the umask's: kPrivate for a file that can hold
  // secrets.
  static constexpr mode_t kPrivate = 0600;
  // How a file that cannot be replaced whole is still written (flags):
  // kMakeLinkTarget: a symbolic link that leads to a missing file (a link made
  // before its target) gets that file made, as an editor does.
  // kInPlaceWhenNoTemporary: an existing file this process may write, in a
  // folder where no temporary can be made, is written over in place and
  // synced (a crash then can leave it half written).
  static constexpr unsigned kMakeLinkTarget = 1, kInPlaceWhenNoTemporary = 2;
  static bool write(const std::string& path, const uint8_t* bytes, size_t size, std::string* error = nullptr,
                    FileIdentity* written = nullptr, mode_t mostOpen = 07777, unsigned how = 0);
  static bool write(const std::string& path, const std::vector<uint8_t>& bytes, std::string* error = nullptr,
                    FileIdentity* written = nullptr, mode_t mostOpen = 07777, unsigned how = 0) {
    return write(path, bytes.data(), bytes.size(), error, written, mostOpen, how);
  }

  // Whether a folder entry's name is that of a temporary of write():
  // ".<file>.tarvo-tmp-" and six letters or digits. `file` (optional)
  // receives the name of the file it was made for. A name of any other shape
  // is never taken for a temporary, whatever the file holds.
  static constexpr const char* kTemporaryMarker = OwnEntries::kTemporaryMark;
  static bool isTemporaryName(const std::string& entry, std::string* file = nullptr);
  // False when the file cannot be opened or read, is not a regular file or
  // holds more than kMaxReadBytes (see BoundedFile); errnoOut (optional) tells why.
  static constexpr size_t kMaxReadBytes = size_t{256} << 20;
  static bool readAll(const std::string& path, std::vector<uint8_t>& out, std::string* error = nullptr,
                      int* errnoOut = nullptr);

  // Tests simulate a crash: called with the temporary's path after it is
  // written and synced; answering false stops the write there (the temporary
  // stays behind, the destination is untouched, write() answers false). A
  // hook that sets errno before answering false simulates a failed write
  // instead (a full disk: ENOSPC): the error names it and the temporary goes.
  static void setBeforeRenameHookForTests(std::function<bool(const std::string& tempPath)> hook);
};

}  // namespace tarvo
