// The cloud-storage wrapper: signs in through the browser, lists the root of
// the app's folder (following the listing's cursor, up to a cap on the names
// kept, posted as a CloudFileNames), downloads one file,
// uploads one file (in an upload session when large), cancels and signs out,
// over the service's HTTP API. Each transfer runs on a worker thread of its
// own; its results come back to the main loop in order and are posted as
// notifications. A new task of a kind cancels the one before; results of a
// task that was cancelled or replaced are dropped. A user's cancel posts
// nothing. Destroying it (the app quits) ends the transfers at once and gives
// a sign-out's revoke a moment: it never waits long on the network. Main
// thread only, apart from its workers.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/services/CloudStorage.h"
#include "importexport/cloud/BrowserSignIn.h"
#include "importexport/cloud/CloudFileNames.h"
#include "importexport/cloud/OAuthClient.h"
#include "importexport/cloud/ServiceSettings.h"
#include "platform/foundation/Value.h"

class DropBox : public CloudStorage {
 public:
  // clientId is the app key; the token file defaults to "cloudstorage.tokens".
  using Settings = ServiceSettings;
  struct Limits {
    int64_t maxDownload = 2ll << 30;         // larger answers fail
    int64_t spareSpace = 100ll << 20;        // left free beside a download
    int64_t sessionThreshold = 150ll << 20;  // larger uploads go through a session
    int64_t sessionChunk = 64ll << 20;
    int maxListPages = 100;
    size_t maxListNames = CloudFileNames::kMaxNames;  // a listing beyond these is cut
    size_t maxListBytes = CloudFileNames::kMaxBytes;
  };

  // From the user defaults; the app key empty means the service is off.
  static Settings settingsFromDefaults();

  explicit DropBox(Settings settings);
  ~DropBox() override;

  bool linked() const override { return oauth_.linked(); }
  void connect() override;
  void getfilelist() override;
  void downloadfile(const std::string& name, const std::string& path) override;
  void downloadcancel() override;
  void upload(const std::string& name, const std::string& filepath) override;
  void uploadcancel() override;
  void disconnect() override;
  bool uploading() const override { return uploading_; }
  bool downloading() const override { return downloading_; }
  void setUploading(bool on) { uploading_ = on; }
  void setDownloading(bool on) { downloading_ = on; }

  const std::string& currentfilename() const { return currentfilename_; }
  const std::string& currentfilepath() const { return currentfilepath_; }
  bool authentificationerror() const { return authentificationerror_; }

  void setLimits(const Limits& limits) { limits_ = limits; }
  OAuthClient& oauth() { return oauth_; }
  BrowserSignIn& signin() { return signin_; }
  // Waits for every worker to end (tests and shutdown).
  void waitForWorkers();

 private:
  enum Kind { kList, kDownload, kUpload, kRevoke, kKinds };
  struct Task {
    Kind kind;
    std::atomic<bool> cancel{false};
    std::atomic<bool> done{false};
    std::thread thread;
  };
  using Work = std::function<void(Task& task, uint64_t generation)>;

  void start(Kind kind, Work work);
  void cancel(Kind kind);
  // Runs `action` on the main loop unless the task was cancelled or replaced meanwhile.
  void deliver(Kind kind, uint64_t generation, std::function<void()> action);
  void post(const char* name, tarvo::Value object = {});
  void reap();
  bool workersDone() const;
  // Cancels every worker (a revoke after `revokeGrace`) and joins them.
  void stopWorkers(std::chrono::milliseconds revokeGrace);

  void listWork(Task& task, uint64_t generation);
  void downloadWork(Task& task, uint64_t generation, std::string name, std::string path);
  void uploadWork(Task& task, uint64_t generation, std::string name, std::string path);
  bool uploadSession(Task& task, uint64_t generation, const std::string& name, const std::string& path,
                     int64_t size);
  void progress(Kind kind, uint64_t generation, const char* name, int64_t done, int64_t expected,
                float& last);
  void uploadFailed();

  Settings settings_;
  Limits limits_;
  OAuthClient oauth_;
  BrowserSignIn signin_;
  std::string currentfilepath_, currentfilename_;
  bool uploading_ = false, downloading_ = false, authentificationerror_ = false;
  std::array<std::shared_ptr<Task>, kKinds> current_;
  std::array<uint64_t, kKinds> generation_{};
  std::vector<std::shared_ptr<Task>> workers_;
  std::mutex finishedMutex_;
  std::condition_variable finished_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
