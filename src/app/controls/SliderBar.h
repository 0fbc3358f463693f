// The horizontal value bar of the tool panels: a dark strip filled from the
// left in the light colour as a finger drags along it, with its title at the
// left end and its value at the right end. Copies of both texts over the fill
// are drawn whole, dark once the fill reaches a text's middle and light before,
// rimmed in the other colour, so each reads over any fill.
// An integer role, given once with updateWithRole, chooses the title, the
// model value, how a position maps to it, where it is written and how it is
// printed (see SliderBar.cpp). The model is the only store of the value.
#pragma once

#include <memory>
#include <string>

#include "app/services/AudioPlayer.h"
#include "platform/ui/Label.h"
#include "platform/ui/LongPressRecognizer.h"

class SliderBar : public tarvo::View {
 public:
  enum Role {
    Size = 0,
    Lifetime = 1,
    Impulse = 2,
    Speed = 3,
    Gravity = 4,
    Tempo = 5,
    Velocity = 6,
    ScaleTime = 7,
    LfoRate = 8,
    DryWet = 9,
    Threshold = 10,
    Range = 11,
    Playback = 12,
    Progress = 13,
  };

  explicit SliderBar(const tarvo::Rect& frame);
  ~SliderBar() override;

  // Builds the labels, fill and touch handling for the role (again on a
  // second call, replacing the first set).
  void updateWithRole(int role);
  int role() const { return role_; }
  // Brings the fill and texts in line with the model.
  void update();
  // Moves the fill to position p (points from the left edge) and prints the value.
  void updaterender(double p);
  void updatefont(const tarvo::Font& font);
  void updatetitle(const std::string& title);
  void setaudioplayer(std::shared_ptr<AudioPlayer> player) { audioplayer_ = std::move(player); }
  bool animate() const { return animate_; }
  void setAnimate(bool a) { animate_ = a; }
  float customfontsize() const { return customfontsize_; }
  void setCustomfontsize(float s) { customfontsize_ = s; }

  tarvo::Label* titleofflabel() const { return titleofflabel_.get(); }
  tarvo::Label* valueofflabel() const { return valueofflabel_.get(); }
  tarvo::Label* titleonlabel() const { return titleonlabel_.get(); }
  tarvo::Label* valueonlabel() const { return valueonlabel_.get(); }
  tarvo::View* valueview() const { return valueview_.get(); }
  tarvo::View* titleonview() const { return titleonview_.get(); }
  tarvo::View* valueonview() const { return valueonview_.get(); }

  // "mm:ss" (minutes within the hour).
  static std::string timetext(double seconds);

 private:
  void tap(tarvo::GestureRecognizer& g);
  void write(double u);
  void settexts(const std::string& value);
  void settitles(const std::string& title);
  void colourtexts();
  void clear();

  static constexpr double kHalo = 1.5;  // the texts' rim, in points × uiratio
  int role_ = -1;
  double fill_ = 0;  // where the fill ends, in points from the left edge
  float customfontsize_ = 0;
  bool animate_ = false;
  std::shared_ptr<AudioPlayer> audioplayer_;
  std::shared_ptr<tarvo::Label> titleofflabel_, valueofflabel_, titleonlabel_, valueonlabel_;
  std::shared_ptr<tarvo::View> valueview_, titleonview_, valueonview_;
  std::shared_ptr<tarvo::LongPressRecognizer> recognizer_;
};
