// A push button drawn from named pictures, with optional titles in three looks
// (off, on, muted), that tells its parent of single taps, double taps and long
// presses with its tag. A release within 0.3 s of the last single tap is a
// double tap (and does not renew that time); a hold of 0.5 s, polled every
// 0.01 s, is a long press and is not also a tap. The poll stops at any end of
// the touch, inside the button or not. Main thread; time is the main run loop's.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/RunLoop.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"

class Button : public tarvo::Button {
 public:
  using Message = std::function<void(int64_t tag)>;
  static constexpr double kDoubleTapInterval = 0.3;
  static constexpr double kLongPressPoll = 0.01;
  static constexpr double kLongPressTime = 0.5;
  static constexpr int64_t kDefaultFontSize = 11;
  static constexpr size_t kLongTitle = 14;  // titles this long are set one point smaller

  explicit Button(const tarvo::Rect& frame);
  // Picture 0 normal, 1 pressed and selected, 2 and 3 the same when muted;
  // a list of 6 allows the disabled flag.
  Button(const tarvo::Rect& frame, std::vector<std::string> images);
  // At a point, the size of picture 1 cut to whole points.
  static std::shared_ptr<Button> withPoint(tarvo::Point p, std::vector<std::string> images);
  ~Button() override;

  // The message goes to the parent only while the parent lives.
  void setSelectorSimpleTap(Message m, std::weak_ptr<const void> parent);
  void setSelectorDoubleTap(Message m, std::weak_ptr<const void> parent);
  void setSelectorLongTap(Message m, std::weak_ptr<const void> parent);
  void setSelectorSimpleTap(Message m, std::weak_ptr<const void> parent, int64_t tag);
  void setSelectorDoubleTap(Message m, std::weak_ptr<const void> parent, int64_t tag);
  void setSelectorLongTap(Message m, std::weak_ptr<const void> parent, int64_t tag);

  // Titles.
  void addTitle(const std::string& text) { addTitle(text, kDefaultFontSize); }
  void addTitle(const std::string& text, int64_t size);
  void adjustTitle(const std::string& text);
  void adjustTitleColors(const tarvo::Color& c);
  void adjustTitleColorOff(const tarvo::Color& c);
  void adjustTitleColorOn(const tarvo::Color& c);
  void adjustTitleLocation(tarvo::Point p);
  void alignTitleToLeft() { alignTitles(tarvo::TextAlignment::Left); }
  void alignTitleToCenter() { alignTitles(tarvo::TextAlignment::Center); }
  void alignTitleToRight() { alignTitles(tarvo::TextAlignment::Right); }
  void setTitleRegular() { setTitleFontType("DINNextLTPro-Regular"); }
  void setTitleMedium() { setTitleFontType("DINNextLTPro-Medium"); }
  void setTitleLight() { setTitleFontType("DINNextLTPro-Light"); }
  void setTitleFontType(const std::string& font);
  void addTitleDropShadow();
  void updateTitles();

  // States.
  void setSelected(bool s) override;
  void reset() { setSelected(false); }
  void setMute(bool m);
  void mute() { setMute(true); }
  void unmute() { setMute(false); }
  void setDisabled(bool d) { isDisabled_ = d && imageRefs_.size() >= 6; }

  // Touches.
  void onTapDown();
  void onTapUp();
  void checkLongTapTimer();

  bool isUp() const { return isUp_; }
  bool isDown() const { return isDown_; }
  bool isMute() const { return isMute_; }
  bool isDisabled() const { return isDisabled_; }
  int64_t fontSize() const { return fontSize_; }
  double doubleTapTime() const { return doubleTapTime_; }
  bool longTapPolling() const { return longTapTimer_ != 0; }
  const std::string& titleText() const { return titleText_; }
  tarvo::Label* titleMute() const { return titleMute_.get(); }
  tarvo::Label* titleOff() const { return titleOff_.get(); }
  tarvo::Label* titleOn() const { return titleOn_.get(); }

 private:
  struct Target {
    Message message;
    std::weak_ptr<const void> parent;
    bool set = false;
  };
  void send(const Target& t);
  void setImages(size_t normal, size_t pressed);
  void stopLongTapPoll();
  void alignTitles(tarvo::TextAlignment a);
  std::shared_ptr<tarvo::Label> makeTitle(const tarvo::Color& c);

  double doubleTapTime_;
  int64_t fontSize_ = kDefaultFontSize;
  bool isUp_ = true, isDown_ = false, isMute_ = false, isDisabled_ = false;
  std::string titleText_;
  Target simpleTap_, doubleTap_, longTap_;
  std::vector<std::string> imageRefs_;
  std::shared_ptr<tarvo::Label> titleMute_, titleOff_, titleOn_;
  tarvo::RunLoop::TimerId longTapTimer_ = 0;
  bool longTapJustDone_ = false;
  double longTapTime_ = 0;
};
