// Value bar roles. With W the bar's width, p a position and u = p / W,
// [x] = x rounded half away from zero:
//   0 size      t = 1.5 + 8.5u, object rebuilt at that size   "[100u]%"
//   1 lifetime  n = [29u]                                     [30u], "INF" at 30
//   2 impulse   v = u                                         "[100u]%"
//   3 speed     s = 0.01 + 0.99u                              "[(s - 0.01) 100 / 0.99]%"
//   4 gravity   g = 2u, then applied                          "[50g]%"
//   5 tempo     sequencer unit value u                        "[bpm] BPM"
//   6 velocity  a = 7.5 pi u                                  "[100u]%"
//   7 timescale s = 0.01 + 0.99u (truncated text)             "(s - 0.01) 100 / 0.99 %"
//   8 LFO rate  f = u                                         "[100u]%"
//   9 dry/wet   effect slot = tag (0 or 1)                    "[100 dry/wet]%"
//  10 threshold h = [64u]                                     "[64u]"
//  11 range     nothing (the range bar's role)
//  12 playback  starts the player and seeks                   "mm:ss"
//  13 progress  set by its owner                              "[100 fill / W]%"
// A drag takes one undo snapshot at its start and marks the song for saving
// at every event (not for playback). Roles that need a selected object leave
// the model alone while none is selected; the fill still follows the finger.
#include "app/controls/SliderBar.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

#include "app/controls/BarLabel.h"
#include "app/controls/ControlsLook.h"
#include "app/services/EngineServices.h"
#include "app/services/StageServices.h"
#include "app/shell/AppServices.h"
#include "app/shell/UIController.h"
#include "platform/ui/Animator.h"
#include "platform/ui/Strings.h"

using namespace tarvo;

namespace {
// Shows one model value as a fill and a text, and changes that value while a finger drags.
// updateWithRole builds the parts and must run first, since update and updaterender return while
// there is no fill view. update goes from model to bar: it turns the value into a fill width for
// updaterender. tap goes the other way: write changes the model from the finger's position, then
// updaterender draws, reading some texts back from the model. Each change of text or font ends in
// colourtexts, which compares the text positions with fill_.
int rnd(double x) {
  return int(std::lround(x));
}
std::string percent(int v) {
  char b[32];
  std::snprintf(b, sizeof b, "%i%%", v);
  return b;
}
// Gives nullptr for a role without a localized title, and updateWithRole then sets none. Threshold
// gets its fixed title there before this is asked.
const char* titleKey(int role) {
  switch (role) {
    case 0: return "Object - Size";
    case 1: return "Object - Lifetime";
    case 2: return "Object - Impulse";
    case 3: return "Settings - Speed";
    case 4: return "Settings - Gravity";
    case 5: return "Settings - Tempo";
    case 6: return "Object - Velocity";
    case 7: return "Settings - Speed";
    case 8: return "Object - Rate";
    case 9: return "Mixer - Volume";
    case 12: return "Export - Playing";
    case 13: return "Export - Processing";
    default: return nullptr;
  }
}
}  // namespace

SliderBar::SliderBar(const Rect& frame) : View(frame) {}

SliderBar::~SliderBar() {
  // There is no recognizer until updateWithRole has run. Its action captures this, so it is
  // emptied before the bar goes.
  if (recognizer_) recognizer_->setAction({});
}

std::string SliderBar::timetext(double seconds) {
  // Fractions of a second are cut, not rounded: 125.9 becomes 125 and reads "02:05".
  int t = int(seconds);
  char b[16];
  std::snprintf(b, sizeof b, "%02d:%02d", (t / 60) % 60, t % 60);
  return b;
}

// Lets updateWithRole run again on the same bar. On the first run the parts are still null, hence
// the checks; the two labels over the fill leave with their parent views.
void SliderBar::clear() {
  for (View* v : std::initializer_list<View*>{titleofflabel_.get(), valueofflabel_.get(), valueview_.get(),
                                              titleonview_.get(), valueonview_.get()})
    if (v) v->removeFromSuperview();
  if (recognizer_) {
    recognizer_->setAction({});
    removeGestureRecognizer(recognizer_.get());
  }
}

void SliderBar::updateWithRole(int role) {
  clear();
  role_ = role;
  const double r = UIController::instance().uiratio;
  const double W = bounds().size.width, H = bounds().size.height;
  // A custom size of zero or less means the standard 30, scaled like the rest.
  const double f = r * (customfontsize_ > 0 ? customfontsize_ : 30);
  const double T = role == 13 ? 300 : role == 12 ? 250 : 200;
  const Font font(ControlsLook::fontMedium, f);
  auto makeLabel = [&](const Rect& frame, const Color& color, TextAlignment align) {
    return BarLabel::make(frame, color, align, font);
  };
  setBackgroundColor(ControlsLook::nearblack);
  // Subviews stack in the order they are added: these two base texts lie under the fill, the
  // copies added after it lie on top.
  titleofflabel_ = makeLabel({15 * r, -r, T * r, H}, ControlsLook::cream, TextAlignment::Left);
  addSubview(titleofflabel_);
  valueofflabel_ = makeLabel({W - 115 * r, -r, 100 * r, H}, ControlsLook::cream, TextAlignment::Right);
  addSubview(valueofflabel_);
  valueview_ = std::make_shared<View>(Rect{0, 0, W, H});
  valueview_->setBackgroundColor(ControlsLook::cream);
  valueview_->setUserInteractionEnabled(false);
  addSubview(valueview_);
  // The texts' copies over the fill, each shown whole (see colourtexts).
  titleonview_ = std::make_shared<View>(Rect{5 * r, 0, (T + 10) * r, H});
  titleonview_->setClipsToBounds(true);
  titleonview_->setUserInteractionEnabled(false);
  // The holder's 5r plus this 10r puts the copy at 15r, exactly over titleofflabel_. Moving one
  // means moving the other.
  titleonlabel_ = makeLabel({10 * r, -r, T * r, H}, ControlsLook::nearblack, TextAlignment::Left);
  titleonview_->addSubview(titleonlabel_);
  addSubview(titleonview_);
  valueonview_ = std::make_shared<View>(Rect{W - 105 * r, 0, 100 * r, H});
  valueonview_->setClipsToBounds(true);
  valueonview_->setUserInteractionEnabled(false);
  // W - 105r - 10r = W - 115r, the same place as valueofflabel_, so both right edges fall at W -
  // 15r.
  valueonlabel_ = makeLabel({-10 * r, -r, 100 * r, H}, ControlsLook::nearblack, TextAlignment::Right);
  valueonview_->addSubview(valueonlabel_);
  addSubview(valueonview_);

  recognizer_ = std::make_shared<LongPressRecognizer>([this](GestureRecognizer& g) { tap(g); });
  // With no waiting time the touch itself is the start, so a tap without any movement already sets
  // the value.
  recognizer_->minimumPressDuration = 0;
  addGestureRecognizer(recognizer_);

  if (role == 10)
    settitles("THRESHOLD");
  else if (const char* key = titleKey(role))
    settitles(Strings::localized(key));
  // The first fill after a rebuild jumps into place instead of easing.
  animate_ = false;
}

void SliderBar::settitles(const std::string& title) {
  titleofflabel_->setText(title);
  titleonlabel_->setText(title);
  colourtexts();
}

void SliderBar::settexts(const std::string& value) {
  valueofflabel_->setText(value);
  valueonlabel_->setText(value);
  colourtexts();
}

void SliderBar::updatefont(const Font& font) {
  for (auto* l : {titleofflabel_.get(), valueofflabel_.get(), titleonlabel_.get(), valueonlabel_.get()})
    if (l) l->setFont(font);
  // A new font changes the text widths, and with them the middles at which the colours switch.
  colourtexts();
}

// A text the fill edge ran through read wrong when each side took its own
// colour ("80%" as "30%"): each text is drawn whole, over the fill, dark once
// the fill reaches its middle and light before, with a rim of the other
// colour where it crosses the edge.
void SliderBar::colourtexts() {
  // The fonts can be updated before the first updateWithRole, when there are no labels yet.
  if (!titleonlabel_) return;
  const double r = UIController::instance().uiratio;
  for (tarvo::Label* l : {titleonlabel_.get(), valueonlabel_.get()}) {
    // Converted to the bar's own coordinates, the ones fill_ is measured in.
    const tarvo::Rect f = l->convertRectTo(l->bounds(), this);
    const double w = std::min(l->textSize().width, f.size.width);
    // The middle of the drawn text, not of its label. With r = 1 and W = 400 the value label spans
    // 285 to 385, so a text 40 wide has its middle at 365 and turns dark once the fill reaches
    // 365.
    const double middle = l->textAlignment() == TextAlignment::Right ? f.maxX() - w / 2 : f.minX() + w / 2;
    const bool over = fill_ >= middle;
    l->setTextColor(over ? ControlsLook::nearblack : ControlsLook::cream);
    l->setHalo(over ? ControlsLook::cream : ControlsLook::nearblack, kHalo * r);
  }
}

void SliderBar::updatetitle(const std::string& title) {
  if (titleofflabel_) settitles(title);
}

void SliderBar::update() {
  if (!valueview_) return;
  const double W = bounds().size.width;
  StageServices* stage = AppServices::stage();
  EngineServices* engine = AppServices::engine();
  // Stays empty when the service or the selected value is absent; the bar then keeps its last fill
  // and text.
  std::optional<double> p;
  switch (role_) {
    case Size:
      // Inverse of the formula in write; the two must change together. A ratio of 5.75 gives 4.25
      // / 8.5, half the bar.
      if (stage)
        if (auto t = stage->selection_transform_ratio()) p = (*t - 1.5) * W / 8.5;
      break;
    case Lifetime:
      if (stage)
        if (auto n = stage->selection_sourcecollcountbeforedie()) p = *n * W / 29;
      break;
    case Impulse:
      if (stage)
        if (auto v = stage->selection_impulseratio()) p = *v * W;
      break;
    case Speed:
      if (stage) p = (stage->physic_speed_ratio() - 0.01) * W / 0.99;
      break;
    case Gravity:
      if (stage) p = stage->physic_gravity_ratio() * W / 2;
      break;
    case Tempo:
      if (engine) p = engine->getBpmUnitVal() * W;
      break;
    case Velocity:
      if (stage)
        if (auto a = stage->selection_angvel()) p = *a * W / (7.5 * std::numbers::pi);
      break;
    case ScaleTime:
      if (stage) p = (stage->scaletimescale() - 0.01) * W / 0.99;
      break;
    case LfoRate:
      if (stage)
        if (auto f = stage->selection_lfofrequency()) p = *f * W;
      break;
    case DryWet:
      if (engine && (tag() == 0 || tag() == 1)) p = engine->getEffectDryWet(tag()) * W;
      break;
    case Threshold:
      if (stage)
        if (auto h = stage->selection_collthreshold()) p = *h * W / 64;
      break;
    case Playback:
      // Before playback starts p is 0 rather than empty, so updaterender still runs and can show
      // the total length. 30 s into 120 s on a bar 400 wide gives 100.
      p = audioplayer_ && audioplayer_->currentTime() > 0
              ? audioplayer_->currentTime() / audioplayer_->duration() * W
              : 0;
      break;
    // Roles 11 and 13 have no model value to read here, so p stays empty.
    default: break;
  }
  if (p) updaterender(*p);
}

void SliderBar::updaterender(double p) {
  if (!valueview_) return;
  const double W = bounds().size.width, H = bounds().size.height;
  // The animation holds the fill view itself, not the bar, so it stays valid if the bar is rebuilt
  // or destroyed during the 0.15 s.
  auto fill = valueview_;
  if (animate_)
    Animator::shared().animate(AnimationOptions{0.15, 0, AnimationCurve::EaseOut, "sliderbar"}, [fill, p, H] {
      fill->setFrame({0, 0, p, H});
    });
  else
    fill->setFrame({0, 0, p, H});
  // Must be set before the texts below, because settexts and settitles colour by it. It holds the
  // final width, so the colours do not wait for the easing.
  fill_ = p;

  // A bar without width counts as empty instead of dividing by zero.
  const double u = W > 0 ? p / W : 0;
  StageServices* stage = AppServices::stage();
  EngineServices* engine = AppServices::engine();
  char b[32];
  switch (role_) {
    case Size:
    case Impulse:
    case Velocity:
    case LfoRate: settexts(percent(rnd(100 * u))); break;
    case Lifetime: {
      // Follows the drawn position, not the stored count: u = 0.5 reads 15, and from u = 29.5 / 30
      // on the text is "INF".
      int k = rnd(30 * u);
      settexts(k == 30 ? "INF" : std::to_string(k));
      break;
    }
    case Speed: {
      // Read back from the stage, so the text shows the value it holds; u stands in when there is
      // no stage. A speed of 0.505 reads 50%.
      float s = stage ? stage->physic_speed_ratio() : float(0.01 + 0.99 * u);
      settexts(percent(rnd((s - 0.01f) * 100 / 0.99f)));
      break;
    }
    case Gravity: {
      float g = stage ? stage->physic_gravity_ratio() : float(2 * u);
      settexts(percent(rnd(50 * g)));
      break;
    }
    case Tempo:
      // The number comes from the engine, not from u, so a drag must have written the tempo before
      // this runs.
      std::snprintf(b, sizeof b, "%i BPM", engine ? rnd(engine->bpm()) : 0);
      settexts(b);
      break;
    case ScaleTime: {
      float s = stage ? stage->scaletimescale() : float(0.01 + 0.99 * u);
      // A hair of tolerance so that the full bar (s = 1) reads 100, not 99.
      settexts(percent(int(std::trunc((s - 0.01f) * 100 / 0.99f + 1e-4))));
      break;
    }
    case DryWet:
      settexts(percent(engine && (tag() == 0 || tag() == 1) ? rnd(100 * engine->getEffectDryWet(tag()))
                                                            : rnd(100 * u)));
      break;
    case Threshold: settexts(std::to_string(rnd(64 * u))); break;
    case Playback:
      // p sets only the fill here; both texts come from the player. Without one they are blank,
      // before the start the total length shows without a title, and after that the elapsed time
      // with the playing or paused title.
      if (!audioplayer_) {
        settexts("");
        settitles("");
      } else if (audioplayer_->currentTime() > 0) {
        settexts(timetext(audioplayer_->currentTime()));
        settitles(Strings::localized(audioplayer_->isPlaying() ? "Export - Playing" : "Export - Paused"));
      } else {
        settexts(timetext(audioplayer_->duration()));
        settitles("");
      }
      break;
    case Progress: settexts(percent(W > 0 ? rnd(100 * valueview_->frame().size.width / W) : 0)); break;
    default: break;
  }
}

// Expects u from 0 to 1 and changes the model without drawing; tap draws afterwards.
void SliderBar::write(double u) {
  StageServices* stage = AppServices::stage();
  EngineServices* engine = AppServices::engine();
  switch (role_) {
    case Size:
      if (stage && stage->hasselection()) {
        // One ratio from 1.5 to 10 goes to the image, the shape and the stage's own setting, so
        // all three agree. The image is updated after both transforms are set.
        float t = float(1.5 + 8.5 * u);
        stage->selection_imgviewtransformupdate(t);
        stage->selection_shapetransformupdate(t);
        stage->selection_setLayers(0x80000000u);
        stage->selection_setImgsize(0);
        stage->selection_imgupdate();
        stage->objectselectionview_updateframe();
        stage->timeline_addobjectevent(7, stage->selection_object2dict());
        stage->setPhysic_transform_ratio(t);
        AppServices::checktoolsaction(80);
      }
      break;
    case Lifetime:
      // Asks whether there is a count, not whether it is nonzero, so a stored 0 can still be
      // changed. The other selection tests below work the same way.
      if (stage && stage->selection_sourcecollcountbeforedie()) {
        stage->selection_setSourcecollcountbeforedie(rnd(29 * u));
        stage->selection_lifetimeobjectsupdate();
      }
      break;
    case Impulse:
      if (stage && stage->selection_impulseratio()) {
        stage->selection_setImpulseratio(float(u));
        stage->selection_updateimpulse();
      }
      break;
    case Speed:
      if (stage) stage->setPhysic_speed_ratio(float(0.01 + 0.99 * u));
      break;
    case Gravity:
      if (stage) {
        // The ratio is stored first, then the update applies it.
        stage->setPhysic_gravity_ratio(float(2 * u));
        stage->physic_gravity_update();
      }
      break;
    case Tempo:
      if (engine) engine->setBpmUnitVal(float(u));
      break;
    case Velocity:
      if (stage && stage->selection_angvel())
        stage->selection_updateangvel(float(7.5 * std::numbers::pi * u));
      break;
    case ScaleTime:
      if (stage) {
        stage->setScaletimescale(float(0.01 + 0.99 * u));
        stage->scaletimeupdate();
      }
      break;
    case LfoRate:
      if (stage && stage->selection_lfofrequency()) stage->selection_setLfofrequency(float(u));
      break;
    case DryWet:
      // Only the two effect slots exist; other tags write nothing.
      if (engine && (tag() == 0 || tag() == 1)) engine->setEffectDryWet(tag(), float(u));
      break;
    case Threshold:
      if (stage && stage->selection_collthreshold()) stage->selection_setCollthreshold(rnd(64 * u));
      break;
    case Playback:
      if (audioplayer_) {
        // Touching the bar of a paused player starts it again. u = 0.25 of a 120 s recording then
        // seeks to 30 s.
        if (!audioplayer_->isPlaying()) audioplayer_->play();
        audioplayer_->setCurrentTime(u * audioplayer_->duration());
      }
      break;
    default: break;
  }
}

void SliderBar::tap(GestureRecognizer& g) {
  using S = GestureRecognizer::State;
  // Other states, such as a cancelled press, are ignored: what earlier events wrote stays.
  if (g.state() != S::Began && g.state() != S::Changed && g.state() != S::Ended) return;
  const double W = bounds().size.width;
  // The finger may leave the bar during a drag. Clamping keeps u within 0 to 1, which the ranges
  // in write rely on: x = -20 counts as 0.
  const double p = std::clamp(g.locationInView(this).x, 0.0, W);
  // Taken before the first write, so the snapshot holds the value from before the drag, and only
  // at the start, so the whole drag is one undo step.
  if (g.state() == S::Began && role_ != Playback)
    if (StageServices* stage = AppServices::stage()) stage->addundo();
  // Must come before updaterender, whose speed, gravity, tempo, time scale and dry/wet texts are
  // read back from the model; the other way round they would lag one event behind.
  write(W > 0 ? p / W : 0);
  updaterender(p);
  if (role_ != Playback) AppServices::saveneeded();
}
