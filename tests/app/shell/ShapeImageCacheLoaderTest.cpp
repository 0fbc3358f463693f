// The shape image cache filled in the background ends with the same pictures
// as the cache's own synchronous fill.
#include <gtest/gtest.h>

#include "app/home/HomeFakes.h"
#include "app/shell/ShapeImageCacheLoader.h"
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
