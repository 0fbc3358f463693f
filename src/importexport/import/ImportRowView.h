// One track of the import popup: play and trim, the track title, the label of
// its sample (upper case), and the five source buttons, the one the sample
// came from selected. It listens to the popup's track notifications for its
// own track only, previews the converted sample on a PreviewPlayer, and asks
// for sources by notifications. The cloud button stays disabled until the
// cloud service hands the rows its press handler.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/controls/MButton.h"
#include "platform/foundation/ObserverToken.h"
#include "platform/ui/View.h"

namespace tarvo {
class PreviewPlayer;
}

class ImportRowView : public tarvo::View {
 public:
  // Called with the row's track and how long the cloud button was held, in seconds.
  using CloudHook = std::function<void(int track, float pressSeconds)>;
  // Rows built after this enable their cloud button and report its presses.
  static void setCloudHook(CloudHook hook);

  ImportRowView(const tarvo::Rect& frame, int index);
  ~ImportRowView() override;

  int index() const { return index_; }
  bool isEmpty() const { return audioplayer_ == nullptr; }
  const std::string& currentfilename() const { return currentfilename_; }
  const std::string& currentimporttype() const { return currentimporttype_; }
  tarvo::PreviewPlayer* audioplayer() const { return audioplayer_.get(); }

  void trackreset();
  void trackupdate(const tarvo::Value& payload);
  void trackfileupdate(const tarvo::Value& payload);
  void play();

  MButton* playbutton() const { return playbutton_.get(); }
  MButton* trimbutton() const { return trimbutton_.get(); }
  MButton* tracknamebutton() const { return tracknamebutton_.get(); }
  MButton* trackfilenamebutton() const { return trackfilenamebutton_.get(); }
  // Cloud, microphone, media library, documents, clipboard.
  MButton* sourcebutton(int i) const { return sourcebuttons_[size_t(i)].get(); }
  // The index of the selected source button, -1 for none.
  int selectedsource() const;

 private:
  void post(const char* name) const;
  void unselectsources();

  int index_;
  std::shared_ptr<MButton> playbutton_, trimbutton_, tracknamebutton_, trackfilenamebutton_;
  std::vector<std::shared_ptr<MButton>> sourcebuttons_;
  std::shared_ptr<tarvo::PreviewPlayer> audioplayer_;
  std::string currentfilename_, currentimporttype_;
  double dropboxtouchtime_ = 0;
  std::vector<tarvo::ObserverToken> observers_;
};
