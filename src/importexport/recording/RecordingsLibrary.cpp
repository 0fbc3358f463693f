// Recordings library: see RecordingsLibrary.h.
#include "importexport/recording/RecordingsLibrary.h"

#include <fcntl.h>
#include <sndfile.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <memory>
#include <system_error>

#include "app/controls/StringExtended.h"
#include "audioengine/recording/LiveRecController.h"
#include "importexport/ImportExportNotifications.h"
#include "platform/foundation/AppPaths.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/ServiceSlot.h"
#include "platform/foundation/NotificationCenter.h"

namespace fs = std::filesystem;

namespace {


// Used for ordering only; the listed names keep their case. The cast is needed because tolower is
// undefined for a negative value, which a plain char holding a byte of a UTF-8 letter can be.
std::string lowered(const std::string& s) {
  std::string out = s;
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// Birth time where the file system keeps one, else the last change of contents.
std::time_t creationTime(const std::string& path) {
  struct statx stx {};
  if (statx(AT_FDCWD, path.c_str(), 0, STATX_BTIME | STATX_MTIME, &stx) == 0) {
    // The mask says which times the file system really filled in, so a birth time it does not keep
    // is not read. When statx itself fails the answer is 0, which the list shows as a date at the
    // start of the Unix epoch.
    if (stx.stx_mask & STATX_BTIME) return static_cast<std::time_t>(stx.stx_btime.tv_sec);
    return static_cast<std::time_t>(stx.stx_mtime.tv_sec);
  }
  return 0;
}

std::string formatDate(std::time_t t) {
  std::tm local{};
  localtime_r(&t, &local);
  char text[32];
  std::strftime(text, sizeof text, "%d/%m/%Y - %H:%M", &local);
  return text;
}

// 0 stands for a file libsndfile cannot open as well as for one shorter than a second. 110250
// frames at 44100 a second are 2.5, answered as 2. libsndfile wants the SF_INFO zeroed before a
// file is opened for reading.
double wholeSeconds(const std::string& path) {
  SF_INFO info{};
  SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
  if (!f) return 0;
  sf_close(f);
  if (info.samplerate <= 0) return 0;
  return std::floor(static_cast<double>(info.frames) / info.samplerate);
}

bool isWordCharacter(unsigned char c) {
  return std::isalnum(c) || c >= 0x80;  // bytes of a UTF-8 letter count as letters
}

// Files of different size are told apart without reading them; equal ones are read side by side in
// 64 KiB blocks. A file that cannot be sized or opened gives false, so a save then counts as
// failed.
bool sameBytes(const std::string& a, const std::string& b) {
  std::error_code ec1, ec2;
  const auto sa = fs::file_size(a, ec1), sb = fs::file_size(b, ec2);
  if (ec1 || ec2 || sa != sb) return false;
  std::FILE* fa = std::fopen(a.c_str(), "rb");
  std::FILE* fb = std::fopen(b.c_str(), "rb");
  bool same = fa && fb;
  char ba[65536], bb[65536];
  while (same) {
    const size_t na = std::fread(ba, 1, sizeof ba, fa), nb = std::fread(bb, 1, sizeof bb, fb);
    if (na != nb || std::memcmp(ba, bb, na) != 0) same = false;
    if (na == 0) break;
  }
  if (fa) std::fclose(fa);
  if (fb) std::fclose(fb);
  return same;
}

}  // namespace

RecordingsLibrary& RecordingsLibrary::instance() {
  return tarvo::ServiceSlot<RecordingsLibrary>::get([] { return std::make_unique<RecordingsLibrary>(); });
}

void RecordingsLibrary::resetForTests() {
  tarvo::ServiceSlot<RecordingsLibrary>::dropMade();
  instance();
}

std::string RecordingsLibrary::getRecordingsFolderPath() const {
  return tarvo::AppPaths::documents() + "/.data/recordings";
}

bool RecordingsLibrary::checkRecordingsFolder() const {
  const std::string folder = getRecordingsFolderPath();
  std::error_code ec;
  if (fs::is_directory(folder, ec)) return true;
  const bool made = tarvo::AppPaths::makeFolders(folder);
  if (made)
    TLOG("Creating RECORDINGS folder...");
  else
    TNOTICE("Could not create the recordings folder %s", folder.c_str());
  return made;
}

// Rebuilds refs_ from the disk, so a reference into getRecordingRefs() taken earlier must not be
// used after this call.
void RecordingsLibrary::updateRecordRefs() {
  refs_.clear();
  const std::string folder = getRecordingsFolderPath();
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) checkRecordingsFolder();
  std::vector<std::string> names;
  // Errors come back in ec instead of being thrown: a folder that cannot be opened, or read any
  // further, ends the loop and the names found so far are listed.
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
    names.push_back(it->path().filename().string());
  // Names that differ only in case compare equal once lowered; the byte order then settles it,
  // "Take.wav" before "take.wav", so the list keeps one order whatever the folder returns first.
  std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    const std::string la = lowered(a), lb = lowered(b);
    return la != lb ? la < lb : a < b;
  });
  for (const std::string& name : names) {
    const std::string path = folder + "/" + name;
    if (!RecController::fileTypeIsValid(name) || !fs::exists(path, ec)) continue;
    RecordingRef ref;
    ref.filepath = path;
    ref.name = name;
    for (size_t at; (at = ref.name.find(".wav")) != std::string::npos;) ref.name.erase(at, 4);
    ref.fileInfo = formatDate(creationTime(path));
    ref.duration = wholeSeconds(path);
    refs_.push_back(std::move(ref));
  }
  // Posted only once refs_ is complete, and for an empty list too, so observers can read the new
  // list.
  tarvo::NotificationCenter::defaultCenter().post(ImportExportNotifications::kUdpateRecordingRefs);
}

// "my take/2!" becomes "my take_2!", then "My take_2!", then "My take_2". The slash goes first, as
// it would otherwise name a subfolder. Text without a letter or digit gives "", which the callers
// must refuse.
std::string RecordingsLibrary::getReadyFileName(const std::string& text) {
  std::string s = text;
  std::replace(s.begin(), s.end(), '/', '_');
  s = StringExtended::realSentenceCapitalizedString(s);
  size_t first = 0, last = s.size();
  while (first < last && !isWordCharacter(static_cast<unsigned char>(s[first]))) ++first;
  while (last > first && !isWordCharacter(static_cast<unsigned char>(s[last - 1]))) --last;
  return s.substr(first, last - first);
}

// Looks in refs_, the last listing, and not on the disk; the save checks the disk for itself.
bool RecordingsLibrary::recordingAlreadyExist(const std::string& text) const {
  const std::string ready = getReadyFileName(text);
  return std::any_of(refs_.begin(), refs_.end(), [&](const RecordingRef& r) { return r.name == ready; });
}

bool RecordingsLibrary::saveRecordingWithFileName(const std::string& text) {
  if (text.empty()) return false;
  const std::string ready = getReadyFileName(text);
  if (ready.empty()) return false;
  if (!checkRecordingsFolder()) return false;
  LiveRecController& live = LiveRecController::instance();
  const std::string source = live.temporaryFilePath();
  const std::string target = getRecordingsFolderPath() + "/" + ready + ".wav";
  std::error_code ec;
  // An error while looking for the target counts as a refusal: it is then unknown whether the name
  // is free.
  if (!fs::exists(source, ec) || fs::exists(target, ec) || ec) return false;
  if (!fs::copy_file(source, target, fs::copy_options::none, ec) || !sameBytes(source, target)) {
    TNOTICE("The recording could not be saved as %s", target.c_str());
    // The copy makes the target only where no file is (a file that came in
    // between is someone else's): what it made goes.
    if (ec != std::errc::file_exists) fs::remove(target, ec);
    return false;
  }
  updateRecordRefs();
  live.deleteTempFile();
  return true;
}

void RecordingsLibrary::deleteRecordingWithRef(const RecordingRef& ref) {
  const std::string base = getRecordingsFolderPath() + "/" + ref.name;
  std::error_code ec;
  bool existed = false;
  for (const char* ext : {".wav", ".aac"}) {
    if (!fs::exists(base + ext, ec)) continue;
    existed = true;
    fs::remove(base + ext, ec);
  }
  // ref may be an element of refs_, which the refresh clears, so nothing may read it after this
  // call.
  if (existed) updateRecordRefs();
}

void RecordingsLibrary::renameRecording(const RecordingRef& ref, const std::string& text) {
  const std::string from = getRecordingsFolderPath() + "/" + ref.name + ".wav";
  std::error_code ec;
  if (!fs::exists(from, ec)) return;
  const std::string ready = getReadyFileName(text);
  if (ready.empty()) return;
  const std::string to = getRecordingsFolderPath() + "/" + ready + ".wav";
  // A taken name, the recording's own included, leaves the file where it is: rename would silently
  // replace the other recording. The list is refreshed in either case.
  if (!fs::exists(to, ec) && !ec) fs::rename(from, to, ec);
  updateRecordRefs();
}
