// Decoded pictures are shared while in use (the bundle's pictures by name) and
// kept by use within a budget (the picture cache).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/foundation/AppPaths.h"
#include "platform/ui/Image.h"
#include "platform/ui/LayerChangeScene.h"
#include "platform/ui/PictureCache.h"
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

namespace {

// A cache of 4 x 4 pictures (64 bytes each) that counts its decodings.
struct CountingCache {
  std::map<std::string, int> decoded;
  PictureCache cache;
  explicit CountingCache(size_t budget)
      : cache(budget, [this](const std::string& name) -> ImageRef {
          if (name == "missing") return nullptr;
          ++decoded[name];
          return testscene::solid(4, 4, 0, 0, 1);
        }) {}
  std::vector<std::string> held() const {
    std::vector<std::string> names;
    for (const auto& [name, img] : cache) names.push_back(name);
    return names;
  }
};

}  // namespace

TEST(PictureCache, KeepsThePicturesUsedLastWithinItsBudget) {
  CountingCache c(2 * 64);
  c.cache.get("a");
  c.cache.get("b");
  c.cache.get("a");
  c.cache.get("c");  // b, used longest ago, goes
  EXPECT_EQ(c.held(), (std::vector<std::string>{"c", "a"}));
  EXPECT_EQ(c.cache.memoryBytes(), 2u * 64);
  EXPECT_NE(c.cache.find("a"), nullptr);
  EXPECT_EQ(c.cache.find("b"), nullptr);
  c.cache.get("b");
  EXPECT_EQ(c.decoded, (std::map<std::string, int>{{"a", 1}, {"b", 2}, {"c", 1}})) << "b is decoded again";
  EXPECT_EQ(c.held(), (std::vector<std::string>{"b", "a"})) << "find counts as a use";
}

TEST(PictureCache, ADroppedPictureStillInUseIsFoundNotDecodedAgain) {
  CountingCache c(64);
  const ImageRef a = c.cache.get("a");
  c.cache.get("b");  // a dropped, but still drawn
  EXPECT_EQ(c.cache.find("a"), nullptr);
  EXPECT_EQ(c.cache.get("a").get(), a.get());
  EXPECT_EQ(c.decoded["a"], 1);
}

TEST(PictureCache, KeepsThePictureInsertedLastEvenPastTheBudgetAndNoMiss) {
  CountingCache c(10);
  c.cache.insert("big", testscene::solid(8, 8, 1, 1, 1));
  EXPECT_EQ(c.held(), (std::vector<std::string>{"big"}));
  c.cache.insert("big", testscene::solid(2, 2, 1, 1, 1));  // replaced, not held twice
  EXPECT_EQ(c.cache.size(), 1u);
  EXPECT_EQ(c.cache.memoryBytes(), 16u);
  EXPECT_EQ(c.cache.get("missing"), nullptr);
  EXPECT_EQ(c.cache.size(), 1u) << "a miss is not held";
}
