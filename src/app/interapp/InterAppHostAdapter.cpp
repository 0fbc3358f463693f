// Inter-app host adapter: see InterAppHostAdapter.h.
#include "app/interapp/InterAppHostAdapter.h"

#include <cairo.h>

#include <cmath>

#include "audioengine/interapp/IAAController.h"
#include "platform/ui/Image.h"
#include "platform/ui/Screen.h"

// Passes the root view's questions about the host on to the IAAController, which it holds by
// reference and which must therefore outlive it; the only work done here is redrawing the host's
// picture data at a fixed size.
InterAppHostAdapter::InterAppHostAdapter(IAAController& iaa) : iaa_(iaa) {}

bool InterAppHostAdapter::isConnected() const {
  return iaa_.isConnected();
}

tarvo::ImageRef InterAppHostAdapter::getHostImage() {
  const std::optional<std::string> png = iaa_.getHostImage();
  if (!png) return nullptr;
  const double scale = tarvo::Screen::scale();
  const int pixels = static_cast<int>(std::lround(kIconPoints * scale));
  tarvo::ImageRef icon = tarvo::Image::blank(pixels, pixels, scale);
  if (png->empty()) return icon;
  const tarvo::ImageRef host =
      tarvo::Image::fromData(reinterpret_cast<const uint8_t*>(png->data()), png->size());
  if (!host || host->pixelWidth() <= 0 || host->pixelHeight() <= 0) return icon;
  cairo_t* cr = cairo_create(icon->surface());
  // Each axis is scaled on its own, so a picture that is not square is stretched to fill the icon:
  // at screen scale 2 the icon is 82 pixels wide and high, and a 164 x 41 picture is scaled by 0.5
  // across and 2 down.
  cairo_scale(cr, double(pixels) / host->pixelWidth(), double(pixels) / host->pixelHeight());
  cairo_set_source_surface(cr, host->surface(), 0, 0);
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
  cairo_paint(cr);
  cairo_destroy(cr);
  cairo_surface_mark_dirty(icon->surface());
  return icon;
}

void InterAppHostAdapter::goToHost() {
  iaa_.goToHost();
}
