// The trim editor's tile loader: tiles decoded on its worker reach the strip
// only through the main loop, only inside the window around the scroll
// position, and never after a cancel.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "importexport/trim/WaveformTileLoader.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/TestFiles.h"
#include "platform/ui/Image.h"

namespace tarvo {
namespace {

struct WaveformTileLoaderTest : ::testing::Test {
  testing::TempFolder dir;
  std::map<int, ImageRef> strip;  // what each tile view holds
  int takenAway = 0;

  void SetUp() override {
    RunLoop::main().resetForTests();
    RunLoop::main().useManualClock(true);
  }
  void TearDown() override { RunLoop::main().resetForTests(); }
  std::string tile(int i) const { return dir.file("waveform" + std::to_string(i) + ".png"); }
  void write(int i) { ASSERT_TRUE(Image::blank(8 + i, 4)->writePNG(tile(i))); }
  std::unique_ptr<WaveformTileLoader> make(int count) {
    return std::make_unique<WaveformTileLoader>(
        count, 1, [this](int i) { return tile(i); },
        [this](int i, ImageRef image) {
          if (!image) ++takenAway;
          strip[i] = std::move(image);
        });
  }
  // The worker finishes, then the main loop hands its images over.
  void settle(WaveformTileLoader& loader) {
    loader.waitIdle();
    while (RunLoop::main().runOnce(0)) {
    }
  }
  std::vector<int> shown() const {
    std::vector<int> out;
    for (const auto& [i, image] : strip)
      if (image) out.push_back(i);
    return out;
  }
};

TEST_F(WaveformTileLoaderTest, TilesArriveThroughTheMainLoopInTheWindow) {
  for (int i = 0; i < 10; ++i) write(i);
  auto loader = make(10);
  loader->scrollTo(0);
  EXPECT_TRUE(shown().empty()) << "nothing is decoded on the calling thread";
  settle(*loader);
  EXPECT_EQ(shown(), (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(strip[1]->pixelWidth(), 9) << "each tile gets its own image";
  EXPECT_EQ(loader->decoded(), 4u) << "one tile ahead";

  loader->scrollTo(1);  // the tile ahead is ready at once
  EXPECT_EQ(shown(), (std::vector<int>{0, 1, 2, 3}));
  loader->scrollTo(5);
  EXPECT_EQ(shown(), std::vector<int>{}) << "tiles that left the window are taken away";
  EXPECT_EQ(takenAway, 4);
  settle(*loader);
  EXPECT_EQ(shown(), (std::vector<int>{4, 5, 6, 7}));
  loader->scrollTo(9);
  settle(*loader);
  EXPECT_EQ(shown(), (std::vector<int>{8, 9}));
  EXPECT_EQ(loader->decoded(), 3u) << "tiles far behind are forgotten";
}

TEST_F(WaveformTileLoaderTest, NoImageDecodedBeforeACancelIsShown) {
  for (int i = 0; i < 4; ++i) write(i);
  auto loader = make(4);
  loader->scrollTo(0);
  loader->waitIdle();  // the images wait in the main loop
  loader->cancel();
  while (RunLoop::main().runOnce(0)) {
  }
  EXPECT_TRUE(shown().empty());
  EXPECT_EQ(loader->decoded(), 0u);

  loader->scrollTo(0);  // asked again after the cancel: decoded afresh
  settle(*loader);
  EXPECT_EQ(shown(), (std::vector<int>{0, 1, 2}));
}

TEST_F(WaveformTileLoaderTest, AGoneLoaderHandsNothingOn) {
  for (int i = 0; i < 4; ++i) write(i);
  auto loader = make(4);
  loader->scrollTo(0);
  loader->waitIdle();
  loader.reset();
  while (RunLoop::main().runOnce(0)) {
  }
  EXPECT_TRUE(strip.empty());
}

TEST_F(WaveformTileLoaderTest, ATileNotWrittenYetIsAskedForAgain) {
  write(0);
  auto loader = make(3);
  loader->scrollTo(0);
  settle(*loader);
  EXPECT_EQ(shown(), std::vector<int>{0});
  write(1);
  write(2);
  loader->scrollTo(0);  // as the renderer's update does
  settle(*loader);
  EXPECT_EQ(shown(), (std::vector<int>{0, 1, 2}));
}

}  // namespace
}  // namespace tarvo
