// The cloud import popup: for one user-kit track it signs in when needed,
// lists the audio files of the root of the app's cloud folder and downloads
// the one the user taps into the track's temporary source file, which the
// import popup then converts. A status line shows the listing and the
// download's percentage. Results count only while the popup shows and only
// for what it is waiting for; the track's previous source stays when a
// download fails or is cancelled (the wrapper writes beside it and renames).
// The list holds buttons only for the rows on screen, given other names as
// it scrolls; a listing that was cut says so under the list. Main thread only.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/ObserverToken.h"
#include "platform/foundation/Value.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/View.h"

class CloudStorage;
class CloudFileNames;

class ImportDropBoxView : public tarvo::View {
 public:
  enum class State { Hidden, SigningIn, Listing, Choosing, Downloading };

  ImportDropBoxView();
  // The set-up of the loaded view: layout and observers.
  void setup();

  // Whether a cloud file name is offered: four characters at least, ending
  // (any case) in .wav, .aif, .m4a or .mp3.
  static bool islisted(const std::string& name);
  // The tmpuserkit_<track + 1>.wav path of the temporary folder.
  static std::string sourcepath(int trackindex);

  void display(const tarvo::Value& object);
  void onbgtouch();
  void selectfile(tarvo::Button& button);

  State state() const { return state_; }
  bool visible() const { return visible_; }
  int trackindex() const { return trackindex_; }
  tarvo::View& contentview() const { return *contentview_; }
  tarvo::ScrollView& scrollview() const { return *scrollview_; }
  tarvo::Label& activitylabel() const { return *activitylabel_; }
  // The line under the list that says the listing was cut (empty when not).
  tarvo::Label& cutlabel() const { return *cutlabel_; }
  // The rows of the list: its names' first, then empty ones up to eight.
  size_t rowcount() const;
  tarvo::Button& closebutton() const { return *closebutton_; }

 private:
  CloudStorage* dropbox() const;
  void show(int trackindex);
  void hide();
  void displayclean();
  void activityshow(const std::string& text);
  void activityhide();
  void dropboxgetfiles();
  void dropboxlogincancel();
  void dropboxgetfilesupdate(const tarvo::Value& names);
  // Gives the row buttons the rows that the scroll offset shows.
  void layoutrows();
  void dropboxfileprogress(double fraction);
  void dropboxfiledownloaded(const std::string& name);
  void dropboxerror();
  void observe(const char* name, std::function<void(const tarvo::Value&)> handler);

  std::shared_ptr<tarvo::View> dropboxcontentview_, contentview_, activityview_;
  std::shared_ptr<tarvo::ImageView> shadowimgview_;
  std::shared_ptr<tarvo::ScrollView> scrollview_;
  std::shared_ptr<tarvo::Label> activitylabel_, cutlabel_;
  std::shared_ptr<tarvo::Button> closebutton_;
  std::vector<std::shared_ptr<tarvo::Label>> hints_;
  int trackindex_ = 0;
  bool visible_ = false;
  State state_ = State::Hidden;
  std::string downloadname_;
  std::shared_ptr<const CloudFileNames> names_;
  std::vector<uint32_t> listed_;  // indexes of the names offered, in order
  std::vector<std::shared_ptr<tarvo::Button>> rowbuttons_;
  std::vector<tarvo::ObserverToken> observers_;
};
