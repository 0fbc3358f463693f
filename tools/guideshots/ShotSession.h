// The whole app, built as main builds it but headless at screen scale 2 on the
// offline audio back end, with a hand-stepped clock: scenes press its
// controls, step its time and take pictures of its window, each with numbered
// marks drawn over the controls the guide's text points at.
#pragma once

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "assembly/AppAssembly.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/View.h"

class StageToolsView;

class ShotSession {
 public:
  // Pictures go to `outdir`; the app's files live under `home` for its run.
  ShotSession(const std::string& outdir, const std::string& home);
  ~ShotSession();

  AppAssembly& app() { return *app_; }
  ViewController& controller();
  StageToolsView& tools();
  tarvo::View& root();

  // Moves the app's clock on; between frames, its workers finish what they do.
  void advance(double seconds);
  // Waits for the app's workers and runs what they handed back, the clock still.
  void settle();
  // A tap at the middle of the view, as a click there.
  void press(const tarvo::View& view);
  void tap(tarvo::Point windowPoint);
  void post(const char* name, const tarvo::Value& object = {});
  // The view's frame in window points.
  tarvo::Rect rectOf(const tarvo::View& view) const;

  // Writes "<outdir>/<name>.png": the window as drawn, then mark n + 1 over
  // marks[n]; and "<name>.txt", the texts the picture shows, one a line.
  void shoot(const std::string& name, const std::vector<tarvo::Rect>& marks);
  // The same, cut to `area` and the marks with a margin: a close-up of one bar
  // or popup, which the guide can show larger than the whole window.
  void shootCloseUp(const std::string& name, const tarvo::Rect& area, const std::vector<tarvo::Rect>& marks);

  // The first view of that class under `from` (the root view when null), depth first.
  template <class T>
  T* find(tarvo::View* from = nullptr) {
    tarvo::View* start = from ? from : &root();
    if (auto* t = dynamic_cast<T*>(start)) return t;
    for (const auto& v : start->subviews())
      if (T* t = find<T>(v.get())) return t;
    return nullptr;
  }
  template <class T>
  T& need(tarvo::View* from = nullptr) {
    T* t = find<T>(from);
    if (!t) throw std::runtime_error(std::string("no view of class ") + typeid(T).name());
    return *t;
  }

  // The pictures taken so far, in order.
  const std::vector<std::string>& shots() const { return shots_; }

  static constexpr double kScale = 2;
  // A mark's badge, in window points.
  static constexpr double kBadgeRadius = 13;

 private:
  void write(const std::string& name, const std::vector<tarvo::Rect>& marks, const tarvo::Rect& crop);

  std::string outdir_;
  std::vector<std::string> shots_;
  std::unique_ptr<AppAssembly> app_;
};

// A scene that cannot be set up as its script expects.
inline void require(bool ok, const std::string& what) {
  if (!ok) throw std::runtime_error(what);
}
