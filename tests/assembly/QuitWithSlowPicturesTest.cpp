// The real `tarvo` program on a home whose songs' pictures are progressive
// JPEGs within the pixel bound but of 20,000 scans, each of which a decoder
// reads over the whole picture (read through, one took a worker minutes):
// told to quit, it ends within seconds, as with any other pictures.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "TempFolder.h"
#include "assembly/AppProcess.h"
#include "platform/ui/TestJpegs.h"

namespace {

namespace fs = std::filesystem;

TEST(QuitWithSlowPictures, EndsSoonAfterItIsToldTo) {
  const tarvo::testing::TempFolder folder("tarvo-slowpictures");
  ASSERT_FALSE(folder.path().empty());
  const std::string& dir = folder.path();
  fs::create_directories(dir + "/home");
  fs::create_directories(dir + "/config");
  const std::vector<std::string> env = AppProcess::environmentIn(dir);
  {
    // A first start installs the demo songs and their pictures.
    AppProcess first(dir, {"--headless", "--quit-after", "0"}, env);
    ASSERT_EQ(first.waitForExit(), 0) << first.out() << first.err();
  }
  const std::vector<uint8_t> slow = manyScanJpeg(4096, 4096, 20000);
  const fs::path shots = fs::path(dir) / "home/Documents/.data/screenshot";
  int replaced = 0;
  for (const auto& e : fs::directory_iterator(shots)) {
    std::ofstream(e.path(), std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(slow.data()), std::streamsize(slow.size()));
    ++replaced;
  }
  ASSERT_GE(replaced, 20);
  const auto start = std::chrono::steady_clock::now();
  AppProcess app(dir, {"--headless", "--quit-after", "2"}, env);
  const int status = app.waitForExit();
  const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_EQ(status, 0) << app.out() << app.err();
  // Seconds at most (a start and two seconds); far more than that to stay
  // clear of a loaded machine's pace.
  EXPECT_LT(took, 60) << app.out() << app.err();
}

}  // namespace
