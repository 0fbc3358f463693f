// MoviePosterView: the finished movie in the export popup: its first picture
// filling the view (the view has the movie's 16:9 shape) under a play sign. A
// tap hands the movie to the desktop's player (MovieOpener); a movie that
// cannot be decoded shows black under the sign.
#pragma once

#include <string>

#include "platform/ui/ImageView.h"

class MoviePosterView : public tarvo::ImageView {
 public:
  MoviePosterView(const tarvo::Rect& frame, std::string movie);

  const std::string& movie() const { return movie_; }
  // Opens the movie; true when its player was started.
  bool play();

  void drawRect(cairo_t* cr, const tarvo::Rect& rect) override;
  void touchesEnded(const tarvo::TouchSet& touches, const tarvo::Event& event) override;

 private:
  std::string movie_;
};
