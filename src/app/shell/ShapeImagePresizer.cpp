// Shape pictures scaled ahead of use: see ShapeImagePresizer.h.
#include "app/shell/ShapeImagePresizer.h"

#include <chrono>

#include "platform/foundation/Log.h"
#include "platform/ui/Image.h"

// Built once, on the first call, and shared from then on: 4 shapes times 3 forms plus 13 other
// kinds make 25 names.
const std::vector<std::string>& ShapeImagePresizer::basenames() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> v;
    for (const char* shape : {"shapes_circle", "shapes_square", "shapes_triangle", "shapes_rectangle"})
      for (const char* form : {"", "_static", "_home"}) v.push_back(std::string(shape) + form);
    // These follow the shapes, so "shapes_rectangle_home" is the twelfth name and the last of the
    // shapes, which the progress log in installAll() counts on.
    for (const char* kind : {"bumper", "cross", "eraser", "lfo_saw", "lfo_sin", "lfo_square", "planet",
                             "repeater_circle", "repeater_square", "repeater_triangle", "repeater_rectangle",
                             "scale", "wheel"})
      v.push_back(kind);
    return v;
  }();
  return names;
}

bool ShapeImagePresizer::resize(const std::string& base, int size, const std::string& folder) {
  if (size <= 0) return false;
  const tarvo::ImageRef large = tarvo::Image::named(base + "_800.png");
  if (!large) {
    TLOG("imgresizeintallwith: no picture %s_800", base.c_str());
    return false;
  }
  const tarvo::ImageRef small = large->resized(size, size);
  // For example "shapes_circle" at 50 is written to folder + "/shapes_circle_50.png".
  const std::string path = folder + "/" + base + "_" + std::to_string(size) + ".png";
  if (!small || !small->writePNG(path)) {
    TLOG("imgresizeintallwith: cannot write %s", path.c_str());
    return false;
  }
  return true;
}

int ShapeImagePresizer::installAll(const std::string& folder) {
  using Clock = std::chrono::steady_clock;
  // The start time is captured here, once, so each call gives the seconds since this line; a
  // steady clock ignores changes of the system time.
  const auto seconds = [start = Clock::now()] {
    return std::chrono::duration<double>(Clock::now() - start).count();
  };
  TLOG("imgreziseinstall start");
  int written = 0;
  for (const std::string& base : basenames()) {
    // A failed picture adds 0 and the loop goes on; a full run returns 25 x 6 = 150.
    for (int size : kSizes) written += resize(base, size, folder) ? 1 : 0;
    if (base == "shapes_rectangle_home") TLOG("imgreziseinstall basic shapes done (time=%f)", seconds());
  }
  TLOG("imgreziseinstall done (time=%f)", seconds());
  return written;
}
