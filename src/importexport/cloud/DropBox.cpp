// Routes: files/list_folder (+ /continue), files/download, files/upload,
// files/upload_session/{start, append_v2, finish}, auth/token/revoke, and the
// OAuth2 authorise page and token route.
#include "importexport/cloud/DropBox.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "app/shell/AppAlert.h"
#include "app/shell/AppDelegate.h"
#include "app/shell/UIController.h"
#include "app/shell/ViewController.h"
#include "importexport/ImportExportNotifications.h"
#include "importexport/ImportExportSettingsKeys.h"
#include "importexport/cloud/CloudFileNames.h"
#include "importexport/cloud/CloudResponses.h"
#include "platform/foundation/FreeSpace.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/OwnEntries.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/ThreadName.h"
#include "platform/ui/Strings.h"

using namespace tarvo;
namespace N = ImportExportNotifications;

namespace {

OAuthConfig oauthConfig(const DropBox::Settings& s) {
  OAuthConfig c = s.oauth(s.webBase + "/oauth2/authorize", s.apiBase + "/oauth2/token",
                          s.apiBase + "/2/auth/token/revoke", "cloudstorage.tokens");
  // Asks the service for a refresh token beside the short-lived access token.
  c.extraAuthorize = "token_access_type=offline";
  return c;
}

// "/a/b.wav" gives "/a", "/b.wav" gives "/" and a bare "b.wav" gives ".", so the result can always
// be used as a folder.
std::string folderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
}

// With the second a cancelled transfer takes to end, quitting waits about 2 s at most.
constexpr std::chrono::seconds kRevokeGraceAtQuit{1};

void logFailure(const HttpResponse& r) {
  TLOG("%ld\n%s\n", r.status,
       r.transport ? "no complete answer" : CloudResponses::errorSummary(r.body).c_str());
}

}  // namespace

DropBox::Settings DropBox::settingsFromDefaults() {
  return ServiceSettings::fromDefaults({.clientId = AppSettingsKeys::kCloudStorageAppKey,
                                        .apiBase = ImportExportSettingsKeys::kCloudStorageApiBase,
                                        .contentBase = ImportExportSettingsKeys::kCloudStorageContentBase,
                                        .webBase = ImportExportSettingsKeys::kCloudStorageWebBase},
                                       "https://api.dropboxapi.com", "https://content.dropboxapi.com",
                                       "https://www.dropbox.com");
}

// Depends on the order of the members in the class: settings_ is filled before oauthConfig reads
// it, and oauth_ exists before signin_ takes it. The parameter itself has been moved from by then.
DropBox::DropBox(Settings settings)
    : settings_(std::move(settings)), oauth_(oauthConfig(settings_)), signin_(oauth_) {}

// Clearing the flag first makes actions still queued on the main loop drop themselves. The workers
// hold `this`, so they have to be joined before the members go.
DropBox::~DropBox() {
  *alive_ = false;
  stopWorkers(kRevokeGraceAtQuit);
}

// True with no workers at all, so stopping an idle wrapper does not wait.
bool DropBox::workersDone() const {
  for (const auto& task : workers_)
    if (!task->done) return false;
  return true;
}

// Cancels in two rounds: transfers at once, then, after at most revokeGrace, a revoke still
// running. The wait ends early once all workers are done.
void DropBox::stopWorkers(std::chrono::milliseconds revokeGrace) {
  for (auto& task : workers_)
    if (task->kind != kRevoke) task->cancel = true;
  {
    std::unique_lock<std::mutex> lock(finishedMutex_);
    finished_.wait_for(lock, revokeGrace, [this] { return workersDone(); });
  }
  // A cancelled transfer ends within about a second.
  for (auto& task : workers_) task->cancel = true;
  waitForWorkers();
}

// Cancels nothing itself and has no time limit, so it blocks the caller for as long as the slowest
// worker runs.
void DropBox::waitForWorkers() {
  for (auto& task : workers_)
    if (task->thread.joinable()) task->thread.join();
  workers_.clear();
}

// Joins just the workers whose done flag is set. Setting it is among a thread's last steps, so the
// join hardly waits. Running at each start, this keeps workers_ from piling up ended threads.
void DropBox::reap() {
  for (auto it = workers_.begin(); it != workers_.end();) {
    if ((*it)->done) {
      if ((*it)->thread.joinable()) (*it)->thread.join();
      it = workers_.erase(it);
    } else {
      ++it;
    }
  }
}

// The old worker of this kind is flagged but not waited for, so the two may overlap for a while;
// the generation tells their results apart. If it stood at 4, cancel makes it 5 and the new task
// gets 6, so anything the old one delivers with 4 is dropped.
void DropBox::start(Kind kind, Work work) {
  reap();
  cancel(kind);
  const uint64_t generation = ++generation_[kind];
  auto task = std::make_shared<Task>();
  task->kind = kind;
  // A raw pointer is enough for the thread: workers_ keeps the task alive until its thread has
  // been joined.
  Task* raw = task.get();
  task->thread = std::thread([this, raw, generation, work = std::move(work)] {
    work(*raw, generation);
    // The flag changes under the lock so that stopWorkers cannot see it unset and then miss this
    // wake-up just before it goes to sleep.
    std::lock_guard<std::mutex> lock(finishedMutex_);
    raw->done = true;
    finished_.notify_all();
  });
  tarvo::ThreadName::set(task->thread, "cloud-transfer");
  current_[kind] = task;
  workers_.push_back(task);
}

// The flag ends the worker's request; raising the generation also drops results already queued on
// the main loop. The thread itself stays in workers_ to be joined later.
void DropBox::cancel(Kind kind) {
  if (current_[kind]) current_[kind]->cancel = true;
  current_[kind].reset();
  ++generation_[kind];
}

void DropBox::deliver(Kind kind, uint64_t generation, std::function<void()> action) {
  std::weak_ptr<bool> alive = alive_;
  RunLoop::main().performOnMain([this, alive, kind, generation, action = std::move(action)] {
    auto a = alive.lock();
    // The alive test must come first, because generation_ is a member and the wrapper may be gone
    // by now. Both are read on the main thread, so generation_ needs no lock.
    if (!a || !*a || generation_[kind] != generation) return;
    action();
  });
}

void DropBox::post(const char* name, Value object) {
  NotificationCenter::defaultCenter().post(name, std::move(object));
}

void DropBox::progress(Kind kind, uint64_t generation, const char* name, int64_t done, int64_t expected,
                       float& last) {
  // Nothing expected yet reads as 0; reports closer than 1/1000 are skipped.
  const float fraction = expected > 0 ? float(done) / float(expected) : 0.f;
  // Callers start `last` at -1, which lets the first report through. After 0.500, 0.5005 is
  // skipped and 0.502 is posted; a fraction that falls back is skipped too. Exactly 1 passes
  // however small the step, and the next test keeps it from being posted twice.
  if (last >= 0 && fraction - last < 0.001f && fraction != 1.f) return;
  if (fraction == last) return;
  last = fraction;
  deliver(kind, generation, [this, name, fraction] { post(name, fraction); });
}

void DropBox::connect() {
  uploading_ = true;
  authentificationerror_ = false;
  if (linked()) return;
  ViewController* vc = UIController::instance().controller;
  tarvo::View* host = vc ? vc->mount(RootMount::StagePopups) : nullptr;
  const bool started = signin_.start(
      [](BrowserSignIn::Result result) {
        // Captures nothing of this object; the outcome goes through the app delegate. Whatever is
        // neither success nor cancel counts as an error.
        AppDelegate::routeCloudLogin(
            result == BrowserSignIn::Result::Success  ? CloudStorageSession::AuthResult::Success
            : result == BrowserSignIn::Result::Cancel ? CloudStorageSession::AuthResult::Cancel
                                                      : CloudStorageSession::AuthResult::Error);
      },
      host);
  if (!started) AppDelegate::routeCloudLogin(CloudStorageSession::AuthResult::Error);
}

void DropBox::getfilelist() {
  // Without an account no worker starts and nothing is posted.
  if (!linked()) return;
  start(kList, [this](Task& task, uint64_t generation) { listWork(task, generation); });
}

void DropBox::listWork(Task& task, uint64_t generation) {
  auto names = std::make_shared<CloudFileNames>(limits_.maxListNames, limits_.maxListBytes);
  std::string cursor;
  // Pages have to be fetched in turn, since each cursor comes from the page before. Reaching the
  // page limit or a cut list ends the loop without an error, and the names gathered so far are
  // posted.
  for (int page = 0; page < limits_.maxListPages && !names->cut(); ++page) {
    HttpRequest r;
    r.url = settings_.apiBase + (page == 0 ? "/2/files/list_folder" : "/2/files/list_folder/continue");
    r.headers = {"Content-Type: application/json"};
    r.body = page == 0 ? CloudResponses::listArg() : CloudResponses::continueArg(cursor);
    r.cancel = &task.cancel;
    const HttpResponse answer = oauth_.perform(r);
    if (answer.cancelled || task.cancel) return;
    auto parsed = answer.ok() ? CloudResponses::parseListPage(answer.body, *names) : std::nullopt;
    // One bad page ends the whole listing with an error; names from earlier pages are discarded
    // with the list.
    if (!parsed) {
      logFailure(answer);
      deliver(kList, generation, [this] { post(N::kDropboxImportGetfilesError); });
      return;
    }
    if (!parsed->hasMore) break;
    cursor = parsed->cursor;
  }
  if (names->cut()) TLOG("Listing cut at %zu names", names->size());
  deliver(kList, generation,
          [this, names] { post(N::kDropboxImportGetfilesUpdate, Value(Value::ObjectRef(names))); });
}

void DropBox::downloadfile(const std::string& name, const std::string& path) {
  if (!linked()) return;
  downloading_ = true;
  currentfilename_ = name;
  start(kDownload,
        [this, name, path](Task& task, uint64_t generation) { downloadWork(task, generation, name, path); });
}

void DropBox::downloadWork(Task& task, uint64_t generation, std::string name, std::string path) {
  // The answer is written beside the target and renamed at the end, so an interrupted download
  // does not leave half a file under the real name.
  const std::string part = path + ".part";
  const std::string folder = folderOf(path);
  // Removes the partial file in either case, but stays silent when the task was cancelled.
  auto fail = [&] {
    tarvo::OwnEntries::remove(part);
    if (task.cancel) return;
    deliver(kDownload, generation, [this] { post(N::kDropboxImportFileError); });
  };
  const int64_t room = freeBytesOn(folder);
  // A negative figure skips the space check instead of refusing the download.
  if (room >= 0 && room < limits_.spareSpace) {
    TLOG("Download refused: no room beside it");
    fail();
    return;
  }
  HttpRequest r;
  r.url = settings_.contentBase + "/2/files/download";
  r.headers = {"Dropbox-API-Arg: " + CloudResponses::downloadArg(name), "Content-Type:"};
  r.responseFile = part;
  r.maxResponseBytes = limits_.maxDownload;
  r.cancel = &task.cancel;
  float last = -1;
  r.progress = [&](int64_t done, int64_t expected) {
    // Repeats the space check once the size is known, against the room measured before the
    // request. With 100 MiB to spare, a file of 900 MiB needs 1000 MiB, so 950 MiB of room makes
    // this answer false.
    if (expected > 0 && room >= 0 && expected + limits_.spareSpace > room) return false;
    progress(kDownload, generation, N::kDropboxImportFileProgress, done, expected, last);
    return true;
  };
  const HttpResponse answer = oauth_.perform(r);
  // Tested before ok(), so that a cancel is not logged or reported as a failed download.
  if (answer.cancelled || task.cancel) {
    tarvo::OwnEntries::remove(part);
    return;
  }
  // The rename is tried only after a good answer. If it fails, the download counts as failed and
  // the partial file is removed.
  if (!answer.ok() || std::rename(part.c_str(), path.c_str()) != 0) {
    logFailure(answer);
    fail();
    return;
  }
  // downloading_ belongs to the main thread, so the worker leaves the change to the delivered
  // action. If the task was replaced meanwhile, the flag stays with the newer download.
  deliver(kDownload, generation, [this, name] {
    downloading_ = false;
    post(N::kDropboxImportFileDownloaded, Value(name));
  });
}

// Ends a running listing as well as the download.
void DropBox::downloadcancel() {
  downloading_ = false;
  cancel(kList);
  cancel(kDownload);
}

void DropBox::upload(const std::string& name, const std::string& filepath) {
  TLOG("DropBox upload filename=%s filepath=%s", name.c_str(), filepath.c_str());
  uploading_ = true;
  currentfilepath_ = "/" + name;
  if (!linked()) return;
  start(kUpload, [this, name, filepath](Task& task, uint64_t generation) {
    uploadWork(task, generation, name, filepath);
  });
}

// Reached through deliver, hence on the main thread, where it may change uploading_ and show an
// alert.
void DropBox::uploadFailed() {
  uploading_ = false;
  post(N::kStagetoolsexportDropboxError);
  if (!authentificationerror_) AppAlert::show("", Strings::localized("Cloud - Upload error"));
}

void DropBox::uploadWork(Task& task, uint64_t generation, std::string name, std::string path) {
  struct stat st {};
  FILE* probe = std::fopen(path.c_str(), "rb");
  // The size is taken through the open handle, so it is that of the file just proved readable.
  // S_ISREG turns away folders, which some systems let fopen open for reading.
  const bool readable = probe && ::fstat(fileno(probe), &st) == 0 && S_ISREG(st.st_mode);
  if (probe) std::fclose(probe);
  if (!readable) {
    TLOG("Upload refused: the file cannot be read");
    deliver(kUpload, generation, [this] { uploadFailed(); });
    return;
  }
  bool ok;
  // Strictly greater: at the default limit, a file of exactly 150 MiB still goes in one request.
  if (st.st_size > limits_.sessionThreshold) {
    ok = uploadSession(task, generation, name, path, st.st_size);
  } else {
    HttpRequest r;
    r.url = settings_.contentBase + "/2/files/upload";
    r.headers = {"Dropbox-API-Arg: " + CloudResponses::uploadArg(name),
                 "Content-Type: application/octet-stream"};
    r.bodyFile = path;
    r.bodyLength = st.st_size;
    r.uploadProgress = true;
    r.cancel = &task.cancel;
    float last = -1;
    r.progress = [&](int64_t done, int64_t expected) {
      progress(kUpload, generation, N::kStagetoolsprocessingProgress, done, expected, last);
      return true;
    };
    const HttpResponse answer = oauth_.perform(r);
    if (!answer.ok() && !answer.cancelled) logFailure(answer);
    ok = answer.ok();
  }
  // After a cancel neither outcome is reported, even if the upload had already gone through.
  if (task.cancel) return;
  if (!ok) {
    deliver(kUpload, generation, [this] { uploadFailed(); });
    return;
  }
  TLOG("Dropbox export success");
  deliver(kUpload, generation, [this] {
    uploading_ = false;
    post(N::kStagetoolsexportDropboxDone);
  });
}

// Sends the file chunk by chunk: start takes the first, append_v2 the middle ones and finish the
// last. With chunks of 64 MiB, a file of 200 MiB goes as start at 0, append at 64 and 128, and
// finish at 192 with the remaining 8.
bool DropBox::uploadSession(Task& task, uint64_t generation, const std::string& name, const std::string& path,
                            int64_t size) {
  std::string session;
  int64_t offset = 0;
  float last = -1;
  while (!task.cancel) {
    const int64_t chunk = std::min(limits_.sessionChunk, size - offset);
    const bool first = offset == 0, lastChunk = offset + chunk >= size;
    HttpRequest r;
    r.headers = {"Content-Type: application/octet-stream"};
    if (first) {
      r.url = settings_.contentBase + "/2/files/upload_session/start";
      r.headers.push_back("Dropbox-API-Arg: {\"close\":false}");
    } else if (!lastChunk) {
      r.url = settings_.contentBase + "/2/files/upload_session/append_v2";
      r.headers.push_back("Dropbox-API-Arg: " + CloudResponses::appendArg(session, offset));
    } else {
      r.url = settings_.contentBase + "/2/files/upload_session/finish";
      r.headers.push_back("Dropbox-API-Arg: " + CloudResponses::finishArg(session, offset, name));
    }
    r.bodyFile = path;
    r.bodyOffset = offset;
    r.bodyLength = chunk;
    r.uploadProgress = true;
    r.cancel = &task.cancel;
    // Progress counts over the whole file, not the chunk: 10 MiB into the second chunk of a 200
    // MiB file reads as 74/200, or 0.37.
    r.progress = [&, offset](int64_t done, int64_t) {
      progress(kUpload, generation, N::kStagetoolsprocessingProgress, offset + done, size, last);
      return true;
    };
    const HttpResponse answer = oauth_.perform(r);
    // A chunk that fails fails the whole upload; the loop does not try it again.
    if (!answer.ok()) {
      if (!answer.cancelled) logFailure(answer);
      return false;
    }
    if (first) {
      // The later requests name the session by this id, so the upload cannot go on without it.
      auto id = CloudResponses::parseSessionStart(answer.body);
      if (!id) return false;
      session = *id;
    }
    offset += chunk;
    if (lastChunk && !first) return true;
    // Needs a chunk size no smaller than the file. The default limits rule that out, but setLimits
    // can bring it about.
    if (lastChunk && first) {
      // Everything went with the start: an empty finish commits it.
      HttpRequest f;
      f.url = settings_.contentBase + "/2/files/upload_session/finish";
      f.headers = {"Content-Type: application/octet-stream",
                   "Dropbox-API-Arg: " + CloudResponses::finishArg(session, offset, name)};
      f.cancel = &task.cancel;
      return oauth_.perform(f).ok();
    }
  }
  // The loop is left this way only when the task is cancelled between two chunks.
  return false;
}

void DropBox::uploadcancel() {
  cancel(kUpload);
  uploading_ = false;
}

void DropBox::disconnect() {
  signin_.cancel();
  // The running transfers end with the account they were made for.
  cancel(kList);
  cancel(kDownload);
  cancel(kUpload);
  // The token is taken out before the worker starts, so the revoke carries its own copy and
  // signing out does not wait for the network.
  const std::string access = oauth_.forget();
  // The generation goes unused because a revoke posts no result.
  start(kRevoke, [this, access](Task& task, uint64_t) { oauth_.revoke(access, &task.cancel); });
}
