#include "ShotSession.h"

#include <cairo.h>
#include <stdlib.h>

#include <algorithm>
#include <cmath>

#include "../guides/MarkBadge.h"
#include "app/shell/ViewController.h"
#include "importexport/preview/PreviewPlayer.h"
#include "platform/audio/OfflineAudioBackend.h"
#include "platform/foundation/AppPaths.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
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

}  // namespace

ShotSession::ShotSession(const std::string& outdir, const std::string& home) : outdir_(outdir) {
  ::setenv("TARVO_HOME", home.c_str(), 1);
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
  settle();
  tarvo::ImageRef frame = app_->app().window()->render();
  require(frame && frame->surface(), "scene " + name + ": the window drew nothing");
  const int w = frame->pixelWidth(), h = frame->pixelHeight();
  const double pw = w / kScale, ph = h / kScale;
  for (size_t i = 0; i < marks.size(); ++i) {
    const tarvo::Rect& m = marks[i];
    require(m.size.width > 0 && m.size.height > 0 && m.maxX() > 0 && m.maxY() > 0 && m.minX() < pw && m.minY() < ph,
            "scene " + name + ": mark " + std::to_string(i + 1) + " lies off the window (" + std::to_string(m.minX()) +
                ", " + std::to_string(m.minY()) + ", " + std::to_string(m.size.width) + " x " +
                std::to_string(m.size.height) + ")");
  }
  cairo_surface_t* out = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
  cairo_t* cr = cairo_create(out);
  cairo_set_source_surface(cr, frame->surface(), 0, 0);
  cairo_paint(cr);
  cairo_scale(cr, kScale, kScale);
  // First every frame, then every badge, so that no frame runs over a number.
  for (const tarvo::Rect& m : marks) {
    cairo_rectangle(cr, m.minX() - 2, m.minY() - 2, m.size.width + 4, m.size.height + 4);
    markbadge::setColor(cr);
    cairo_set_line_width(cr, 2.5);
    cairo_stroke(cr);
  }
  constexpr double r = 12;
  for (size_t i = 0; i < marks.size(); ++i) {
    const tarvo::Rect& m = marks[i];
    const double x = std::clamp(m.minX() - 2, r + 1, pw - r - 1);
    const double y = std::clamp(m.minY() - 2, r + 1, ph - r - 1);
    markbadge::draw(cr, x, y, r, int(i) + 1);
  }
  cairo_destroy(cr);
  const std::string path = outdir_ + "/" + name + ".png";
  const cairo_status_t status = cairo_surface_write_to_png(out, path.c_str());
  cairo_surface_destroy(out);
  require(status == CAIRO_STATUS_SUCCESS, "could not write " + path);
  shots_.push_back(name);
}
