// The trim editor: the track's source as a scrolling strip of waveform tiles
// with an in handle, an out handle, the band between them and a playback
// cursor; Save hands the window's times on, Cancel nothing. The selection's
// rules live in TrimGeometry and TrimTouches; this view shows them.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "importexport/trim/TrimGeometry.h"
#include "importexport/trim/TrimHandleView.h"
#include "importexport/trim/TrimTouches.h"
#include "importexport/trim/WaveformRender.h"
#include "importexport/trim/WaveformTileLoader.h"
#include "platform/foundation/AppPaths.h"
#include "platform/foundation/ObserverToken.h"
#include "platform/foundation/RunLoop.h"
#include "stagetools/popups/StageToolsPopup.h"

class MButton;
namespace tarvo {
class ImageView;
class Label;
class ScrollView;
class PreviewPlayer;
}  // namespace tarvo

class ImportTrimView : public StageToolsPopup {
 public:
  static constexpr double kHandleWidth = TrimHandleView::kWidth;

  // `temporaryFolder` ends with a slash.
  explicit ImportTrimView(std::string temporaryFolder);
  ~ImportTrimView() override;

  bool visible() const { return visible_; }
  int trackindex() const { return trackindex_; }
  const tarvo::TrimGeometry& geometry() const { return geometry_; }
  tarvo::TrimTouches* touches() const { return touches_.get(); }
  tarvo::PreviewPlayer* audioplayer() const { return audioplayer_.get(); }
  std::shared_ptr<tarvo::WaveformRender> renderer() const { return renderer_; }
  MButton* savebutton() const { return savebutton_.get(); }
  tarvo::Label* progresslabel() const { return progresslabel_.get(); }
  tarvo::ScrollView* scrollview() const { return scrollview_.get(); }
  tarvo::View* contentview() const;
  const TrimHandleView& triminimgview() const { return *triminimgview_; }
  const TrimHandleView& trimoutimgview() const { return *trimoutimgview_; }
  std::string waveformFolder() const { return tarvo::AppPaths::scratchFile(temporaryFolder_, "waveform"); }
  // Tiles that hold an image now.
  int loadedTiles() const;
  // Decodes the tiles for the strip; none before the waveform shows.
  tarvo::WaveformTileLoader* tileLoader() const { return tileloader_.get(); }

  void save();
  void onbgtouch();
  void audioplayertimeraction();

 private:
  class Strip;
  class Playback;
  void display(const tarvo::Value& object);
  void show(int track);
  void hide();
  void waveformdisplay();
  void waveformprogress(const tarvo::Value& object);
  void waveformupdate();
  void waveformerror();
  void placeselection();
  void showselection(bool shown);
  // Once per showing: its player cannot be heard.
  void saynosound(const std::string& why);
  void closed() override;

  std::string temporaryFolder_;
  std::shared_ptr<tarvo::ImageView> shadowimgview_;
  std::shared_ptr<tarvo::ScrollView> scrollview_;
  std::shared_ptr<Strip> contentview_;
  std::shared_ptr<TrimHandleView> triminimgview_, trimoutimgview_;
  std::shared_ptr<tarvo::View> trimview_, cursorview_;
  std::shared_ptr<tarvo::Label> progresslabel_;
  std::shared_ptr<MButton> tracknamebutton_, hintbutton_, cancelbutton_, savebutton_;
  std::shared_ptr<tarvo::PreviewPlayer> audioplayer_;
  std::unique_ptr<Playback> playback_;
  bool nosoundsaid_ = false;
  std::shared_ptr<tarvo::WaveformRender> renderer_;
  tarvo::TrimGeometry geometry_;
  std::unique_ptr<tarvo::TrimTouches> touches_;
  std::vector<std::shared_ptr<tarvo::ImageView>> tiles_;
  std::unique_ptr<tarvo::WaveformTileLoader> tileloader_;
  tarvo::RunLoop::ObserverId displaylink_ = 0;
  double scrollupdatetime_ = 0;
  int trackindex_ = 0;
  bool visible_ = false;
  std::vector<tarvo::ObserverToken> observers_;
};
