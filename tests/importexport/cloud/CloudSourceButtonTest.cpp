// The import row's cloud button: up to 0.75 s opens the cloud popup, longer signs out.
#include "importexport/cloud/CloudSourceButton.h"

#include "importexport/cloud/CloudTestSupport.h"
#include "importexport/cloud/FakeCloudStorage.h"
#include "platform/ui/AlertView.h"

namespace N = ImportExportNotifications;

namespace {

// Calls the button's press handler directly with a track, a press length in seconds and a fake
// cloud, then checks both ways it can act: the notifications caught by the log and the calls
// recorded by the fake. A short press may only post and a long one may only sign out, so each test
// also checks that the other side stayed empty.
struct CloudSourceButtonTest : HomeFixture {
  PostLog log;
  FakeCloudStorage cloud;
  void SetUp() override {
    HomeFixture::SetUp();
    log.watch({AppNotifications::kPopupImportDisplay, N::kPopupImportdropboxDisplay});
  }
};

TEST_F(CloudSourceButtonTest, ExactlyThreeQuartersOfASecondOpensTheCloudPopup) {
  // The row measures the press in double precision and hands it over as a float.
  EXPECT_FALSE(CloudSourceButton::pressed(4, float(1000.75 - 1000.0), &cloud));
  ASSERT_EQ(log.posts.size(), 2u);
  EXPECT_EQ(log.posts[0].first, AppNotifications::kPopupImportDisplay);
  EXPECT_EQ(log.posts[0].second.asInt(), 4);
  EXPECT_EQ(log.posts[1].first, N::kPopupImportdropboxDisplay);
  EXPECT_EQ(log.posts[1].second.asInt(), 4);
  EXPECT_TRUE(cloud.calls.empty());
  EXPECT_EQ(tarvo::AlertView::current(), nullptr);
}

TEST_F(CloudSourceButtonTest, ALongerPressSignsOutAndConfirms) {
  // About 0.76 s, just past the limit. True is returned only for the press that signed out.
  EXPECT_TRUE(CloudSourceButton::pressed(4, float(1000.76 - 1000.0), &cloud));
  EXPECT_TRUE(log.posts.empty());
  EXPECT_EQ(cloud.calls, std::vector<std::string>{"disconnect"});
  ASSERT_NE(tarvo::AlertView::current(), nullptr);
  EXPECT_EQ(tarvo::AlertView::current()->message(), "Do you want to unlink your Dropbox account?");
}

TEST_F(CloudSourceButtonTest, OffWithoutTheService) {
  EXPECT_FALSE(CloudSourceButton::enabled(nullptr));
  // Short enough to open the popup, yet without a cloud nothing is posted.
  EXPECT_FALSE(CloudSourceButton::pressed(0, 0.1f, nullptr));
  EXPECT_TRUE(log.posts.empty());
}

}  // namespace
