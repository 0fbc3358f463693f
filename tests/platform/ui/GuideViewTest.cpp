// The guide view: pages drawn only as they come into view, the mouse wheel
// over it, its link mapping and what a damaged document does.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/ui/Animator.h"
#include "platform/ui/GuidePdfWriter.h"
#include "platform/ui/GuideView.h"
#include "platform/ui/Window.h"

using namespace tarvo;
namespace fs = std::filesystem;

namespace {

// Loads generated PDFs into a guide view placed in a real window and checks which pages get drawn,
// how far it scrolls and which callbacks fire. The fixture writes each document to a temporary
// directory, and the view's callbacks feed the counters and the link list that the tests read.
// After a load, the tests advance the window by one frame before they scroll or tap, because pages
// are laid out and drawn then, not inside the load.
struct GuideViewTest : ::testing::Test {
  void SetUp() override {
    Animator::shared().resetForTests();
    // The process id in the name keeps test processes running at the same time out of each other's
    // files.
    dir = fs::temp_directory_path() / ("guideview_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    guide = std::make_shared<GuideView>(Rect{100, 50, 612, 600});
    guide->onFinishLoad = [this](GuideView&) { ++finished; };
    guide->onFailLoad = [this](GuideView&, const std::string&) { ++failed; };
    guide->onLinkClicked = [this](const std::string& u) { uris.push_back(u); };
    window.rootView().addSubview(guide);
  }
  void TearDown() override { fs::remove_all(dir); }
  std::string pdf(const std::string& name, int pages, const std::vector<GuidePdfLink>& links = {}) {
    const std::string p = (dir / name).string();
    writeGuidePdf(p, pages, links);
    return p;
  }
  // A tap in the view, in its own points (the scroll view holds content touches back a moment).
  void tapGuide(Point p) {
    // The guide sits at (100, 50) in the window, so its point (60, 110) is tapped at (160, 160).
    window.tap(guide->convertPointTo(p, nullptr));
    // Lets the held-back touch reach the content before the caller checks the result.
    window.advance(0.2);
  }
  fs::path dir;
  Window window;
  std::shared_ptr<GuideView> guide;
  int finished = 0, failed = 0;
  std::vector<std::string> uris;
};

}  // namespace

TEST_F(GuideViewTest, DrawsPagesAsTheyComeIntoView) {
  ASSERT_TRUE(guide->loadFile(pdf("four.pdf", 4)));
  EXPECT_EQ(guide->pageCount(), 4);
  EXPECT_EQ(guide->title(), "Fixture guide");
  EXPECT_EQ(finished, 0) << "nothing is drawn before the view is laid out";
  window.advance(1.0 / 60);
  EXPECT_EQ(finished, 1);
  EXPECT_TRUE(guide->isPageDrawn(0));
  EXPECT_FALSE(guide->isPageDrawn(1)) << "the second page starts below the view";
  EXPECT_EQ(guide->pageFrame(1).minY(), 792 + GuideView::kPageGap);
  // The 600-point view now covers 700 to 1300: page 1 starts at 792 plus the gap, page 2 only
  // beyond 1584. The page is expected drawn at once, with no frame in between.
  guide->scrollView().setContentOffset({0, 700});
  EXPECT_TRUE(guide->isPageDrawn(1));
  EXPECT_FALSE(guide->isPageDrawn(2));
  EXPECT_EQ(finished, 1) << "finished loading is told once";
  EXPECT_EQ(failed, 0);
}

TEST_F(GuideViewTest, TheWheelScrollsTheViewUnderThePointer) {
  ASSERT_TRUE(guide->loadFile(pdf("three.pdf", 3)));
  window.advance(1.0 / 60);
  // Three lines of text a notch, at the pages' scale (612-point pages in a 612-point view).
  const double step = GuideView::kWheelLines * GuideView::kLineHeight;
  EXPECT_DOUBLE_EQ(guide->scrollView().wheelStep(), step);
  // Rows run in order, each starting from the offset the row before left: three notches down give
  // 3 steps, then one up leaves 2.
  struct Case {
    Point at;
    double notches;  // positive: towards the top
    double offset;   // expected offset after it
  } cases[] = {
      {{300, 300}, -3, 3 * step},
      {{300, 300}, 1, 2 * step},
      {{50, 300}, -5, 2 * step},  // beside the guide: nothing scrolls
      {{300, 300}, 10, 0},        // kept inside the content
      {{300, 300}, -1000, guide->scrollView().maxContentOffset().y},
  };
  for (const Case& c : cases) {
    window.sendWheel(c.at, 0, c.notches);
    EXPECT_DOUBLE_EQ(guide->scrollView().contentOffset().y, c.offset) << c.notches;
  }
  EXPECT_TRUE(guide->isPageDrawn(2)) << "the wheel draws the pages it brings into view";
}

TEST_F(GuideViewTest, LinksFollowTheLinkMapping) {
  ASSERT_TRUE(guide->loadFile(pdf("links.pdf", 3,
                                  {{{50, 100, 200, 30}, "uri='https://example.org/guide'"},
                                   {{50, 200, 200, 30}, "uri='file:///etc/passwd'"},
                                   {{50, 300, 200, 30}, "dest='target'"}})));
  window.advance(1.0 / 60);
  // The link list is never cleared between rows, so each row expects all links clicked so far. The
  // named destination adds none and moves the view instead.
  struct Case {
    Point at;
    std::vector<std::string> uris;
    int page;
  } cases[] = {
      {{60, 110}, {"https://example.org/guide"}, 0},
      {{60, 210}, {"https://example.org/guide", "file:///etc/passwd"}, 0},
      {{60, 500}, {"https://example.org/guide", "file:///etc/passwd"}, 0},  // no link there
      {{60, 310}, {"https://example.org/guide", "file:///etc/passwd"}, 2},
  };
  for (const Case& c : cases) {
    // Back at the top, points in the view equal points on the first page, which the link areas are
    // given in.
    guide->scrollToPage(0);
    tapGuide(c.at);
    EXPECT_EQ(uris, c.uris) << c.at.y;
    EXPECT_EQ(guide->currentPage(), c.page) << c.at.y;
  }
  // Relies on the last row having followed the link to page 2.
  EXPECT_DOUBLE_EQ(guide->scrollView().contentOffset().y,
                   std::min(guide->pageFrame(2).minY(), guide->scrollView().maxContentOffset().y));
}

TEST_F(GuideViewTest, DamagedOrMissingDocumentsFail) {
  const std::string good = pdf("good.pdf", 2);
  const std::string cut = (dir / "cut.pdf").string();
  // A PDF's cross-reference data is at its end, so keeping the first third loses it.
  truncateCopy(good, cut, fs::file_size(good) / 3);
  for (const std::string& p : {cut, (dir / "none.pdf").string(), std::string("/")}) {
    // Reset for each path, since one failure is expected per load; the finished count must stay 0
    // throughout.
    failed = 0;
    EXPECT_FALSE(guide->loadFile(p)) << p;
    EXPECT_EQ(failed, 1) << p;
    window.advance(1.0 / 60);
    EXPECT_EQ(guide->pageCount(), 0);
    EXPECT_EQ(finished, 0);
  }
}
