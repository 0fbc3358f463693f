// The shape image cache filled in the background ends with the same pictures
// as the cache's own synchronous fill.
#include <gtest/gtest.h>

#include "app/home/HomeFakes.h"
#include "app/shell/ShapeImageCacheLoader.h"
#include "app/shell/UIStateAdapter.h"
#include "platform/foundation/DispatchQueue.h"

struct ShapeCacheTest : HomeFixture {};

TEST_F(ShapeCacheTest, BackgroundFillMatchesTheDirectFill) {
  UIController::instance().initshapescommonimg();
  std::map<std::string, std::pair<int, int>> direct;
  for (const auto& [name, img] : UIController::instance().commonimgs)
    direct[name] = {img->pixelWidth(), img->pixelHeight()};
  ASSERT_GT(direct.size(), 100u);
  UIController::resetForTests(tabletDevice());
  ShapeImageCacheLoader::start();
  tarvo::DispatchQueue::global().waitIdle();
  advance(0.05);
  EXPECT_EQ(ShapeImageCacheLoader::pending(), 0u);
  std::map<std::string, std::pair<int, int>> loaded;
  for (const auto& [name, img] : UIController::instance().commonimgs)
    loaded[name] = {img->pixelWidth(), img->pixelHeight()};
  EXPECT_EQ(loaded, direct);
}

// The stage asks the shell for its pictures by name, at every size. Asking for
// every shape picture, twice over, leaves no more decoded than the cache's
// budget, and each picture comes back whenever it is asked for.
TEST_F(ShapeCacheTest, EveryShapePictureAskedForStaysWithinTheBudget) {
  const size_t budget = UIController::kCommonImgsBudget;
  UIController& ui = UIController::instance();
  ui.initshapescommonimg();
  EXPECT_LE(ui.commonimgsMemoryBytes(), budget) << "the fill at launch";
  const UIStateAdapter shell;
  const std::vector<std::string> names = ui.shapescommonimgnames();
  for (int pass = 0; pass < 2; ++pass) {
    for (const std::string& name : names) ASSERT_NE(shell.getcommonimg(name), nullptr) << name;
    EXPECT_LE(ui.commonimgsMemoryBytes(), budget) << "pass " << pass;
  }
}
