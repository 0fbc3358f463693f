// The finished movie's poster: see MoviePosterView.h.
#include "importexport/video/MoviePosterView.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>

#include "importexport/video/MovieOpener.h"
#include "importexport/video/MoviePoster.h"

// Shows a movie's first picture with a play sign drawn over it and opens the movie on a tap. The
// picture is decoded once, inside the constructor, which therefore takes as long as the decoding
// does.
MoviePosterView::MoviePosterView(const tarvo::Rect& frame, std::string movie)
    : tarvo::ImageView(frame), movie_(std::move(movie)) {
  setBackgroundColor(tarvo::Color{0, 0, 0, 1});
  // Reads the member, because the parameter has been moved from.
  setImage(MoviePoster::firstframe(movie_));
  setDrawsContent(true);
  setUserInteractionEnabled(true);
}

bool MoviePosterView::play() {
  return MovieOpener::open(movie_);
}

void MoviePosterView::drawRect(cairo_t* cr, const tarvo::Rect&) {
  // A dark disc with a white triangle, a fifth of the height across.
  const tarvo::Rect b = bounds();
  // In an 800 x 450 view the radius is 45, so the disc is 90 across.
  const double r = std::min(b.size.width, b.size.height) * 0.1;
  const double cx = b.size.width / 2, cy = b.size.height / 2;
  cairo_arc(cr, cx, cy, r, 0, 2 * M_PI);
  cairo_set_source_rgba(cr, 0, 0, 0, 0.55);
  // Keeps the circle as the current path, so that the stroke below can outline it.
  cairo_fill_preserve(cr);
  cairo_set_source_rgba(cr, 1, 1, 1, 0.9);
  cairo_set_line_width(cr, std::max(1.0, r * 0.08));
  cairo_stroke(cr);
  cairo_move_to(cr, cx - r * 0.35, cy - r * 0.5);
  cairo_line_to(cr, cx + r * 0.55, cy);
  cairo_line_to(cr, cx - r * 0.35, cy + r * 0.5);
  cairo_close_path(cr);
  cairo_fill(cr);
}

void MoviePosterView::touchesEnded(const tarvo::TouchSet&, const tarvo::Event&) {
  play();
}
