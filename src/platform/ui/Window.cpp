// Window: touch routing with recognizer arbitration, Cairo frame rendering,
// PNG snapshots and the SDL2 front end (letterboxed, through SurfacePresenter).
#include "platform/ui/Window.h"

#include <SDL.h>
#include <cairo.h>

#include <algorithm>
#include <cmath>

#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Animator.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/GroupPixelCache.h"
#include "platform/ui/LayerRenderer.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/SurfacePresenter.h"

namespace tarvo {
namespace {
// Device pixels between a dirty rectangle and the clip it is drawn with.
constexpr int kClipMargin = LayerRenderer::kClipMargin;
// A touchpad's pinch: the growth of the fingers' distance, as a part of the
// pad, to the power of e: spreading over the whole pad zooms in about 7 times.
constexpr double kTouchpadPinch = 2;

std::vector<Window*>& openWindows() {
  static std::vector<Window*> w;
  return w;
}
// The held modifier keys, as DesktopFingers knows them.
unsigned sdlModifiers() {
  const SDL_Keymod m = SDL_GetModState();
  return ((m & KMOD_CTRL) ? DesktopFingers::kCtrl : 0u) | ((m & KMOD_SHIFT) ? DesktopFingers::kShift : 0u);
}

}  // namespace

Window::Window(const Options& options)
    : size_(options.size),
      underlay_(std::make_unique<UnderlayCache>()),
      groups_(std::make_unique<GroupPixelCache>()),
      fingers_({options.size.width / 2, options.size.height / 2},
               [this](long id, TouchPhase phase, Point p) { sendTouch(id, phase, p); }) {
  root_ = std::make_shared<View>(Rect{0, 0, size_.width, size_.height});
  root_->setRootWindow(this);
  scale_ = options.scale > 0 ? options.scale : 1;
  if (!options.headless) {
    // Closing the window asks first (requestClose); SDL's quit event then
    // comes only from a signal, which quits at once.
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0 && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
      TNOTICE("No window can be opened: %s", SDL_GetError());
    } else {
      const Size windowSize = options.windowSize.width > 0 && options.windowSize.height > 0
                                  ? options.windowSize
                                  : Size{std::round(size_.width * scale_), std::round(size_.height * scale_)};
      sdlWindow_ = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                    int(windowSize.width), int(windowSize.height),
                                    SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
      if (sdlWindow_) presenter_ = std::make_unique<SurfacePresenter>(sdlWindow_);
      if (!sdlWindow_ || presenter_->outputSize().width <= 0)
        TNOTICE("No window can be opened: %s", SDL_GetError());
      updateScaleForWindow();
    }
  }
  Screen::setScale(scale_);
  Screen::setBounds(size_);
  openWindows().push_back(this);
  // Long presses started from a ticker also need arbitration.
  ticker_ = Animator::shared().addTicker([this](double, double) { arbitrate(); }, false);
}

Window::~Window() {
  detachFromRunLoop();
  Animator::shared().removeTicker(ticker_);
  auto& w = openWindows();
  w.erase(std::remove(w.begin(), w.end(), this), w.end());
  root_->setRootWindow(nullptr);
  touches_.clear();
  frame_.reset();  // it may be drawn on the window's own pixels
  presenter_.reset();
  if (sdlWindow_) SDL_DestroyWindow(sdlWindow_);
}

Window* Window::main() {
  return openWindows().empty() ? nullptr : openWindows().back();
}

void Window::sendTouch(long id, TouchPhase phase, Point p) {
  double now = Animator::shared().now();
  if (phase == TouchPhase::Began) {
    if (touches_.count(id)) sendTouch(id, TouchPhase::Cancelled, p);
    auto hit = root_->hitTest(p);
    if (!hit) return;
    TouchRecord rec;
    rec.touch.id = id;
    rec.touch.phase = phase;
    rec.touch.windowLocation = rec.touch.previousWindowLocation = p;
    rec.touch.timestamp = now;
    rec.touch.window = this;
    rec.touch.view = hit;
    if (!hit->isMultipleTouchEnabled()) {
      for (auto& [oid, other] : touches_)
        if (other.touch.view == hit && other.toView) rec.toView = false;
    }
    for (View* v = hit.get(); v; v = v->superview())
      for (auto& g : v->gestureRecognizers())
        if (g->isEnabled()) rec.recognizers.push_back(g);
    for (View* v = hit->superview(); v; v = v->superview())
      if (v->delaysContentTouches()) {
        rec.delayed = true;
        rec.since = now;
        rec.delayer = v->weak_from_this();
        break;
      }
    auto& stored = touches_[id] = std::move(rec);
    dispatch(stored, phase);
    return;
  }
  auto it = touches_.find(id);
  if (it == touches_.end()) return;
  TouchRecord& rec = it->second;
  rec.touch.previousWindowLocation = rec.touch.windowLocation;
  if (phase != TouchPhase::Cancelled) rec.touch.windowLocation = p;
  rec.touch.phase = phase;
  rec.touch.timestamp = now;
  if (phase == TouchPhase::Moved) rec.moved = true;
  dispatch(rec, phase);
  if (phase == TouchPhase::Ended || phase == TouchPhase::Cancelled) touches_.erase(id);
}

void Window::dispatch(TouchRecord& rec, TouchPhase phase) {
  auto recognizers = rec.recognizers;  // keep them and the view alive through the handlers
  auto view = rec.touch.view;
  const Touch& t = rec.touch;
  for (auto& g : recognizers) {
    switch (phase) {
      case TouchPhase::Began: g->touchBegan(t); break;
      case TouchPhase::Moved:
      case TouchPhase::Stationary: g->touchMoved(t); break;
      case TouchPhase::Ended: g->touchEnded(t); break;
      case TouchPhase::Cancelled: g->touchCancelled(t); break;
    }
  }
  arbitrate();
  if (!rec.toView || !view) return;
  if (rec.delayed) {
    if (phase == TouchPhase::Cancelled) {
      rec.delayed = false;  // the content never saw it
      return;
    }
    if (phase != TouchPhase::Ended) return;
    releaseDelayed(rec);  // a quick tap: began, then the end below
    if (!rec.toView) return;
  }
  Event ev{t.timestamp, {&t}};
  TouchSet set{&t};
  switch (phase) {
    case TouchPhase::Began: view->touchesBegan(set, ev); break;
    case TouchPhase::Moved:
    case TouchPhase::Stationary: view->touchesMoved(set, ev); break;
    case TouchPhase::Ended: view->touchesEnded(set, ev); break;
    case TouchPhase::Cancelled: view->touchesCancelled(set, ev); break;
  }
}

void Window::releaseDelayed(TouchRecord& rec) {
  rec.delayed = false;
  auto view = rec.touch.view;
  Touch asked = rec.touch;
  asked.phase = rec.moved ? TouchPhase::Moved : TouchPhase::Began;
  Event askEv{asked.timestamp, {&asked}};
  if (auto d = rec.delayer.lock())
    if (!d->touchesShouldBegin({&asked}, askEv, view.get())) {
      rec.toView = false;
      return;
    }
  Touch began = rec.touch;
  began.phase = TouchPhase::Began;
  Event ev{began.timestamp, {&began}};
  view->touchesBegan({&began}, ev);
}

void Window::arbitrate() {
  double now = Animator::shared().now();
  std::vector<long> due;
  for (auto& [id, rec] : touches_)
    if (rec.delayed && rec.toView && now - rec.since >= ScrollView::kContentTouchDelay - 1e-9)
      due.push_back(id);
  for (long id : due) {
    auto it = touches_.find(id);
    if (it != touches_.end() && it->second.delayed) releaseDelayed(it->second);
  }
  for (auto& [id, rec] : touches_) {
    for (auto& g : rec.recognizers) {
      auto st = g->state();
      bool took = st == GestureRecognizer::State::Began || st == GestureRecognizer::State::Changed ||
                  st == GestureRecognizer::State::Ended;
      if (!took || !g->tracks(id)) continue;
      for (auto& other : rec.recognizers)
        if (other != g) other->fail();
      if (rec.toView && g->cancelsTouchesInView()) cancelTouchInView(id);
    }
  }
}

void Window::cancelTouchInView(long id) {
  auto it = touches_.find(id);
  if (it == touches_.end() || !it->second.toView) return;
  it->second.toView = false;
  if (it->second.delayed) {  // never delivered: nothing to cancel
    it->second.delayed = false;
    return;
  }
  auto view = it->second.touch.view;
  if (!view) return;
  Touch copy = it->second.touch;
  copy.phase = TouchPhase::Cancelled;
  Event ev{copy.timestamp, {&copy}};
  view->touchesCancelled({&copy}, ev);
}

void Window::sendWheel(Point p, double dx, double dy) {
  inputSinceFrame_ = true;
  if (ViewRef v = root_->hitTest(p)) v->scrollWheel(p, dx, dy);
}

void Window::sendMagnify(Point p, double factor) {
  inputSinceFrame_ = true;
  if (ViewRef v = root_->hitTest(p)) v->magnify(p, factor);
}

void Window::mouseDown(MouseButton button, Point p, unsigned modifiers) {
  inputSinceFrame_ = true;
  if (button == MouseButton::Left) {
    mouseDown_ = true;
    fingers_.leftDown(p, modifiers);
    return;
  }
  // The right button is the second finger while Ctrl holds the first one.
  if (button == MouseButton::Right && fingers_.pinned()) {
    fingers_.rightDown(p);
    return;
  }
  if (!otherDragView_.expired()) return;  // one drag at a time
  ViewRef hit = root_->hitTest(p);
  View* taker = hit ? hit->otherMouseDown(button, p) : nullptr;
  if (!taker) return;
  otherDragView_ = taker->weak_from_this();
  otherDragButton_ = button;
}

void Window::mouseMoved(Point p) {
  inputSinceFrame_ = true;
  if (mouseDown_) fingers_.motion(p);
  if (ViewRef v = otherDragView_.lock()) v->otherMouseDragged(p);
}

void Window::mouseUp(MouseButton button, Point p) {
  inputSinceFrame_ = true;
  if (button == MouseButton::Left) {
    mouseDown_ = false;
    fingers_.leftUp(p);
    return;
  }
  ViewRef v = otherDragView_.lock();
  if (v && button == otherDragButton_) {
    otherDragView_.reset();
    v->otherMouseUp(p);
    return;
  }
  if (button == MouseButton::Right) fingers_.rightUp(p);
}

void Window::modifiersChanged(unsigned modifiers) {
  fingers_.modifiers(modifiers);
}

void Window::tap(Point p, long id) {
  touchBegan(id, p);
  touchEnded(id, p);
}

void Window::setTextInputHandler(std::function<void(const std::string&)> text, std::function<void(Key)> key) {
  textHandler_ = std::move(text);
  keyHandler_ = std::move(key);
  if (sdlWindow_) SDL_StartTextInput();
}

void Window::clearTextInputHandler() {
  textHandler_ = {};
  keyHandler_ = {};
  if (sdlWindow_) SDL_StopTextInput();
}

void Window::sendText(const std::string& text) {
  if (auto h = textHandler_) h(text);
}

void Window::sendKey(Key k) {
  if (auto h = keyHandler_) h(k);
}

bool Window::sendKeyEvent(const std::string& name, bool down, unsigned modifiers) {
  auto h = keyObserver_;
  return h && h(name, down, modifiers);
}

void Window::keyDown(const std::string& name, unsigned modifiers, bool repeat) {
  // A press the observer used (an alert closed by Return) must not reach the
  // field that has the focus afterwards.
  if (!repeat && sendKeyEvent(name, true, modifiers)) return;
  if (name == "Backspace")
    sendKey(Key::Backspace);
  else if (name == "Return" || name == "Keypad Enter")
    sendKey(Key::Return);
  else if (name == "Escape")
    sendKey(Key::Escape);
}

void Window::pressKey(const std::string& name, unsigned modifiers) {
  keyDown(name, modifiers, false);
  sendKeyEvent(name, false, modifiers);
}

void Window::sendVisibility(bool minimized) {
  if (auto h = visibilityObserver_) h(minimized);
}

void Window::advance(double dt) {
  Animator::shared().advance(dt);
  arbitrate();  // also when the Animator's tickers were reset under us
  root_->layoutIfNeeded();
}

ImageRef Window::render() {
  return renderFrame(true);
}

ImageRef Window::renderChanges() {
  return renderFrame(false);
}

ImageRef Window::renderFrame(bool whole) {
  const int pw = int(std::lround(size_.width * scale_)), ph = int(std::lround(size_.height * scale_));
  // On a window, drawn where it is shown when the window's surface allows:
  // no frame of its own to copy there.
  ImageRef inPlace = presenter_ ? presenter_->frameInPlace(pw, ph, scale_) : nullptr;
  if (inPlace && inPlace != frame_) {
    // A surface made anew (the window resized, even back to its size) holds
    // nothing yet, bars included.
    frame_ = std::move(inPlace);
    frameInPlace_ = true;
    whole = true;
    needsWholePresent_ = true;
  } else if (!inPlace &&
             (!frame_ || frameInPlace_ || frame_->pixelWidth() != pw || frame_->pixelHeight() != ph)) {
    frame_ = Image::blank(pw, ph, scale_);
    frameInPlace_ = false;
    whole = true;
  }
  if (!frame_) return nullptr;
  root_->layoutIfNeeded();
  cairo_t* cr = cairo_create(frame_->surface());
  cairo_scale(cr, scale_, scale_);
  LayerRenderer::describe(cr, root_->layer(), *underlay_);
  const auto& region = damage_.update(*underlay_, pw, ph, whole);
  stats_ = FrameStats{region, damage_.regionArea(), 0, 0, false, underlay_->steps().size()};
  drawnChanges_ = Layer::changeCount();
  if (region.empty()) {
    underlay_->finishFrame();
    cairo_destroy(cr);
    return frame_;
  }
  // A mostly changed frame is drawn whole, where the underlay copy serves
  // best, and so is one whose still lower layers are worth a copy.
  const bool all =
      stats_.pixelsDrawn * 10 >= std::int64_t(pw) * ph * 6 || underlay_->wantsSnap(frame_->surface());
  std::vector<Rect> dirty;
  if (all) {
    stats_.drawn.assign(1, {0, 0, pw, ph});
    stats_.pixelsDrawn = std::int64_t(pw) * ph;
  } else {
    // Cairo cuts shapes at the clip's edges, which can move a shape's
    // antialiased pixels next to the cut by a level; the clip lies a margin
    // outside the dirty rectangles, and the margins are kept before the first
    // drawing that may reach them and put back afterwards.
    // Only the dirty rectangles need the underlay and the layers that touch
    // them: whatever lands in the margins is put back.
    cairo_save(cr);
    cairo_identity_matrix(cr);
    for (const auto& r : region) {
      const DamageTracker::PixelRect e = DamageTracker::grow(r, kClipMargin, pw, ph);
      dirty.push_back({double(r.x), double(r.y), double(r.w), double(r.h)});
      cairo_rectangle(cr, e.x, e.y, e.w, e.h);
    }
    cairo_restore(cr);
    cairo_clip(cr);
    margins_.prepare(region, kClipMargin);
  }
  // The letterbox black is only needed where an opaque root does not cover.
  const Layer& rootLayer = root_->layer();
  Layer::State rs = rootLayer.presentation();
  AffineTransform toFrame = rootLayer.toSuperlayer(true);
  Rect covered{toFrame.tx + rs.bounds.origin.x, toFrame.ty + rs.bounds.origin.y, rs.bounds.size.width,
               rs.bounds.size.height};
  bool rootCovers = !rootLayer.isHidden() && rs.opacity >= 1 && rs.background.a >= 1 &&
                    rootLayer.cornerRadius() <= 0 && toFrame.a == 1 && toFrame.b == 0 && toFrame.c == 0 &&
                    toFrame.d == 1 && covered.minX() <= 0 && covered.minY() <= 0 &&
                    covered.maxX() >= size_.width && covered.maxY() >= size_.height &&
                    toFrame.tx == std::floor(toFrame.tx) && toFrame.ty == std::floor(toFrame.ty);
  stats_.pixelsOffscreen = LayerRenderer::draw(cr, root_->layer(), *underlay_, all ? nullptr : &dirty,
                                               groups_.get(), !rootCovers, all ? nullptr : &margins_);
  cairo_destroy(cr);
  cairo_surface_flush(frame_->surface());
  if (!all) margins_.restore(frame_->surface());
  return frame_;
}

bool Window::wantsFrame() const {
  return inputSinceFrame_ || !touches_.empty() || Layer::changeCount() != drawnChanges_ ||
         Animator::shared().wantsFrames();
}

bool Window::snapshotPNG(const std::string& path) {
  auto img = render();
  return img && img->writePNG(path);
}

Rect Window::letterbox(Size logical, Size target) {
  if (logical.width <= 0 || logical.height <= 0) return {};
  double k = std::min(target.width / logical.width, target.height / logical.height);
  double w = logical.width * k, h = logical.height * k;
  return {(target.width - w) / 2, (target.height - h) / 2, w, h};
}

Point Window::windowToLogical(Point p) const {
  if (!sdlWindow_) return p;
  int ww = 0, wh = 0;
  SDL_GetWindowSize(sdlWindow_, &ww, &wh);
  Rect r = letterbox(size_, {double(ww), double(wh)});
  if (r.isEmpty()) return p;
  return {(p.x - r.origin.x) * size_.width / r.size.width, (p.y - r.origin.y) * size_.height / r.size.height};
}

void Window::handleSdlEvent(const SDL_Event& e) {
  inputSinceFrame_ = true;
  switch (e.type) {
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      if (e.button.which == SDL_TOUCH_MOUSEID) break;
      const Point p = windowToLogical({double(e.button.x), double(e.button.y)});
      const MouseButton b = e.button.button == SDL_BUTTON_LEFT     ? MouseButton::Left
                            : e.button.button == SDL_BUTTON_MIDDLE ? MouseButton::Middle
                                                                   : MouseButton::Right;
      if (e.button.button != SDL_BUTTON_LEFT && e.button.button != SDL_BUTTON_MIDDLE &&
          e.button.button != SDL_BUTTON_RIGHT)
        break;
      if (e.type == SDL_MOUSEBUTTONDOWN)
        mouseDown(b, p, sdlModifiers());
      else
        mouseUp(b, p);
      break;
    }
    case SDL_MOUSEMOTION:
      if (e.motion.which == SDL_TOUCH_MOUSEID) break;
      mouseMoved(windowToLogical({double(e.motion.x), double(e.motion.y)}));
      break;
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
      // A touchpad's fingers lie on the pad, not on the window: its pinch comes below.
      if (SDL_GetTouchDeviceType(e.tfinger.touchId) != SDL_TOUCH_DEVICE_DIRECT) break;
      int ww = 0, wh = 0;
      SDL_GetWindowSize(sdlWindow_, &ww, &wh);
      Point p = windowToLogical({e.tfinger.x * ww, e.tfinger.y * wh});
      long id = long(e.tfinger.fingerId) + 1;  // 0 is the mouse
      TouchPhase ph = e.type == SDL_FINGERDOWN ? TouchPhase::Began
                      : e.type == SDL_FINGERUP ? TouchPhase::Ended
                                               : TouchPhase::Moved;
      sendTouch(id, ph, p);
      break;
    }
    case SDL_MOUSEWHEEL: {
      if (e.wheel.which == SDL_TOUCH_MOUSEID) break;
      const double flip = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1 : 1;
      // A touchpad scrolls by parts of a notch.
      sendWheel(windowToLogical({double(e.wheel.mouseX), double(e.wheel.mouseY)}), flip * e.wheel.preciseX,
                flip * e.wheel.preciseY);
      break;
    }
    case SDL_MULTIGESTURE: {
      // A touchscreen's fingers pinch as touches; a touchpad's pinch zooms about the pointer.
      if (SDL_GetTouchDeviceType(e.mgesture.touchId) == SDL_TOUCH_DEVICE_DIRECT || e.mgesture.numFingers != 2)
        break;
      int mx = 0, my = 0;
      SDL_GetMouseState(&mx, &my);
      sendMagnify(windowToLogical({double(mx), double(my)}), std::exp(kTouchpadPinch * e.mgesture.dDist));
      break;
    }
    case SDL_TEXTINPUT: sendText(e.text.text); break;
    case SDL_KEYUP:
      modifiersChanged(sdlModifiers());
      if (!e.key.repeat) sendKeyEvent(SDL_GetKeyName(e.key.keysym.sym), false, sdlModifiers());
      break;
    case SDL_WINDOWEVENT:
      if (e.window.event == SDL_WINDOWEVENT_MINIMIZED)
        sendVisibility(true);
      else if (e.window.event == SDL_WINDOWEVENT_RESTORED)
        sendVisibility(false);
      if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) updateScaleForWindow();
      if (e.window.event == SDL_WINDOWEVENT_CLOSE) requestClose();
      // The window's pixels may be gone: show the whole frame again.
      needsWholePresent_ = true;
      break;
    case SDL_KEYDOWN:
      modifiersChanged(sdlModifiers());
      keyDown(SDL_GetKeyName(e.key.keysym.sym), sdlModifiers(), e.key.repeat != 0);
      break;
    default: break;
  }
}

void Window::attachToRunLoop(RunLoop& loop) {
  detachFromRunLoop();
  loop_ = &loop;
  frameObserver_ = loop.addFrameObserver(
      [this](double dt) {
        inputSinceFrame_ = false;
        advance(dt);
        if (!isHeadless())
          present();
        else
          drawnChanges_ = Layer::changeCount();  // nothing is drawn without a screen
      },
      [this] { return wantsFrame(); });
  if (!sdlWindow_) return;
  static Uint32 wakeEvent = SDL_RegisterEvents(1);
  loop.setEventPump(
      [this, &loop](double maxWait) {
        SDL_Event e;
        // Rounded up: waking before the work is due would spin until it is.
        int ms = maxWait <= 0 ? 0 : int(std::ceil(maxWait * 1000));
        if (SDL_WaitEventTimeout(&e, ms)) {
          // Frames paused while nothing moved catch up before the input is handled.
          loop.resumeFrames();
          do {
            if (e.type == SDL_QUIT)
              loop.stop();
            else if (e.type != wakeEvent)
              handleSdlEvent(e);
          } while (SDL_PollEvent(&e));
        }
      },
      [] {
        SDL_Event e{};
        e.type = wakeEvent;
        SDL_PushEvent(&e);
      });
}

void Window::detachFromRunLoop() {
  if (!loop_) return;
  loop_->removeFrameObserver(frameObserver_);
  if (sdlWindow_) loop_->setEventPump({});
  loop_ = nullptr;
  frameObserver_ = 0;
}

bool Window::processEvents() {
  if (!sdlWindow_) return true;
  SDL_Event e;
  bool running = true;
  while (SDL_PollEvent(&e)) {
    if (e.type == SDL_QUIT)
      running = false;
    else
      handleSdlEvent(e);
  }
  return running && !closed_;
}

void Window::requestClose() {
  if (closeRequest_ && !closeRequest_()) return;
  closed_ = true;
  if (loop_) loop_->stop();
}

void Window::resizeWindow(Size size) {
  if (sdlWindow_) SDL_SetWindowSize(sdlWindow_, int(size.width), int(size.height));
}

void Window::updateScaleForWindow() {
  if (!presenter_) return;
  const Size output = presenter_->outputSize();
  if (output.width <= 0 || output.height <= 0 || output == outputSize_) return;
  outputSize_ = output;
  // The frame fills the window's pixels between the bars, so it is shown
  // 1:1, with no scaling pass, and text stays sharp at every size.
  scale_ = letterbox(size_, output).size.width / size_.width;
  Screen::setScale(scale_);
  damage_.invalidate();
  needsWholePresent_ = true;
}

void Window::present() {
  if (!presenter_) return;
  updateScaleForWindow();  // also when the window was resized without telling us yet
  auto img = renderChanges();
  if (!img) return;
  const bool whole = needsWholePresent_;
  if (stats_.drawn.empty() && !whole) return;  // nothing changed: nothing to show
  stats_.pixelsUploaded = presenter_->show(*img, stats_.drawn, whole);
  needsWholePresent_ = false;
  stats_.presented = true;
  ++presentedFrames_;
}

}  // namespace tarvo
