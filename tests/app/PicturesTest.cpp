// The generated bundle holds every picture the UI state names, for every
// device's size set, and they decode at the size their name says.
#include <gtest/gtest.h>

#include "app/shell/UIController.h"
#include "platform/foundation/AppPaths.h"
#include "platform/ui/Image.h"

using namespace tarvo;

TEST(Pictures, EveryNamedPictureIsInTheBundle) {
  setenv("TARVO_RESOURCES", TARVO_BUILD_RESOURCES, 1);
  AppPaths::resetForTests();
  DeviceSettings tablet;
  DeviceSettings light;
  light.plateform = 1;
  light.model = "iPhone 4";
  DeviceSettings ipad3;
  ipad3.model = "iPad 3";
  for (const auto& d : {tablet, light, ipad3}) {
    UIController u(d);
    for (const auto& n : u.shapescommonimgnames()) EXPECT_FALSE(AppPaths::bundlePath(n, "png").empty()) << n;
    for (int i = 0; i < 10; ++i)
      EXPECT_FALSE(AppPaths::bundlePath(u.getbgimgfilename(i), "jpg").empty()) << i;
    EXPECT_EQ(u.commonimgs.size(), 4u);  // the home balls
  }
  for (const char* n : {"home_bg", "screenshot_empty", "screenshot_empty_iphone"})
    EXPECT_FALSE(AppPaths::bundlePath(n, "jpg").empty()) << n;
  for (const char* n : {"bumper_50", "bw_wheel_25", "shapes_triangle_static_400", "fx2_10"}) {
    auto img = Image::fromFile(AppPaths::bundlePath(n, "png"));
    ASSERT_NE(img, nullptr) << n;
    std::string name = n;
    int size = std::stoi(name.substr(name.rfind('_') + 1));
    EXPECT_EQ(img->pixelWidth(), size) << n;
    EXPECT_EQ(img->pixelHeight(), size) << n;
  }
}
