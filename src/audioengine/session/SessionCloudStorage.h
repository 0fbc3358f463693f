// SessionCloudStorage: the SessionManager's second storage, keeping each
// Session as a document "<NAME>.trv" in the Documents folder of a container
// folder that a sync service shares between devices. The app never starts it
// (its only entry is icloud_init); SessionManager routes its storage
// operations here while storagetype is 1.
//
// The container is watched by polling: every kPollInterval seconds the list of
// regular "*.trv" files and their modification times is compared with the
// last one; a change runs icloud_processmonitoring, which lists documents
// newest first (ties keep file-name order) and downloads ("preloads") the
// ones not yet seen. The open document's file changing under it (written by
// someone else) disables editing, and its disappearing is a saving error;
// both lead to the alerts below, shown through SessionAlertPresenter.
//
// Alert types: 0 none, 1 on/off question, 2 modified elsewhere, 3 deleted,
// 4 version conflict, 5 error (storage switched off), 6/7 migration question
// with an empty / a filled container.
#pragma once

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "audioengine/session/SessionDocument.h"
#include "platform/foundation/ObserverToken.h"
#include "platform/foundation/RunLoop.h"

class SessionManager;

class SessionCloudStorage {
 public:
  enum AlertType {
    kAlertNone = 0,
    kAlertOnOff = 1,
    kAlertModified = 2,
    kAlertDeleted = 3,
    kAlertConflict = 4,
    kAlertError = 5,
    kAlertMigrationEmpty = 6,
    kAlertMigrationFilled = 7
  };
  static constexpr double kPollInterval = 1.0;
  static constexpr double kLoadRetryDelay = 0.1;
  static constexpr int kMaxLoadAttempts = 20;
  static constexpr double kMigrationStepDelay = 0.5;
  static constexpr double kDocumentDisabledDelay = 3.0;
  static constexpr const char* kExtension = ".trv";
  static constexpr const char* kDemoName = "DEMO SONG";

  explicit SessionCloudStorage(SessionManager& manager);
  ~SessionCloudStorage();

  // The folder standing in for the container (its "Documents" holds the documents).
  static void setContainerPath(const std::string& path);
  static std::string containerDocumentsPath();
  // "<documents>/<name>.trv" with '/' and leading dots made harmless.
  static std::string documentPath(const std::string& name);

  void icloud_init();
  void icloud_close();
  void icloud_startmonitoring();
  void icloud_processmonitoring();
  void icloud_stopmonitoring();
  void icloud_sortsessions();
  void icloud_currentsessionindex_update();
  void icloud_preloaddocuments();
  void icloud_sessionspreloading_add(const std::string& name);
  int icloud_getsessionindexwithname(const std::string& name) const;
  void icloud_loadwithurl(const std::string& url, int attempt = 0);
  void icloud_save();
  void icloud_newsession(const std::string& name);
  void icloud_duplicate(const std::string& name);
  void icloud_installdemosong();
  void icloud_migration();
  void icloud_migration_nextfile();
  void icloud_updatesession();
  void icloud_updateswitch();
  void icloud_currentdocument_changes(SessionDocument* document);
  void icloud_documentdisabled();
  void icloud_erroralert();
  void alertView_clickedButtonAtIndex(int buttonIndex);
  // Runs one poll of the container now (the timer does it every kPollInterval).
  void pollContainer();

  // SessionManager operations while storagetype is 1.
  void loadSavedSession(int index);
  void newSession(const std::string& name);
  void deleteSessionAt(int index);
  std::string getSessionNameAt(int index) const;
  std::vector<std::string> getSessionNames() const { return names_; }
  void undo();
  void redo();

  // Properties.
  bool icloud_loadingsession() const { return loadingsession_; }
  bool icloud_monitorstarted() const { return monitorstarted_; }
  int icloud_currentalerttype() const { return alerttype_; }
  const std::vector<std::string>& icloud_sessionsurls() const { return urls_; }
  const std::vector<std::string>& icloud_sessionsnames() const { return names_; }
  const std::vector<double>& icloud_sessionsdates() const { return dates_; }
  const std::vector<std::string>& icloud_sessionspreloading() const { return preloading_; }
  std::shared_ptr<SessionDocument> icloud_currentdocument() const { return document_; }

 private:
  using Listing = std::vector<std::pair<std::string, double>>;  // path, modification time
  Listing scanContainer() const;
  void firstGathering();
  void showAlert(int type);
  void startMigration();
  void finishMigration();
  void keepACopy();
  // A delayed call that icloud_close cancels.
  tarvo::TimerId after(double seconds, std::function<void()> fn);
  void cancelPending();
  // Wraps fn so that it does nothing once this storage is gone.
  std::function<void()> guarded(std::function<void()> fn);
  std::function<void(bool)> guarded(std::function<void(bool)> fn);
  std::shared_ptr<Session> demoSession() const;
  std::string uniqueDocumentPath(const std::string& name) const;

  SessionManager& manager_;
  std::shared_ptr<SessionDocument> document_;
  tarvo::TimerId monitorTimer_ = 0;
  bool monitorstarted_ = false;
  bool loadingsession_ = false;
  int alerttype_ = kAlertNone;
  std::vector<std::string> urls_;
  std::vector<std::string> names_;
  std::vector<double> dates_;
  std::vector<std::string> preloading_;
  std::vector<std::string> migrationFiles_;
  int migrationIndex_ = 0;
  Listing lastListing_;
  tarvo::ObserverToken stateObserver_;
  tarvo::TimerId disabledTimer_ = 0;
  std::set<tarvo::TimerId> pending_;
  std::shared_ptr<int> life_ = std::make_shared<int>(0);
};
