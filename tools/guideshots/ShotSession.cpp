#include "ShotSession.h"

#include <cairo.h>
#include <stdlib.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <set>
#include <vector>

#include "../guides/MarkBadge.h"
#include "app/shell/ViewController.h"
#include "importexport/preview/PreviewPlayer.h"
#include "platform/audio/OfflineAudioBackend.h"
#include "platform/foundation/AppPaths.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/Label.h"
#include "platform/ui/Window.h"
#include "stagetools/strips/StageToolsView.h"

namespace {

AppAssembly::Options headless() {
  AppAssembly::Options o;
  o.window = tarvo::Window::Options{{1024, 768}, ShotSession::kScale, true, "Tarvo"};
  o.useSensor = false;
  // Every tile's picture is decoded before the first picture is taken.
  o.fillimagecache = true;
  o.backendFactory = [] { return std::make_unique<tarvo::OfflineAudioBackend>(); };
  return o;
}

// The texts of the labels a picture of `area` shows: neither hidden nor
// transparent, inside the area and inside every clipping view around them.
void collectTexts(const tarvo::View& v, tarvo::Rect area, const ShotSession& s,
                  std::set<std::string>& texts) {
  if (v.isHidden() || v.alpha() < 0.05) return;
  const tarvo::Rect r = s.rectOf(v);
  if (v.clipsToBounds()) area = area.intersection(r);
  if (area.isEmpty()) return;
  if (auto* label = dynamic_cast<const tarvo::Label*>(&v);
      label && !label->text().empty() && !r.intersection(area).isEmpty()) {
    std::string t = label->text();
    std::replace(t.begin(), t.end(), '\n', ' ');
    std::erase(t, '\r');  // a vertical title's letters stand one a line
    texts.insert(t);
  }
  for (const auto& sub : v.subviews()) collectTexts(*sub, area, s, texts);
}

}  // namespace

ShotSession::ShotSession(const std::string& outdir, const std::string& home) : outdir_(outdir) {
  ::setenv("TARVO_HOME", home.c_str(), 1);
  // The folders the screens name read the same in every run: "~/Documents".
  ::setenv("HOME", home.c_str(), 1);
  // One language for every picture: the screens' words are the same in both guides.
  ::setenv("LANG", "C.UTF-8", 1);
  tarvo::AppPaths::resetForTests();
  tarvo::UserDefaults::resetForTests();
  tarvo::RunLoop::main().useManualClock(true);
  // The export popup's preview never opens a sound device.
  tarvo::PreviewPlayer::setSilentForTests(true);
  app_ = std::make_unique<AppAssembly>(headless());
  require(app_->launch(), "the app did not launch");
  advance(2.0);
}

ShotSession::~ShotSession() {
  app_.reset();
  tarvo::RunLoop::main().resetForTests();
}

ViewController& ShotSession::controller() { return *app_->app().viewController(); }

StageToolsView& ShotSession::tools() {
  return need<StageToolsView>(controller().mount(RootMount::StageTools));
}

tarvo::View& ShotSession::root() { return app_->app().window()->rootView(); }

void ShotSession::advance(double seconds) {
  // Frame by frame, the app's background work finishing and handing back its
  // results between frames: what a picture shows then follows from the clock
  // alone, never from how fast a worker thread happened to be.
  const int steps = std::max(1, int(std::ceil(seconds / tarvo::RunLoop::kFrameInterval - 1e-9)));
  for (int i = 0; i < steps; ++i) {
    tarvo::RunLoop::main().advance(seconds / steps);
    settle();
  }
}

void ShotSession::settle() {
  tarvo::DispatchQueue::global().waitIdle();
  tarvo::RunLoop::main().advance(0);
}

void ShotSession::press(const tarvo::View& view) {
  const tarvo::Rect r = rectOf(view);
  tap({r.midX(), r.midY()});
}

void ShotSession::tap(tarvo::Point p) {
  app_->app().window()->tap(p);
  advance(0.1);
}

void ShotSession::post(const char* name, const tarvo::Value& object) {
  tarvo::NotificationCenter::defaultCenter().post(name, object);
}

tarvo::Rect ShotSession::rectOf(const tarvo::View& view) const {
  const tarvo::Rect b = view.bounds();
  const tarvo::Point a = view.convertPointTo({b.minX(), b.minY()}, nullptr);
  const tarvo::Point z = view.convertPointTo({b.maxX(), b.maxY()}, nullptr);
  return {std::min(a.x, z.x), std::min(a.y, z.y), std::abs(z.x - a.x), std::abs(z.y - a.y)};
}

void ShotSession::shoot(const std::string& name, const std::vector<tarvo::Rect>& marks) {
  write(name, marks, root().bounds());
}

void ShotSession::shootCloseUp(const std::string& name, const tarvo::Rect& area, const std::vector<tarvo::Rect>& marks) {
  // Room around for the badges, which sit on the marks' top left corners.
  constexpr double kMargin = kBadgeRadius + 6;
  double x0 = area.minX(), y0 = area.minY(), x1 = area.maxX(), y1 = area.maxY();
  for (const tarvo::Rect& m : marks) {
    x0 = std::min(x0, m.minX()), y0 = std::min(y0, m.minY());
    x1 = std::max(x1, m.maxX()), y1 = std::max(y1, m.maxY());
  }
  const tarvo::Rect window = root().bounds();
  x0 = std::max(window.minX(), std::floor(x0 - kMargin)), y0 = std::max(window.minY(), std::floor(y0 - kMargin));
  x1 = std::min(window.maxX(), std::ceil(x1 + kMargin)), y1 = std::min(window.maxY(), std::ceil(y1 + kMargin));
  write(name, marks, {x0, y0, x1 - x0, y1 - y0});
}

void ShotSession::write(const std::string& name, const std::vector<tarvo::Rect>& marks, const tarvo::Rect& crop) {
  settle();
  tarvo::ImageRef frame = app_->app().window()->render();
  require(frame && frame->surface(), "scene " + name + ": the window drew nothing");
  const double pw = frame->pixelWidth() / kScale, ph = frame->pixelHeight() / kScale;
  for (size_t i = 0; i < marks.size(); ++i) {
    const tarvo::Rect& m = marks[i];
    require(m.size.width > 0 && m.size.height > 0 && m.maxX() > 0 && m.maxY() > 0 && m.minX() < pw && m.minY() < ph,
            "scene " + name + ": mark " + std::to_string(i + 1) + " lies off the window (" + std::to_string(m.minX()) +
                ", " + std::to_string(m.minY()) + ", " + std::to_string(m.size.width) + " x " +
                std::to_string(m.size.height) + ")");
  }
  require(crop.size.width >= 40 && crop.size.height >= 40, "scene " + name + ": the close-up is empty");
  cairo_surface_t* out = cairo_image_surface_create(CAIRO_FORMAT_RGB24, int(std::lround(crop.size.width * kScale)),
                                                    int(std::lround(crop.size.height * kScale)));
  cairo_t* cr = cairo_create(out);
  cairo_scale(cr, kScale, kScale);
  cairo_translate(cr, -crop.minX(), -crop.minY());
  // The window's pixels, copied one for one (the cut lies on whole points).
  cairo_save(cr);
  cairo_scale(cr, 1 / kScale, 1 / kScale);
  cairo_set_source_surface(cr, frame->surface(), 0, 0);
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
  cairo_paint(cr);
  cairo_restore(cr);
  // First every frame, then every badge, so that no frame runs over a number.
  // Frames sit just inside their controls, so that neighbours' frames do not overlap.
  constexpr double kLine = 2;
  for (const tarvo::Rect& m : marks) {
    cairo_rectangle(cr, m.minX() + kLine / 2, m.minY() + kLine / 2, m.size.width - kLine, m.size.height - kLine);
    markbadge::setColor(cr);
    cairo_set_line_width(cr, kLine);
    cairo_stroke(cr);
  }
  constexpr double r = kBadgeRadius;
  std::vector<tarvo::Point> badges;
  for (size_t i = 0; i < marks.size(); ++i) {
    const tarvo::Rect& m = marks[i];
    const double x = std::clamp(m.minX(), crop.minX() + r + 1, crop.maxX() - r - 1);
    const double y = std::clamp(m.minY(), crop.minY() + r + 1, crop.maxY() - r - 1);
    // A badge on another hides its number: each control is marked apart.
    for (size_t k = 0; k < badges.size(); ++k)
      require(
          std::hypot(badges[k].x - x, badges[k].y - y) >= 2 * r,
          "scene " + name + ": badge " + std::to_string(i + 1) + " lies on badge " + std::to_string(k + 1));
    badges.push_back({x, y});
    markbadge::draw(cr, x, y, r, int(i) + 1);
  }
  cairo_destroy(cr);
  const std::string path = outdir_ + "/" + name + ".png";
  const cairo_status_t status = cairo_surface_write_to_png(out, path.c_str());
  cairo_surface_destroy(out);
  require(status == CAIRO_STATUS_SUCCESS, "could not write " + path);
  std::set<std::string> texts;
  collectTexts(root(), crop, *this, texts);
  std::ofstream shown(outdir_ + "/" + name + ".txt");
  for (const std::string& t : texts) shown << t << "\n";
  require(shown.good(), "could not write the texts of " + name);
  shots_.push_back(name);
}
