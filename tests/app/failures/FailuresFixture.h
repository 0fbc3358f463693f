// The whole app as main builds it, on the offline back end, with helpers for
// hostile folders: damaged song files, a folder replaced by a file, byte
// snapshots of the Documents folder and pictures of the alert showing.
#pragma once

#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "app/shell/WholeAppFixture.h"
#include "platform/ui/AlertView.h"

struct FailuresTest : WholeAppTest {
  static std::string bytesOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  static void writeBytes(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
  }
  // Every regular file under Documents with its bytes.
  static std::map<std::string, std::string> documentsSnapshot() {
    std::map<std::string, std::string> files;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(tarvo::AppPaths::documents(), ec), end; !ec && it != end;
         it.increment(ec))
      if (it->is_regular_file()) files[it->path().string()] = bytesOf(it->path().string());
    return files;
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
