// Decoded pictures are shared while in use: the bundle's pictures by name.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/foundation/AppPaths.h"
#include "platform/ui/Image.h"
#include "platform/ui/LayerChangeScene.h"
#include "platform/ui/Screen.h"

using namespace tarvo;

namespace {

namespace fs = std::filesystem;

struct PictureSharing : ::testing::Test {
  fs::path bundle;
  std::string before;

  void SetUp() override {
    if (const char* b = std::getenv("TARVO_RESOURCES")) before = b;
    bundle = fs::temp_directory_path() / ("tarvo_pictures_" + std::to_string(::getpid()));
    fs::create_directories(bundle);
    ::setenv("TARVO_RESOURCES", bundle.c_str(), 1);
    AppPaths::resetForTests();
    Screen::setScale(1);
  }
  void TearDown() override {
    fs::remove_all(bundle);
    if (before.empty())
      ::unsetenv("TARVO_RESOURCES");
    else
      ::setenv("TARVO_RESOURCES", before.c_str(), 1);
    AppPaths::resetForTests();
  }
  void write(const std::string& file, int side) {
    ASSERT_TRUE(testscene::solid(side, side, 1, 0, 0)->writePNG((bundle / file).string()));
  }
};

}  // namespace

// Twenty song tiles each ask for the same shadow: while one copy is in use,
// asking again (with or without the type) gives that copy, not a second
// decoding. Once nothing holds it the file is read afresh.
TEST_F(PictureSharing, ABundlePictureInUseIsSharedNotDecodedAgain) {
  write("tile.png", 4);
  ImageRef first = Image::named("tile");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(Image::named("tile").get(), first.get());
  EXPECT_EQ(Image::named("tile.png").get(), first.get());
  first.reset();
  write("tile.png", 8);
  ImageRef fresh = Image::named("tile");
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(fresh->pixelWidth(), 8);
}
