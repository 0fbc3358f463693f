// The documents popup: the audio files the user put in the Documents folder
// with a file manager, sorted by name, one row each with a preview button over
// its left end, filler rows up to eight. It opens at the top of the list; when
// the files do not all fit, a scroll mark beside the list shows which share of
// it is in view. The hint names the folder. Choosing a file hands its name to the import popup
// ("POPUP_IMPORTITUNES_PROCESS") and closes; a file that vanished meanwhile
// rebuilds the list instead. The Documents files are only ever read.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/controls/MButton.h"
#include "platform/foundation/ObserverToken.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"
#include "stagetools/popups/StageToolsPopup.h"

namespace tarvo {
class PreviewPlayer;
}

class ImportItunesView : public StageToolsPopup {
 public:
  static constexpr int kMinRows = 8;
  // A row's preview button, over its left end, and the margins of its file name (points × uiratio).
  static constexpr double kPreviewWidth = 60;
  static constexpr double kTextMargin = 10;

  ImportItunesView();
  ~ImportItunesView() override;

  void display(const tarvo::Value& object);
  void updatelist();
  void previewfile(tarvo::Button& button);
  void selectfile(tarvo::Button& button);
  void onbgtouch();

  bool visible() const { return visible_; }
  int trackindex() const { return trackindex_; }
  int previewplaytag() const { return previewplaytag_; }
  tarvo::ScrollView* scrollview() const { return scrollview_.get(); }
  tarvo::View* contentview() const { return contentview_.get(); }
  tarvo::View* scrollmark() const { return scrollmark_.get(); }
  const std::vector<std::shared_ptr<tarvo::Label>>& hintlabels() const { return hintlabels_; }
  // The rows' file and preview buttons, in row order; fillers have no preview.
  const std::vector<std::shared_ptr<tarvo::Button>>& filebuttons() const { return filebuttons_; }
  const std::vector<std::shared_ptr<tarvo::Button>>& previewbuttons() const { return previewbuttons_; }
  const std::vector<std::shared_ptr<tarvo::View>>& fillers() const { return fillers_; }
  tarvo::PreviewPlayer* audioplayer() const { return audioplayer_.get(); }
  MButton* closebutton() const { return close_.get(); }

 protected:
  void closed() override;

 private:
  tarvo::Button* previewbutton(int listingindex) const;
  void placescrollmark();

  std::shared_ptr<tarvo::View> itunescontentview_;
  std::shared_ptr<tarvo::ScrollView> scrollview_;
  std::shared_ptr<tarvo::View> contentview_;
  std::shared_ptr<tarvo::View> scrollmark_;
  std::vector<std::shared_ptr<tarvo::Label>> hintlabels_;
  int filerows_ = 0;
  std::shared_ptr<MButton> close_;
  std::vector<std::shared_ptr<tarvo::Button>> filebuttons_, previewbuttons_;
  std::vector<std::shared_ptr<tarvo::View>> fillers_;
  std::shared_ptr<tarvo::PreviewPlayer> audioplayer_;
  int trackindex_ = 0;
  int previewplaytag_ = -1;
  bool visible_ = false;
  std::vector<tarvo::ObserverToken> observers_;
};
