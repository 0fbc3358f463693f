// PATH lookup by hand (as posix_spawnp would), hard link else copy.
#include "importexport/mail/MailHandover.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

#include "platform/foundation/AppPaths.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/OwnEntries.h"
#include "platform/ui/Strings.h"
#include "platform/ui/URLOpener.h"

namespace fs = std::filesystem;

// Checks only that a runnable xdg-email is on the PATH, not that a mail program is set up behind
// it. An unset PATH gives false.
bool MailHandover::canSendMail() {
  const char* path = std::getenv("PATH");
  if (!path) return false;
  std::string dirs(path);
  size_t start = 0;
  // The <= lets a trailing colon count as an empty entry, meaning the current folder: "/usr/bin:"
  // has size 9, and the second pass starts at 9 and tries "./xdg-email".
  while (start <= dirs.size()) {
    size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    const std::string dir = dirs.substr(start, end - start);
    const std::string candidate = (dir.empty() ? "." : dir) + "/xdg-email";
    struct stat st {};
    if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(candidate.c_str(), X_OK) == 0)
      return true;
    start = end + 1;
  }
  return false;
}

std::string MailHandover::exportBody(const std::string& webAddress) {
  std::string text = tarvo::Strings::localized("Cloud - Mail body");
  // Plain replacement of the first "%s", not printf formatting, so other percent signs stay as
  // they are; a text without it is returned unchanged.
  const size_t at = text.find("%s");
  if (at != std::string::npos) text.replace(at, 2, webAddress);
  return text;
}

bool MailHandover::send(const Message& message, Ended ended) {
  // A slash in the name could place the attachment outside the mail folder.
  if (message.attachmentName.empty() || message.attachmentName.find('/') != std::string::npos) return false;
  if (::access(message.attachmentPath.c_str(), R_OK) != 0) {
    TLOG("Mail refused: the recording cannot be read");
    return false;
  }
  const std::string folder = tarvo::AppPaths::temporaryFile(kFolderName);
  if (!tarvo::AppPaths::makeFolders(folder)) {
    TLOG("Mail refused: there is no room for the attachment");
    return false;
  }
  const std::string attachment = folder + "/" + message.attachmentName;
  // An old entry would make link() fail, and if it were a hard link, the overwriting copy would
  // write into the earlier recording.
  tarvo::OwnEntries::remove(attachment);
  std::error_code ec;
  if (::link(message.attachmentPath.c_str(), attachment.c_str()) != 0) {
    fs::copy_file(message.attachmentPath, attachment, fs::copy_options::overwrite_existing, ec);
    if (ec) {
      TLOG("Mail refused: the attachment could not be prepared");
      return false;
    }
  }
  const std::vector<std::string> argv{"xdg-email", "--utf8",  "--subject", message.subject,
                                      "--body",    message.body, "--attach",  attachment};
  std::function<void(bool)> done;
  // Holds its own copy of the path because it can run after send() has returned. True from send()
  // means only that xdg-email was started; `ended` receives the outcome.
  if (ended) done = [ended = std::move(ended), attachment](bool handed) { ended(handed, attachment); };
  if (!tarvo::URLOpener::spawn(argv, std::move(done))) {
    TNOTICE("No mail can be written: xdg-email could not be started");
    return false;
  }
  return true;
}
