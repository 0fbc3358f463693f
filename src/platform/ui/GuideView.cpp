/*
 * Loads a PDF with poppler, lays its pages out as a column of picture views and renders each with
 * Cairo once it comes into view. Loading only opens the document and collects page sizes; the
 * following layout builds the column, and layout, scrolling and page jumps all lead to the same
 * drawing pass. That pass reports the first page drawn, or stops at a failure until another load.
 * Taps travel back from a page's view to the guide, which looks up the link in PDF coordinates.
 */
#include "platform/ui/GuideView.h"

#include <cairo.h>
#include <glib.h>
#include <poppler.h>

#include <algorithm>
#include <vector>

#include "platform/foundation/Log.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Window.h"

namespace tarvo {

// Owns one reference on the document and one on each page, given back in the destructor. The three
// vectors share the page index, but views is filled only by buildPages().
struct GuideView::Document {
  PopplerDocument* doc = nullptr;
  std::vector<PopplerPage*> pages;
  std::vector<Size> sizes;  // in PDF points
  std::vector<std::shared_ptr<PageView>> views;
  ~Document() {
    for (PopplerPage* p : pages) g_object_unref(p);
    if (doc) g_object_unref(doc);
  }
};

// One page: its picture once drawn; a tap on it asks the guide for the link there.
class GuideView::PageView : public ImageView {
 public:
  PageView(GuideView& owner, int index) : owner_(owner), index_(index) { setUserInteractionEnabled(true); }
  void touchesEnded(const TouchSet& touches, const Event&) override {
    if (touches.empty()) return;
    owner_.activateLink(index_, touches.front()->locationInView(this));
  }
  // Only a touch that ends follows a link; a cancelled one does nothing.
  void touchesBegan(const TouchSet&, const Event&) override {}
  void touchesMoved(const TouchSet&, const Event&) override {}
  void touchesCancelled(const TouchSet&, const Event&) override {}
  bool drawn = false;

 private:
  // A plain reference: the guide must outlive its pages.
  GuideView& owner_;
  int index_;
};

GuideView::GuideView(const Rect& frame) : View(frame), scroll_(std::make_shared<ScrollView>(bounds())) {
  scroll_->setClipsToBounds(true);
  scroll_->onDidScroll = [this](ScrollView&) { drawVisiblePages(); };
  addSubview(scroll_);
}

// Defined here, where Document is a complete type, as unique_ptr needs to delete it.
GuideView::~GuideView() = default;

bool GuideView::loadFile(const std::string& path) {
  // The old document goes first, so after a failed load pageCount() is 0.
  doc_.reset();
  finished_ = failed_ = false;
  GError* error = nullptr;
  gchar* uri = g_filename_to_uri(path.c_str(), nullptr, &error);
  PopplerDocument* doc = uri ? poppler_document_new_from_file(uri, nullptr, &error) : nullptr;
  g_free(uri);
  if (!doc || poppler_document_get_n_pages(doc) <= 0) {
    // A document that opens with no pages sets no GError, hence the fallback text.
    const std::string message = error ? error->message : "the document has no pages";
    if (error) g_error_free(error);
    if (doc) g_object_unref(doc);
    failed_ = true;
    if (onFailLoad) onFailLoad(*this, message);
    return false;
  }
  doc_ = std::make_unique<Document>();
  doc_->doc = doc;
  for (int i = 0; i < poppler_document_get_n_pages(doc); ++i) {
    PopplerPage* page = poppler_document_get_page(doc, i);
    double w = 0, h = 0;
    if (page) poppler_page_get_size(page, &w, &h);
    // buildPages() and drawPage() divide by these sizes, so a page without one refuses the whole
    // document. It isn't in the list yet and is released by hand; doc_.reset() releases the rest.
    if (!page || w <= 0 || h <= 0) {
      if (page) g_object_unref(page);
      doc_.reset();
      failed_ = true;
      if (onFailLoad) onFailLoad(*this, "a page has no size");
      return false;
    }
    doc_->pages.push_back(page);
    doc_->sizes.push_back({w, h});
  }
  // No view is -1 wide, so the next layout rebuilds the pages even at an unchanged width.
  laidOutWidth_ = -1;
  setNeedsLayout();
  return true;
}

int GuideView::pageCount() const {
  return doc_ ? int(doc_->pages.size()) : 0;
}

Rect GuideView::pageFrame(int index) const {
  if (!doc_ || index < 0 || index >= pageCount()) return {};
  return doc_->views[size_t(index)]->frame();
}

bool GuideView::isPageDrawn(int index) const {
  return doc_ && index >= 0 && index < pageCount() && doc_->views[size_t(index)]->drawn;
}

int GuideView::currentPage() const {
  const double top = scroll_->contentOffset().y;
  // Searched from the last page back, with half a point of tolerance. If the second page starts at
  // 408, an offset of 407.6 already gives index 1, while 407 gives 0.
  for (int i = pageCount() - 1; i >= 0; --i)
    if (pageFrame(i).minY() <= top + 0.5) return i;
  return 0;
}

void GuideView::scrollToPage(int index) {
  if (index < 0 || index >= pageCount()) return;
  const Point max = scroll_->maxContentOffset();
  // A page near the end may not reach the top edge, so the offset stops at the furthest one
  // allowed.
  scroll_->setContentOffset({0, std::min(pageFrame(index).minY(), max.y)});
  drawVisiblePages();
}

std::string GuideView::title() const {
  if (!doc_) return {};
  gchar* t = poppler_document_get_title(doc_->doc);
  std::string s = t ? t : "";
  g_free(t);
  return s;
}

void GuideView::layoutSubviews() {
  scroll_->setFrame(bounds());
  // A change of height alone keeps the pages and their pictures; a new width makes new views,
  // which are drawn afresh.
  if (doc_ && laidOutWidth_ != bounds().size.width) buildPages();
  drawVisiblePages();
}

// Pages take the view's width, one under the other with a gap between them.
void GuideView::buildPages() {
  laidOutWidth_ = bounds().size.width;
  for (auto& v : doc_->views) v->removeFromSuperview();
  doc_->views.clear();
  double y = 0;
  for (size_t i = 0; i < doc_->pages.size(); ++i) {
    const Size s = doc_->sizes[i];
    // Keeps the page's proportions: a 600 x 800 page in a view 300 wide is 400 high, and the next
    // one starts at 408.
    const double h = laidOutWidth_ * s.height / s.width;
    auto v = std::make_shared<PageView>(*this, int(i));
    v->setFrame({0, y, laidOutWidth_, h});
    v->setBackgroundColor(Color{1, 1, 1, 1});
    scroll_->addSubview(v);
    doc_->views.push_back(v);
    y += h + kPageGap;
  }
  // The gap after the last page is taken off; max() covers an empty column.
  scroll_->setContentSize({laidOutWidth_, std::max(0.0, y - kPageGap)});
  // Page points to the view's: the pages take its width.
  const double scale = doc_->sizes.empty() ? 1 : laidOutWidth_ / doc_->sizes.front().width;
  scroll_->setWheelStep(kWheelLines * kLineHeight * scale);
}

void GuideView::drawVisiblePages() {
  // After a failure, scrolling neither tries the page again nor repeats onFailLoad.
  if (!doc_ || failed_ || doc_->views.empty()) return;
  const Rect visible = scroll_->bounds();
  for (int i = 0; i < pageCount(); ++i) {
    auto& v = doc_->views[size_t(i)];
    if (v->drawn || !v->frame().intersects(visible)) continue;
    if (!drawPage(i)) {
      failed_ = true;
      if (onFailLoad) onFailLoad(*this, "a page could not be drawn");
      return;
    }
    // Reported once per load, for whichever page is drawn first.
    if (!finished_) {
      finished_ = true;
      if (onFinishLoad) onFinishLoad(*this);
    }
  }
}

bool GuideView::drawPage(int index) {
  auto& v = doc_->views[size_t(index)];
  const double scale = window() ? window()->scale() : 1;
  const Size pdf = doc_->sizes[size_t(index)];
  const Rect f = v->frame();
  // Rounded to the nearest whole pixel and at least 1: 300 x 400 points at scale 1.5 give 450 x
  // 600.
  const int pw = std::max(1, int(f.size.width * scale + 0.5)),
            ph = std::max(1, int(f.size.height * scale + 0.5));
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, pw, ph);
  cairo_t* cr = cairo_create(surface);
  // The new surface is transparent and poppler paints no paper of its own.
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  // Each axis has its own factor, so the page fills the surface exactly despite the rounding.
  cairo_scale(cr, pw / pdf.width, ph / pdf.height);
  poppler_page_render(doc_->pages[size_t(index)], cr);
  const bool ok = cairo_status(cr) == CAIRO_STATUS_SUCCESS;
  cairo_destroy(cr);
  if (!ok) {
    cairo_surface_destroy(surface);
    return false;
  }
  cairo_surface_flush(surface);
  // fromSurface() takes the surface over, so it isn't destroyed here.
  v->setImage(Image::fromSurface(surface, scale));
  v->drawn = true;
  return true;
}

void GuideView::activateLink(int index, Point inPage) {
  if (!doc_ || index < 0 || index >= pageCount()) return;
  const Size pdf = doc_->sizes[size_t(index)];
  const Rect f = pageFrame(index);
  // Link areas are in PDF space, whose y grows upwards from the page's bottom.
  const double x = inPage.x * pdf.width / f.size.width;
  // On a 600 x 800 page shown at 300 x 400, a tap at (150, 100) becomes x = 300, y = 800 - 200 =
  // 600.
  const double y = pdf.height - inPage.y * pdf.height / f.size.height;
  GList* mapping = poppler_page_get_link_mapping(doc_->pages[size_t(index)]);
  std::string uri;
  int target = -1;
  bool other = false;
  for (GList* l = mapping; l; l = l->next) {
    auto* m = static_cast<PopplerLinkMapping*>(l->data);
    const PopplerRectangle& a = m->area;
    // min and max make the test independent of the order of the area's corners.
    if (x < std::min(a.x1, a.x2) || x > std::max(a.x1, a.x2) || y < std::min(a.y1, a.y2) ||
        y > std::max(a.y1, a.y2) || !m->action)
      continue;
    if (m->action->type == POPPLER_ACTION_URI && m->action->uri.uri) {
      uri = m->action->uri.uri;
    } else if (m->action->type == POPPLER_ACTION_GOTO_DEST && m->action->goto_dest.dest) {
      PopplerDest* d = m->action->goto_dest.dest;
      if (d->type == POPPLER_DEST_NAMED && d->named_dest) {
        PopplerDest* named = poppler_document_find_dest(doc_->doc, d->named_dest);
        if (named) {
          // Poppler counts pages from 1. A name that isn't found leaves -1, and nothing happens.
          target = named->page_num - 1;
          poppler_dest_free(named);
        }
      } else {
        target = d->page_num - 1;
      }
    } else {
      other = true;
    }
    // The first area with an action under the point decides, even if others overlap it.
    break;
  }
  // uri and target are copies, so the mapping can go before the callback or the scroll runs.
  poppler_page_free_link_mapping(mapping);
  if (!uri.empty()) {
    if (onLinkClicked) onLinkClicked(uri);
  } else if (target >= 0) {
    scrollToPage(target);
  } else if (other) {
    TLOG("a link of another kind is ignored");
  }
}

}  // namespace tarvo
