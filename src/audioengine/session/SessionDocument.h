// SessionDocument: one Session kept as a document file "<name>.trv" in the
// cloud-container folder; its contents are the Session's keyed archive.
//
// Open, close and save report through completion handlers that run later on
// the main run loop, as document operations of a synced container do. The
// document's state (normal, closed, saving error, in conflict, editing
// disabled) is announced with EngineNotifications::kSessionDocumentStateChanged,
// whose object is the document (unowned).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "audioengine/session/Session.h"
#include "platform/foundation/Value.h"

class SessionDocument : public tarvo::Object, public std::enable_shared_from_this<SessionDocument> {
 public:
  enum class State { Normal, Closed, SavingError, InConflict, EditingDisabled };
  enum class SaveOperation { ForCreating, ForOverwriting };
  using Completion = std::function<void(bool success)>;

  explicit SessionDocument(std::string path);  // initWithFileURL:

  const std::string& fileURL() const { return path_; }
  std::shared_ptr<Session> currentsession;
  const std::string& sessiontitle() const { return sessiontitle_; }
  const std::string& localizedName() const { return localizedName_; }
  void setsessiontitle(const std::string& title);

  // Decodes the contents into currentsession; false when they are not a Session.
  bool loadFromContents(const std::vector<uint8_t>& contents);
  // The keyed archive of currentsession; without one, a new Session named after
  // sessiontitle is created and made the current Session of the manager and the engine.
  std::vector<uint8_t> contentsForType();

  void openWithCompletionHandler(Completion done);
  void closeWithCompletionHandler(Completion done);
  // ForCreating fails when a file is already there.
  void saveToURL(const std::string& path, SaveOperation op, Completion done);

  State documentState() const { return state_; }
  // Sets the state and announces it.
  void setDocumentState(State state);
  bool isOpen() const { return open_; }
  // Modification time of the file when this document last read or wrote it.
  double knownModificationTime() const { return knownMtime_; }
  static double modificationTime(const std::string& path);  // -1 when missing

 private:
  void finishLater(Completion done, bool success);

  std::string path_;
  std::string sessiontitle_ = "default";
  std::string localizedName_ = "default";
  State state_ = State::Closed;
  bool open_ = false;
  double knownMtime_ = -1;
};
