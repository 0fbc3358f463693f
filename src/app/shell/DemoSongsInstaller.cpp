// Demo songs: resource R of the install list at position i becomes
// .data/tarvo/N and .data/screenshot/N@2x.jpg with N = formatimgname(i), so
// the installed names are "0000".. whatever resource each came from.
#include "app/shell/DemoSongsInstaller.h"

#include <cstdio>
#include <filesystem>

#include "app/AppSettingsKeys.h"
#include "app/services/SongServices.h"
#include "app/shell/AppAlert.h"
#include "app/shell/AppServices.h"
#include "app/shell/BackupExclusion.h"
#include "platform/foundation/AppPaths.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/Image.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Strings.h"
#include "stage/StageNotifications.h"
#include "stage/StageSettingsKeys.h"

using namespace tarvo;
namespace fs = std::filesystem;

namespace {
std::string dataFolder(const std::string& name) {
  return AppPaths::documents() + "/.data/" + name;
}

// Copies the bundle resource unless the target exists; the existing file then
// stays. A resource missing from the bundle is skipped; false when the copy
// of one that is there failed.
bool copyKeeping(const std::string& name, const std::string& type, const std::string& to) {
  std::error_code ec;
  const std::string from = AppPaths::bundlePath(name, type);
  if (from.empty()) {
    TLOG("Missing demo resource %s%s%s", name.c_str(), type.empty() ? "" : ".", type.c_str());
    return true;
  }
  if (fs::is_regular_file(to, ec)) return true;
  fs::copy_file(from, to, fs::copy_options::skip_existing, ec);
  // A bundle installed read-only gives no write-protected songs: those open as the user's own protection.
  if (!ec) fs::permissions(to, fs::perms::owner_write, fs::perm_options::add, ec);
  if (ec) TLOG("Error copying %s: %s", fs::path(from).filename().c_str(), ec.message().c_str());
  return !ec && fs::is_regular_file(to, ec);
}

// The 1x screenshot: the @2x picture drawn into 470 x 353 pixels with good filtering.
bool writeSmallScreenshot(const std::string& from, const std::string& to) {
  auto big = Image::fromFile(from);
  if (!big) return false;
  auto small = big->resized(470, 353);
  if (!small) return false;
  return small->writeJPEG(to, 90);
}
}  // namespace

void DemoSongsInstaller::createfolders() {
  for (const char* name : {"tarvo", "screenshot", "images"}) {
    std::error_code ec;
    const std::string path = dataFolder(name);
    if (!fs::exists(path, ec)) fs::create_directories(path, ec);
  }
}

std::string DemoSongsInstaller::formatimgname(int n) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04d", n);
  return n >= 1000 ? std::to_string(n) : std::string(buf);
}

const std::vector<std::string>& DemoSongsInstaller::installlist(bool lightrender) {
  static const std::vector<std::string> normal = {"0000", "0001", "0002", "0003", "0005", "0004", "0018",
                                                  "0006", "0008", "0009", "0007", "0010", "0011", "0019",
                                                  "0015", "0012", "0013", "0014", "0016", "0017"};
  static const std::vector<std::string> light = {"0001", "0002", "0004", "0007",
                                                 "0008", "0010", "0011", "0013"};
  return lightrender ? light : normal;
}

bool DemoSongsInstaller::firstlaunchcheck(bool lightrender, const std::function<void()>& backgroundOff) {
  ratecountinit();
  // Settings that cannot be written (a link into a folder that is not there,
  // a file nobody may write) forget at every start that the demos went in.
  const std::string unkept = UserDefaults::standard().saveFailure();
  if (!unkept.empty()) AppAlert::showError(AppAlert::format("Home - Settings not kept", unkept));
  if (!installneeded()) return false;
  // Settings that were there and are lost do not make a first launch: the
  // songs the user kept or deleted stay as they are, in this run and the next.
  if (UserDefaults::standard().lostStoredSettings()) {
    TLOG("Settings unreadable: the demo songs are not installed again");
    markinstalled();
    return false;
  }
  // Nor do songs the user has, when the settings cannot say whether the demos went in.
  if (!unkept.empty() && holdssongs()) {
    TLOG("Settings not kept: the demo songs are not installed over the songs there");
    return false;
  }
  TLOG("First launch - install");
  // The flag is stored only once every song is in place: a failed install is tried again next launch.
  if (!demosongsinstall(lightrender)) {
    AppAlert::showError(Strings::localized("Home - Install failed"));
    return false;
  }
  markinstalled();
  if (backgroundOff) backgroundOff();
  return true;
}

bool DemoSongsInstaller::holdssongs() {
  std::error_code ec;
  for (fs::directory_iterator it(dataFolder("tarvo"), ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name[0] != '.' && it->is_regular_file(ec)) return true;
  }
  return false;
}

void DemoSongsInstaller::ratecountinit() {
  UserDefaults& d = UserDefaults::standard();
  if (d.integerForKey(AppSettingsKeys::kRateItCount) == 0) {
    d.setInteger(AppSettingsKeys::kRateItCount, 1);
    d.synchronize();
  }
}

bool DemoSongsInstaller::installneeded() {
  return !UserDefaults::standard().boolForKey(AppSettingsKeys::kDemoSongsInstall);
}

void DemoSongsInstaller::markinstalled() {
  UserDefaults& d = UserDefaults::standard();
  d.setBool(AppSettingsKeys::kDemoSongsInstall, true);
  d.synchronize();
}

bool DemoSongsInstaller::demosongsinstall(bool lightrender) {
  TLOG("demosongsinstall");
  const std::vector<std::string>& list = installlist(lightrender);
  UserDefaults& d = UserDefaults::standard();
  d.setInteger(StageSettingsKeys::kSongNumberInc, 25);
  d.synchronize();
  const std::string songs = dataFolder("tarvo"), shots = dataFolder("screenshot");
  const bool smallScreen = Screen::scale() == 1;
  for (size_t i = 0; i < list.size(); ++i) {
    const std::string& r = list[i];
    const std::string n = formatimgname(int(i));
    const std::string song = songs + "/" + n, shot = shots + "/" + n + "@2x.jpg";
    // The first song that cannot be copied ends the install (one log line, not one per song).
    if (!copyKeeping(r, "", song)) return false;
    std::error_code ec;
    if (fs::exists(song, ec)) BackupExclusion::addSkipBackupAttributeToItemAtURL(song);
    copyKeeping(r + "@2x", "jpg", shot);
    const std::string shotSource = AppPaths::bundlePath(r + "@2x", "jpg");
    if (fs::exists(shot, ec)) BackupExclusion::addSkipBackupAttributeToItemAtURL(shot);
    if (SongServices* s = AppServices::songs()) s->songslockedupdate(n, true);
    if (smallScreen && !shotSource.empty()) {
      const std::string small = shots + "/" + n + ".jpg";
      DispatchQueue::global().async([shotSource, small, n] {
        if (!writeSmallScreenshot(shotSource, small)) {
          TLOG("Error writing screenshot:%s", small.c_str());
          return;
        }
        RunLoop::main().performOnMain(
            [n] { NotificationCenter::defaultCenter().post(StageNotifications::kScreenshotCreated, n); });
      });
    }
  }
  return true;
}
