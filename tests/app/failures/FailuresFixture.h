// The whole app as main builds it, on the offline back end, with helpers for
// hostile folders: damaged song files, a folder replaced by a file, byte
// snapshots of the Documents folder and pictures of the alert showing.
#pragma once

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "app/shell/WholeAppFixture.h"
#include "platform/ui/AlertView.h"

struct FailuresTest : WholeAppTest {
  // The file's bytes, read in one call.
  static std::string bytesOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) return {};
    std::string bytes(static_cast<size_t>(std::max<std::streamoff>(in.tellg(), 0)), '\0');
    in.seekg(0);
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    bytes.resize(static_cast<size_t>(in.gcount()));
    return bytes;
  }
  static void writeBytes(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
  }
  // Every regular file under Documents with its bytes; files of `smallerThan`
  // bytes or more are left out (a test that makes a huge file checks it apart).
  // It first waits for what is being written in the background (the demo
  // install's small pictures, queued song saves): a snapshot taken while the
  // first launch's pictures are still being written would differ from a later
  // one without the app writing anything after it.
  std::map<std::string, std::string> documentsSnapshot(
      std::uintmax_t smallerThan = std::numeric_limits<std::uintmax_t>::max()) {
    tarvo::DispatchQueue::global().waitIdle();
    if (app) MSongManager::instance().waitforwrites();
    std::map<std::string, std::string> files;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(tarvo::AppPaths::documents(), ec), end; !ec && it != end;
         it.increment(ec))
      if (it->is_regular_file(ec) && it->file_size(ec) < smallerThan)
        files[it->path().string()] = bytesOf(it->path().string());
    return files;
  }
  // The paths added, removed or changed from one snapshot to another: what a
  // failed comparison prints, rather than every file's bytes.
  static std::vector<std::string> changedPaths(const std::map<std::string, std::string>& before,
                                               const std::map<std::string, std::string>& after) {
    std::vector<std::string> changed;
    for (const auto& [path, bytes] : before) {
      auto it = after.find(path);
      if (it == after.end())
        changed.push_back("removed " + path);
      else if (it->second != bytes)
        changed.push_back("changed " + path);
    }
    for (const auto& [path, bytes] : after)
      if (!before.count(path)) changed.push_back("added " + path);
    return changed;
  }
  // Puts a plain file where the folder was (root ignores permissions, a file in the way stops everyone).
  static void replaceFolderByFile(const std::string& folder) {
    fs::remove_all(folder + ".away");
    if (fs::exists(folder)) fs::rename(folder, folder + ".away");
    writeBytes(folder, "not a folder");
  }
  static void restoreFolder(const std::string& folder) {
    fs::remove(folder);
    if (fs::exists(folder + ".away")) fs::rename(folder + ".away", folder);
  }
  tarvo::AlertView* alert() const { return tarvo::AlertView::current(); }
  // The alert showing, drawn with the window (build folder), for a person to look at.
  void snapshotAlert(const std::string& name) {
    advance(0.3);
    EXPECT_TRUE(app->window()->snapshotPNG(std::string(TARVO_BINARY_DIR) + "/" + name + ".png"));
  }
  void expectAlertOnMount(const std::string& containing) {
    tarvo::AlertView* a = alert();
    ASSERT_NE(a, nullptr) << "no alert for: " << containing;
    EXPECT_NE((a->title() + " " + a->message()).find(containing), std::string::npos)
        << a->title() << " / " << a->message();
    EXPECT_EQ(a->superview(), vc().mount(RootMount::Alerts));
  }
  void closeAlert() {
    if (alert()) alert()->dismiss(0);
    advance(0.1);
  }
};
