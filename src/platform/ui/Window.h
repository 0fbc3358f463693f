// The window: the root view over a logical space of points (1024 x 768 for the
// tablet layout), drawn with Cairo into one frame surface at the window's own
// device scale (starting from a copy of its unchanging underlay when there is
// one, see UnderlayCache) and shown 1:1 in an SDL2 window, letterboxed, only
// where it changed (SurfacePresenter, on whose surface the frame is drawn in
// place where the pixel layouts agree), or kept headless for tests. Routes touches (SDL fingers, the mouse as
// finger 0 with the extra fingers that DesktopFingers adds under Ctrl and Shift, or synthetic ones) to the
// view hit when each touch began and to the gesture recognizers of that view and its ancestors; the other
// buttons' drags, the wheel and a touchpad's pinch to the views under the pointer; text input to the focused
// text field.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/DamageTracker.h"
#include "platform/ui/DesktopFingers.h"
#include "platform/ui/DirtyMargins.h"
#include "platform/ui/GroupPixelCache.h"
#include "platform/ui/Image.h"
#include "platform/ui/UnderlayCache.h"
#include "platform/ui/View.h"

struct SDL_Window;
union SDL_Event;

namespace tarvo {

class GestureRecognizer;
class RunLoop;
class SurfacePresenter;

class Window {
 public:
  struct Options {
    Size size{1024, 768};
    // Device pixels per point, any factor. Headless: the frame's (0: 1).
    // With a screen the window's size decides it, the letterboxed frame
    // filling the window's pixels; this only sizes a window opened without
    // a windowSize.
    double scale = 0;
    bool headless = true;
    std::string title = "Tarvo";
    Size windowSize{};  // the SDL window's size; empty: the logical size times the scale
  };
  // What the last frame cost: the device rectangles drawn (nothing when
  // nothing changed), the pixels drawn and put on the screen, the pixels of
  // the offscreen surfaces its opacity groups took, whether it was shown, and
  // how many drawing steps described it.
  struct FrameStats {
    std::vector<DamageTracker::PixelRect> drawn;
    std::int64_t pixelsDrawn = 0;
    std::int64_t pixelsUploaded = 0;
    std::int64_t pixelsOffscreen = 0;
    bool presented = false;
    size_t steps = 0;
  };
  enum class Key { Backspace, Return, Escape };

  explicit Window(const Options& options);
  Window() : Window(Options{}) {}
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  // The most recently created window that is still open.
  static Window* main();

  View& rootView() const { return *root_; }
  const ViewRef& root() const { return root_; }
  Size size() const { return size_; }
  double scale() const { return scale_; }
  bool isHeadless() const { return !sdlWindow_; }

  // Touches in window points.
  void sendTouch(long id, TouchPhase phase, Point p);
  void touchBegan(long id, Point p) { sendTouch(id, TouchPhase::Began, p); }
  void touchMoved(long id, Point p) { sendTouch(id, TouchPhase::Moved, p); }
  void touchEnded(long id, Point p) { sendTouch(id, TouchPhase::Ended, p); }
  void touchCancelled(long id) { sendTouch(id, TouchPhase::Cancelled, {}); }
  // One tap at p: began then ended at the same place.
  void tap(Point p, long id = 100);
  size_t activeTouchCount() const { return touches_.size(); }
  // Cancels a touch's delivery to its view (a scroll view taking a drag).
  void cancelTouchInView(long id);

  // The desktop mouse, in window points, as the SDL events bring it. The left
  // button is finger 0, with the fingers DesktopFingers adds under Ctrl and
  // Shift (`modifiers` as DesktopFingers knows them). A drag with the middle
  // button, or with the right one unless it is the second finger of a held
  // left button, goes to the view under the pointer that takes it
  // (View::otherMouseDown), which then gets its moves and its end.
  void mouseDown(MouseButton button, Point p, unsigned modifiers = 0);
  void mouseMoved(Point p);
  void mouseUp(MouseButton button, Point p);
  void modifiersChanged(unsigned modifiers);
  // The mouse wheel over p, in notches (positive dy: turned away from the
  // user), offered to the views under the pointer (View::scrollWheel); a
  // scroll view moves kWheelStep points a notch.
  void sendWheel(Point p, double dx, double dy);
  static constexpr double kWheelStep = 40;
  // A touchpad's pinch over p: the fingers' distance grew by `factor`.
  void sendMagnify(Point p, double factor);

  // Text input goes to one handler at a time (the focused field).
  void setTextInputHandler(std::function<void(const std::string&)> text, std::function<void(Key)> key);
  void clearTextInputHandler();
  void sendText(const std::string& text);
  void sendKey(Key k);

  // Every key press and release, by SDL's key name ("Left", "Escape", "Z" ...)
  // with the modifier keys held (kCtrl, kShift), whoever has the text focus.
  // The observer answers true when it used a press: the focused field then
  // does not get it too.
  static constexpr unsigned kCtrl = DesktopFingers::kCtrl, kShift = DesktopFingers::kShift;
  using KeyObserver = std::function<bool(const std::string& name, bool down, unsigned modifiers)>;
  void setKeyObserver(KeyObserver fn) { keyObserver_ = std::move(fn); }
  // The observer's answer (false without one).
  bool sendKeyEvent(const std::string& name, bool down, unsigned modifiers = 0);
  // A key pressed and released as the keyboard sends it: the observer hears it
  // go down, the focused field then gets Backspace, Return or Escape unless
  // the observer used it, and the observer hears it come up.
  void pressKey(const std::string& name, unsigned modifiers = 0);
  // The window was minimised (true) or restored (false).
  using VisibilityObserver = std::function<void(bool minimized)>;
  void setVisibilityObserver(VisibilityObserver fn) { visibilityObserver_ = std::move(fn); }
  void sendVisibility(bool minimized);

  // One frame: clock, animations and tickers (through the Animator), then
  // layout. `render` draws the tree into the frame surface.
  void advance(double dt);
  // Draws the whole frame (snapshots, tests).
  ImageRef render();
  // Brings the frame up to date by drawing only what changed since the last
  // frame drawn (all of it the first time): the same pixels as render().
  ImageRef renderChanges();
  const FrameStats& lastFrameStats() const { return stats_; }
  // The loop has something for the next frame to do: animations, tickers,
  // touches, input, or layers changed since the last frame.
  bool wantsFrame() const;
  // The copy of the frame's unchanging underlay that render() starts from.
  const UnderlayCache& underlayCache() const { return *underlay_; }
  // The still opacity groups' pixels that partial frames paint from.
  const GroupPixelCache& groupPixelCache() const { return *groups_; }
  bool snapshotPNG(const std::string& path);

  // Drives the window from a run loop: each frame advances the UI clock and,
  // with a screen, draws and shows the frame; SDL events are pumped where the
  // loop would sleep, and closing the window stops the loop.
  void attachToRunLoop(RunLoop& loop);
  void detachFromRunLoop();

  // The user closes the window: the handler (when set) answers whether it
  // closes now; if so the loop driving the window stops. A handler that keeps
  // it open stops the loop itself later, when it is done.
  void setCloseRequestHandler(std::function<bool()> fn) { closeRequest_ = std::move(fn); }
  void requestClose();
  // A close request was let through.
  bool closing() const { return closed_; }

  // SDL only: pumps events (false after a quit request) and shows the frame.
  bool processEvents();
  // SDL only: asks for a window of this size (SDL window units, pixels on
  // X11); the frame follows on the next present.
  void resizeWindow(Size size);
  void present();
  // Frames shown on the screen so far.
  std::uint64_t presentedFrames() const { return presentedFrames_; }
  // Maps a point in SDL window coordinates to logical points (letterboxed).
  Point windowToLogical(Point p) const;
  static Rect letterbox(Size logical, Size target);

 private:
  struct TouchRecord {
    Touch touch;
    std::vector<std::shared_ptr<GestureRecognizer>> recognizers;
    bool toView = true;
    // Held back for a content-delaying ancestor (a scroll view).
    bool delayed = false;
    bool moved = false;
    double since = 0;
    std::weak_ptr<View> delayer;
  };
  // Ends a touch's delay: asks the delaying view, then delivers began.
  void releaseDelayed(TouchRecord& rec);
  void dispatch(TouchRecord& rec, TouchPhase phase);
  void arbitrate();
  void handleSdlEvent(const SDL_Event& e);
  // A key went down (repeat: held down, which the observer does not hear again).
  void keyDown(const std::string& name, unsigned modifiers, bool repeat);
  ImageRef renderFrame(bool whole);
  // Draws at the scale that fills the window's pixels, letterboxed.
  void updateScaleForWindow();

  Size size_;
  double scale_ = 1;
  ViewRef root_;
  std::map<long, TouchRecord> touches_;
  ImageRef frame_;
  bool frameInPlace_ = false;  // frame_ is on the window's surface (SurfacePresenter::frameInPlace)
  std::unique_ptr<UnderlayCache> underlay_;
  std::unique_ptr<GroupPixelCache> groups_;  // still groups' offscreen pixels
  DamageTracker damage_;
  DirtyMargins margins_;
  FrameStats stats_;
  std::uint64_t drawnChanges_ = 0;  // Layer::changeCount() at the last frame drawn
  std::function<bool()> closeRequest_;
  bool closed_ = false;
  bool inputSinceFrame_ = false;
  bool needsWholePresent_ = true;
  std::function<void(const std::string&)> textHandler_;
  std::function<void(Key)> keyHandler_;
  KeyObserver keyObserver_;
  VisibilityObserver visibilityObserver_;
  std::uint64_t presentedFrames_ = 0;
  int ticker_ = 0;
  RunLoop* loop_ = nullptr;
  std::uint64_t frameObserver_ = 0;
  SDL_Window* sdlWindow_ = nullptr;
  std::unique_ptr<SurfacePresenter> presenter_;
  Size outputSize_{};  // the window's pixels the scale was picked for
  bool mouseDown_ = false;
  DesktopFingers fingers_;
  // The view that took the drag of the middle or right button, and which button.
  std::weak_ptr<View> otherDragView_;
  MouseButton otherDragButton_ = MouseButton::Middle;
};

}  // namespace tarvo
