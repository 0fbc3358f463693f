// The export popup: see StageToolsExportView.h.
#include "importexport/export/StageToolsExportView.h"

#include <cmath>
#include <filesystem>
#include <system_error>

#include "app/AppNotifications.h"
#include "app/controls/ControlsLook.h"
#include "app/shell/AppAlert.h"
#include "app/shell/UIController.h"
#include "audioengine/recording/LiveRecController.h"
#include "importexport/ImportExportNotifications.h"
#include "importexport/ImportExportSettingsKeys.h"
#include "importexport/video/MFrames.h"
#include "importexport/video/MovieOpener.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Animator.h"
#include "platform/ui/Strings.h"
#include "stage/world/MStage.h"

using namespace tarvo;
namespace N = ImportExportNotifications;

namespace {
// Rows of the popup, in points × uiratio: the tab, the player, two rows of
// destinations, the quality toggles (after a 1-point line) and the account caption.
constexpr double kCaptionHeight = 35;
// The rows add up to 50 + 50 + 100 + 1 + 50 + 35 = 286 points. setaccountcaption() takes the last
// 35 off again when there is no caption, which leaves 251. The constructor lays its rectangles out
// by hand, so a row that changes here has to change there too.
constexpr double kHeight = 50 + 50 + 100 + 1 + 50 + kCaptionHeight;
// Seconds between two updates of the position bar, about 33 ms. audioinit() waits as long between
// two looks at the recorder.
constexpr double kRefresh = 1.0 / 30;

double exportRatio() {
  return UIController::instance().uiratio;
}

// A function-local static is built at the first call, so the factory can be set before a popup
// exists, whatever the order in which source files initialise their globals. It stays empty until
// setPlayerFactory() fills it, and audioinit() checks for that.
StageToolsExportView::PlayerFactory& factory() {
  static StageToolsExportView::PlayerFactory f;
  return f;
}

const Color kTab{50 / 255.0, 66 / 255.0, 71 / 255.0, 1};
const Color kTabHigh{33 / 255.0, 43 / 255.0, 46 / 255.0, 1};
const Color kButton{50 / 255.0, 66 / 255.0, 71 / 255.0, 1};
const Color kButtonHigh{84 / 255.0, 102 / 255.0, 107 / 255.0, 1};
const Color kClose{98 / 255.0, 19 / 255.0, 28 / 255.0, 1};
const Color kCloseHigh{144 / 255.0, 15 / 255.0, 27 / 255.0, 1};
const Color kLine{17 / 255.0, 21 / 255.0, 22 / 255.0, 1};

// Indexed like the destination buttons' tags. The constructor reads it for every index below
// kDestinations, so the two must keep the same length.
const char* const kDestinationTitles[] = {"Export - DropBox",          "Export - SoundCloud",
                                          "Export - Clipboard",        "Export - Mail",
                                          "Export - Documents folder", ""};
}  // namespace

// Counts from the next audioinit() on: a preview that is already open keeps the player it has.
void StageToolsExportView::setPlayerFactory(PlayerFactory f) {
  factory() = std::move(f);
}

// 5 March, 14:07:09 with "wav" gives "Tarvo_03-05 14-07-09.wav". The name has no year and stops at
// seconds, so two calls within the same second return the same name. localtime_r fills a local
// struct instead of the buffer localtime shares.
std::string StageToolsExportView::getfilename(const std::string& ext, std::time_t when) {
  std::tm local{};
  localtime_r(&when, &local);
  char date[32];
  std::strftime(date, sizeof date, "%m-%d %H-%M-%S", &local);
  return std::string("Tarvo_") + date + "." + ext;
}

// Builds the views of both pages once; a showing later hides, shows and refills them. The
// observers come last because their handlers use views of either page, those of buildvideopage()
// included.
StageToolsExportView::StageToolsExportView()
    : StageToolsPopup(POPUP_EXPORT, Rect{0, 0, kWidth * exportRatio(), kHeight * exportRatio()}) {
  const double r = exportRatio();
  const double W = kWidth * r;
  const UIController& ui = UIController::instance();
  // Reaches 10 points beyond the popup on each side: 560 by 306 at a ratio of 1. Its image is
  // loaded in show() and released in closed(), so a closed popup holds none.
  shadowimgview_ = std::make_shared<ImageView>(Rect{-10 * r, -10 * r, W + 20 * r, (kHeight + 20) * r});
  addSubview(shadowimgview_);
  exportview_ = std::make_shared<View>(bounds());
  exportview_->setBackgroundColor(kLine);
  addSubview(exportview_);

  audioexportbutton_ = std::make_shared<MButton>(Rect{0, 0, W - 50 * r, 50 * r}, N::kRoleExportAudio,
                                                 "AUDIO EXPORT ", "", kTab, kTabHigh);
  // Takes no touches: it serves as a heading, whose colours pageupdate() swaps to tell which page
  // is on.
  audioexportbutton_->setUserInteractionEnabled(false);
  exportview_->addSubview(audioexportbutton_);
  closebutton_ = std::make_shared<MButton>(Rect{W - 50 * r, 0, 50 * r, 50 * r}, N::kRoleExportClose, "",
                                           "close", kClose, kCloseHigh);
  exportview_->addSubview(closebutton_);

  audioexportview_ = std::make_shared<View>(Rect{0, 50 * r, W, (kHeight - 50) * r});
  exportview_->addSubview(audioexportview_);
  playbutton_ = std::make_shared<MButton>(Rect{0, 0, 50 * r, 50 * r}, N::kRoleExportPlaypause, "", "play",
                                          kTabHigh, kTab);
  audioexportview_->addSubview(playbutton_);
  audioplayersliderbar_ = std::make_shared<SliderBar>(Rect{50 * r, 0, W - 50 * r, 50 * r});
  audioplayersliderbar_->updateWithRole(SliderBar::Playback);
  audioexportview_->addSubview(audioplayersliderbar_);

  exportbuttonsview_ = std::make_shared<View>(Rect{0, 50 * r, W, 100 * r});
  audioexportview_->addSubview(exportbuttonsview_);
  for (int i = 0; i < kDestinations; ++i) {
    // Three columns of 180 points fill the width of 540. Button 4, for instance, gets row 1 and
    // column 1, so it sits at (180, 50).
    const int row = i / 3, col = i % 3;
    const std::string key = kDestinationTitles[i];
    auto b = std::make_shared<MButton>(Rect{col * 180 * r, row * 50 * r, 180 * r, 50 * r},
                                       N::kRoleExportDestination, key.empty() ? "" : Strings::localized(key),
                                       "", kButton, kButtonHigh);
    // The destination buttons share one role, so the tag is what tells them apart.
    b->setTag(i);
    b->updatefont(Font(ControlsLook::fontMedium, 26 * r));
    b->updatealignment(TextAlignment::Left);
    // Buttons 0 and 3 begin a row at the popup's edge and get the wider gap.
    b->addgap({(i == 0 || i == 3) ? 30.0 : 15.0, 0});
    b->setDolongtap(i == 0 || i == 1);
    if (i == 5) b->setUserInteractionEnabled(false);
    exportbuttonsview_->addSubview(b);
    destinations_.push_back(b);
  }
  // The line is 1 high whatever the ratio, which is why the rows below it start at "+ 1" outside
  // the multiplication.
  auto line = std::make_shared<View>(Rect{0, 150 * r, 540 * r, 1});
  line->setBackgroundColor(kLine);
  audioexportview_->addSubview(line);
  highqualitytoggle_ =
      std::make_shared<MButtonToggle>(Rect{0, 150 * r + 1, 235 * r, 50 * r}, N::kRoleExportHighquality,
                                      Strings::localized("Export - High quality"), kButton, kButtonHigh);
  highqualitytoggle_->updatefont(Font(ControlsLook::fontMedium, 24 * r));
  highqualitytoggle_->addgap({12, 1});
  // The pair starts with exactly one toggle on, and the two toggle handlers keep it so. show()
  // does not reset them: the choice lasts from one showing to the next.
  highqualitytoggle_->seton(true);
  audioexportview_->addSubview(highqualitytoggle_);
  compressedqualitytoggle_ = std::make_shared<MButtonToggle>(
      Rect{235 * r, 150 * r + 1, 305 * r, 50 * r}, N::kRoleExportCompressedquality,
      Strings::localized("Export - Compressed format"), kButton, kButtonHigh);
  // The language is read once, here: a change of language after construction does not alter the
  // font size.
  compressedqualitytoggle_->updatefont(Font(ControlsLook::fontMedium, (ui.language == "ja" ? 20 : 24) * r));
  compressedqualitytoggle_->addgap({10, 1});
  compressedqualitytoggle_->seton(false);
  audioexportview_->addSubview(compressedqualitytoggle_);
  accountcaption_ =
      std::make_shared<MButton>(Rect{0, 200 * r + 1, W, kCaptionHeight * r - 1}, "",
                                Strings::localized("Export - Logout"), "", kButton, kButtonHigh);
  accountcaption_->updatefont(Font(ControlsLook::fontMedium, (ui.language == "fr" ? 17 : 22) * r));
  accountcaption_->setDisabled(true, false);
  audioexportview_->addSubview(accountcaption_);

  buildvideopage();

  NotificationCenter& nc = NotificationCenter::defaultCenter();
  // Two helpers: `on` drops the notification, `onvalue` passes its object on. The handlers hold a
  // bare `this`; observers_ is the last member declared, so its tokens are destroyed before the
  // views the handlers use.
  auto on = [&](const char* name, std::function<void()> fn) {
    observers_.push_back(nc.addObserver(name, [fn = std::move(fn)](const Notification&) { fn(); }));
  };
  auto onvalue = [&](const char* name, std::function<void(const Value&)> fn) {
    observers_.push_back(nc.addObserver(name, [fn = std::move(fn)](const Notification& n) { fn(n.object); }));
  };
  on(N::kMbuttonTouchupExportAudio, [this] { pageupdate_audio(); });
  on(N::kMbuttonTouchupExportVideo, [this] { pageupdate_video(); });
  on(N::kMbuttonTouchupVideoExportDestination, [this] { videoexportdestination(); });
  // Both labels are reset before the first progress arrives, so the figures of an earlier encoding
  // are not seen.
  on(N::kVideoexportStart, [this] {
    videoexportview_->setHidden(false);
    videoexportcacheview_->setHidden(false);
    videoexportprogresslabel_->setText("ENCODING VIDEO 0%");
    videoexporttimeleftlabel_->setText("(REMAINING TIME 0 SECOND)");
  });
  onvalue(N::kVideoexportProgress, [this](const Value& v) {
    videoexportprogresslabel_->setText("ENCODING VIDEO " + std::to_string(v.asInt(0)) + "%");
  });
  onvalue(N::kVideoexportTime, [this](const Value& v) {
    const double left = v.asReal(0);
    // std::lround has no usable result for infinity or NaN, so such an estimate shows as 0. A
    // value of 12.6 shows as 13.
    const long seconds = std::isfinite(left) ? std::lround(left) : 0;
    videoexporttimeleftlabel_->setText("(REMAINING TIME " + std::to_string(seconds) + " SECONDS)");
  });
  // Uncovers the poster and the SHARE button, which lie under the progress.
  on(N::kVideoexportEnd, [this] { videoexportcacheview_->setHidden(true); });
  on(AppNotifications::kStagetoolsexportShow, [this] { show(); });
  on(N::kMbuttonTouchupExportClose, [this] { closerequest(); });
  // From here until the next show(), closerequest() closes without asking.
  on(N::kStagetoolsexportSent, [this] { takesent_ = true; });
  on(N::kMbuttonTouchupExportPlaypause, [this] { playpause(); });
  on(N::kMbuttonTouchupExportHighquality, [this] { highqualitytoggle(); });
  on(N::kMbuttonTouchupExportCompressedquality, [this] { compressedqualitytoggle(); });
}

// The popup's own frame is set first because exportview_ takes its size from bounds(), and before
// centreonpage(), which has to place the new size. At a ratio of 1 the height is 286 with a text
// and 251 without.
void StageToolsExportView::setaccountcaption(const std::string& text) {
  accountcaption_->updatetext(text);
  accountcaption_->setHidden(text.empty());
  const double r = exportRatio();
  const double H = (kHeight - (text.empty() ? kCaptionHeight : 0)) * r, W = kWidth * r;
  setFrame({frame().origin, {W, H}});
  centreonpage();
  shadowimgview_->setFrame({-10 * r, -10 * r, W + 20 * r, H + 20 * r});
  exportview_->setFrame(bounds());
  audioexportview_->setFrame({0, 50 * r, W, H - 50 * r});
}

// The video page, where the audio page is: the movie's poster (placed by the
// video exporter) on the left, the SHARE button on its right, and the
// encoding's progress over both while it runs.
void StageToolsExportView::buildvideopage() {
  const double r = exportRatio();
  const double W = kWidth * r, H = (kHeight - 50) * r;
  videoexportview_ = std::make_shared<View>(Rect{0, 50 * r, W, H});
  videoexportview_->setBackgroundColor(kTabHigh);
  exportview_->addSubview(videoexportview_);
  // Rounded up to a whole number, so the poster's column and the button beside it meet without a
  // fraction.
  const double posterwidth = std::ceil(MFrames::kPosterWidth * r);
  videoexportbuttonsview_ = std::make_shared<View>(Rect{posterwidth, 0, W - posterwidth, 50 * r});
  videoexportview_->addSubview(videoexportbuttonsview_);
  videosharebutton_ = std::make_shared<MButton>(
      Rect{0, 0, W - posterwidth, 50 * r}, N::kRoleVideoExportDestination, "SHARE", "", kButton, kButtonHigh);
  videosharebutton_->updatefont(Font(ControlsLook::fontMedium, 26 * r));
  videoexportbuttonsview_->addSubview(videosharebutton_);
  videoexportcacheview_ = std::make_shared<View>(Rect{0, 0, W, H});
  videoexportcacheview_->setBackgroundColor(kTabHigh);
  videoexportview_->addSubview(videoexportcacheview_);
  videoexportprogresslabel_ = std::make_shared<Label>(Rect{0, H / 2 - 40 * r, W, 36 * r});
  videoexporttimeleftlabel_ = std::make_shared<Label>(Rect{0, H / 2, W, 26 * r});
  videoexportprogresslabel_->setFont(Font(ControlsLook::fontRegular, 25 * r));
  videoexporttimeleftlabel_->setFont(Font(ControlsLook::fontRegular, 17 * r));
  for (const auto& l : {videoexportprogresslabel_, videoexporttimeleftlabel_}) {
    l->setTextColor(ControlsLook::cream);
    l->setTextAlignment(TextAlignment::Center);
    videoexportcacheview_->addSubview(l);
  }
  // Both pages live in the same place, so this one starts hidden until pageupdate() or the start
  // of an encoding shows it.
  MFrames::instance().videoplayer_setview(videoexportview_);
  videoexportview_->setHidden(true);
  videoexportcacheview_->setHidden(true);
}

// Shows one page and hides the other from showaudio_ alone, so callers set the flag first. It
// neither starts nor stores anything, which lets show() use it before the opening has ended.
void StageToolsExportView::pageupdate() {
  videoexportview_->setHidden(showaudio_);
  audioexportview_->setHidden(!showaudio_);
  audioexportbutton_->updatecolor(showaudio_ ? kTab : kTabHigh, showaudio_ ? kTabHigh : kTab);
}

void StageToolsExportView::storepage() {
  UserDefaults& d = UserDefaults::standard();
  d.setBool(ImportExportSettingsKeys::kExportShowAudio, showaudio_);
  d.synchronize();
}

void StageToolsExportView::pageupdate_audio() {
  // The same opacity the popup fades in to; the video page raises it to 1, so coming back has to
  // lower it again.
  setAlpha(0.9);
  showaudio_ = true;
  pageupdate();
  // Does nothing if this showing already has its preview, so changing pages back and forth keeps
  // the same player.
  audioinit();
  storepage();
}

void StageToolsExportView::pageupdate_video() {
  setAlpha(1.0);
  showaudio_ = false;
  pageupdate();
  videoinit();
  storepage();
}

// Starts one encoding per showing: show() clears the flag, and coming back to the page finds it
// set. It is set before the call, so a second entry during the start returns at once.
void StageToolsExportView::videoinit() {
  if (videoinited_) return;
  videoinited_ = true;
  MFrames::instance().encoding_start();
}

// The popup stays open whether or not the movie could be opened, and takesent_ is not touched
// here.
void StageToolsExportView::videoexportdestination() {
  TLOG("videoexportdestination");
  if (!MovieOpener::open(MFrames::moviepath())) AppAlert::show("", "Sorry, no appropriate apps to be found");
}

// A popup destroyed while open has not been through hide(), so the timer, whose callback holds a
// bare `this`, is cancelled here and the player stopped.
StageToolsExportView::~StageToolsExportView() {
  if (audioplayertimer_) RunLoop::main().cancelTimer(audioplayertimer_);
  dropplayer();
}

void StageToolsExportView::show() {
  UIController& ui = UIController::instance();
  if (ui.currentpopup == POPUP_EXPORT) return;
  ui.popuphideifneeded();
  const auto& stage = ui.stage;
  // Must be read before the pause below, after which a stage that was playing would look like one
  // that was not. closed() uses it to decide whether to play again.
  doplayonhide_ = stage && !stage->paused;
  takesent_ = false;
  if (stage) stage->pause();
  shadowimgview_->setImageNamed("uishadow_rectangle");
  playbutton_->updateimgwithfilepath("play");
  audioplayersliderbar_->setaudioplayer(nullptr);
  audioplayersliderbar_->update();
  audioinited_ = false;
  videoinited_ = false;
  showaudio_ = true;
  pageupdate();
  // Keeps the video page covered from the moment it is chosen until the encoding reports its end.
  videoexportcacheview_->setHidden(false);
  open(false);  // dims the stage, records the id, fades in to 0.9 in 0.3 s
  // Delayed calls keep the number of the showing they belong to. Opened as 1, closed (2) and
  // opened again (3), the popup ignores a call that still carries 1.
  const uint64_t showing = ++showing_;
  // Waits out the 0.3 s fade. The page may have been changed by then, so the flag is read afresh;
  // if that page has already started its work, its own flag turns this call into nothing.
  RunLoop::main().performAfterDelay(0.3, [this, showing] {
    if (showing != showing_ || !isopen()) return;
    if (showaudio_)
      audioinit();
    else
      videoinit();
  });
}

void StageToolsExportView::audioinit() {
  if (audioinited_) return;
  // The live recorder finishes the file on the main thread after the stop:
  // wait for it rather than open a file still being written.
  if (LiveRecController::instance().isRecording) {
    const uint64_t showing = showing_;
    // Asks again every 33 ms or so until the recorder is done or the showing is over. audioinited_
    // is still false meanwhile, so several waits may run side by side: the first to get through
    // sets it and the others return.
    RunLoop::main().performAfterDelay(kRefresh, [this, showing] {
      if (showing == showing_ && isopen()) audioinit();
    });
    return;
  }
  audioinited_ = true;
  const std::string path = LiveRecController::instance().temporaryFilePath();
  TLOG("StageToolsExportShow filepath=%s", path.c_str());
  // Without a factory, or when it cannot make a player, the preview is empty: the popup works on,
  // and playpause() does nothing.
  preview_ = factory() ? factory()(path) : Preview{};
  if (preview_.player) ++playersmade_;
  audioplayersliderbar_->setaudioplayer(preview_.player);
  // Repeats until hide() or the destructor cancels it.
  audioplayertimer_ = RunLoop::main().scheduleTimer(kRefresh, true, [this] { audioplayersliderbarupdate(); });
  audioplayersliderbarupdate();
}

// Reads the button's image from the player at each tick, so it goes back to "play" when the sound
// reaches its end without a tap.
void StageToolsExportView::audioplayersliderbarupdate() {
  audioplayersliderbar_->update();
  if (preview_.player) playbutton_->updateimgwithfilepath(preview_.player->isPlaying() ? "pause" : "play");
}

// Stopping goes through the function that came with the player, not through the player itself. The
// update at the end shows the player's real state at once, rather than at the next tick.
void StageToolsExportView::playpause() {
  if (!preview_.player) return;
  if (preview_.player->isPlaying()) {
    playbutton_->updateimgwithfilepath("play");
    if (preview_.stop) preview_.stop();
  } else if (!preview_.player->deviceError().empty()) {
    // Unheard, it would only look as if it played: say so, and play stays offered.
    AppAlert::show("", AppAlert::format("Preview - No sound device", preview_.player->deviceError()));
  } else {
    playbutton_->updateimgwithfilepath("pause");
    preview_.player->play();
  }
  audioplayersliderbarupdate();
}

// Whatever state the tapped toggle arrives in, it ends on and the other off. A tap on the one
// already on thus cannot leave both off.
void StageToolsExportView::highqualitytoggle() {
  compressedqualitytoggle_->seton(false);
  if (!highqualitytoggle_->ison()) highqualitytoggle_->seton(true);
}

// The mirror of highqualitytoggle().
void StageToolsExportView::compressedqualitytoggle() {
  highqualitytoggle_->seton(false);
  if (!compressedqualitytoggle_->ison()) compressedqualitytoggle_->seton(true);
}

// Silences the preview at once but leaves the player in place during the 0.2 s fade; closed()
// releases it afterwards. Returns early when another popup, or none, is current.
void StageToolsExportView::hide() {
  UIController& ui = UIController::instance();
  if (ui.currentpopup != POPUP_EXPORT) return;
  ui.restorestagetools = true;
  NotificationCenter::defaultCenter().post(AppNotifications::kPopupBgHide);
  if (audioplayertimer_) RunLoop::main().cancelTimer(audioplayertimer_);
  // Zero means no timer, so the destructor does not cancel the same one again.
  audioplayertimer_ = 0;
  if (preview_.player && preview_.player->isPlaying() && preview_.stop) preview_.stop();
  MFrames::instance().recording_close();
  // Makes the delayed calls of this showing stale, including a wait for the recorder.
  ++showing_;
  close(0.2);
}

// The error_code form of file_size does not throw: a missing or unreadable file sets `ec` and
// counts as no take, as does a file of 0 bytes.
bool StageToolsExportView::hastake() {
  std::error_code ec;
  const uintmax_t size = std::filesystem::file_size(LiveRecController::instance().temporaryFilePath(), ec);
  return !ec && size > 0;
}

// The file is looked up last, only for an open popup whose take was not sent.
bool StageToolsExportView::holdsunsenttake() const {
  return UIController::instance().currentpopup == POPUP_EXPORT && !takesent_ && hastake();
}

void StageToolsExportView::closerequest() {
  if (UIController::instance().currentpopup != POPUP_EXPORT) return;
  if (takesent_ || !hastake()) return hide();
  // The alert can outlive the popup, so its answer checks this pointer before it uses `this`.
  std::weak_ptr<View> weak = weak_from_this();
  auto alert = std::make_shared<AlertView>(
      Strings::localized("Export - Drop title"), Strings::localized("Export - Drop message"),
      Strings::localized("Export - Keep"), std::vector<std::string>{Strings::localized("Export - Drop")},
      [this, weak](AlertView&, int index) {
        // Index 0 is "Keep" and 1 is "Drop", the first of the other buttons. hide() checks the
        // current popup again, so an answer that comes after the popup closed changes nothing.
        if (index == 1 && !weak.expired()) hide();
      });
  alert->setDestructiveButtonIndex(1);  // the take goes: no key gives it
  AppAlert::present(alert);
}

// Stops the sound before letting go of the player, and takes it from the bar too, which was handed
// the same shared pointer. A second call finds an empty preview and does no harm.
void StageToolsExportView::dropplayer() {
  if (preview_.player && preview_.stop) preview_.stop();
  audioplayersliderbar_->setaudioplayer(nullptr);
  preview_ = Preview{};
}

void StageToolsExportView::closed() {
  shadowimgview_->setImage(nullptr);
  videoexportprogresslabel_->setText("");
  videoexporttimeleftlabel_->setText("");
  dropplayer();
  // Undoes the pause made by show(), and only that: a stage that was already paused stays so. The
  // stage is fetched anew, as there may be none by now.
  if (doplayonhide_) {
    if (const auto& stage = UIController::instance().stage) stage->play();
  }
}
