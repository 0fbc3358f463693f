// Shows a PDF document as a column of pages in a scroll view: the pages take
// the view's width, are rendered with poppler the first time they come into
// view (never before), and scroll by dragging or the mouse wheel (three lines
// of text a notch). A tap on a
// link of a page follows poppler's link mapping: a URI goes to onLinkClicked
// (the view stays where it is), a link inside the document scrolls to its
// page, any other action is logged and ignored. Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/ui/ScrollView.h"
#include "platform/ui/View.h"

namespace tarvo {

class GuideView : public View {
 public:
  explicit GuideView(const Rect& frame);
  ~GuideView() override;

  // Opens the document; false (and onFailLoad) when it cannot be read.
  bool loadFile(const std::string& path);

  // The first page has been drawn.
  std::function<void(GuideView&)> onFinishLoad;
  // The document could not be opened or a page could not be drawn.
  std::function<void(GuideView&, const std::string& error)> onFailLoad;
  // A tapped URI link, as the document writes it.
  std::function<void(const std::string& uri)> onLinkClicked;

  ScrollView& scrollView() const { return *scroll_; }
  int pageCount() const;
  // A page's frame in the scroll view's content.
  Rect pageFrame(int index) const;
  bool isPageDrawn(int index) const;
  // The page under the top edge of the view.
  int currentPage() const;
  void scrollToPage(int index);
  std::string title() const;

  // Follows the link (if any) at a point of a page, in that page's points.
  void activateLink(int index, Point inPage);

  void layoutSubviews() override;

  static constexpr double kPageGap = 8;
  // A wheel notch moves the pages by kWheelLines lines of body text, as
  // desktop readers do; a line is kLineHeight of a page's points (the
  // guides' 10.5-point type, set at 96 dpi, with its leading).
  static constexpr double kWheelLines = 3;
  static constexpr double kLineHeight = 16.3;

 private:
  struct Document;
  class PageView;
  void buildPages();
  void drawVisiblePages();
  bool drawPage(int index);

  std::shared_ptr<ScrollView> scroll_;
  std::unique_ptr<Document> doc_;
  bool finished_ = false, failed_ = false;
  double laidOutWidth_ = -1;
};

}  // namespace tarvo
