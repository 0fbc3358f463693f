// The shape pictures scaled ahead of use: every base picture that has a large
// form is written at each size, and the shape cache reads what was written.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/home/HomeFakes.h"
#include "app/shell/ShapeImagePresizer.h"
#include "app/shell/UIController.h"
#include "platform/foundation/AppPaths.h"
#include "platform/ui/Image.h"

struct ShapeImagePresizerTest : HomeFixture {
  std::string images() const { return tarvo::AppPaths::documents() + "/.data/images"; }
};

TEST_F(ShapeImagePresizerTest, EveryLargePictureIsWrittenAtEverySize) {
  std::filesystem::create_directories(images());
  // The "_home" forms exist only at their drawn size: nothing to scale from.
  const int withLargeForm = static_cast<int>(ShapeImagePresizer::basenames().size()) - 4;
  EXPECT_EQ(ShapeImagePresizer::installAll(images()), withLargeForm * 6);
  for (const char* base : {"shapes_circle", "shapes_rectangle_static", "planet", "lfo_sin", "wheel"})
    for (int size : ShapeImagePresizer::kSizes) {
      const std::string path = images() + "/" + base + "_" + std::to_string(size) + ".png";
      const tarvo::ImageRef img = tarvo::Image::fromFile(path);
      ASSERT_NE(img, nullptr) << path;
      EXPECT_EQ(img->pixelWidth(), size) << path;
      EXPECT_EQ(img->pixelHeight(), size) << path;
    }
  EXPECT_FALSE(std::filesystem::exists(images() + "/shapes_circle_home_100.png"));

  // What the shape cache reads when told not to use the bundle.
  UIController::instance().addcommonimg("planet_50", false);
  const tarvo::ImageRef cached = UIController::instance().getcommonimg("planet_50");
  ASSERT_NE(cached, nullptr);
  EXPECT_EQ(cached->pixelWidth(), 50);
}

TEST_F(ShapeImagePresizerTest, MissingPictureOrFolderWritesNothing) {
  EXPECT_FALSE(ShapeImagePresizer::resize("no_such_picture", 50, images()));
  // The folder does not exist yet.
  EXPECT_FALSE(ShapeImagePresizer::resize("planet", 50, images()));
  EXPECT_FALSE(ShapeImagePresizer::resize("planet", 0, images()));
}
