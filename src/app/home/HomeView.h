// The home page: logo, a horizontally scrolling strip of song tiles, a bar
// with NEW and HELP, a hidden settings button, and behind everything the
// container of the silent home stage. It plays the intro title and the launch
// fades, asks for a new song ("HOME_NEW"), opens help (once a help popup
// exists), options and about by notification, adds and removes tiles when songs are duplicated or deleted,
// and keeps only the screenshots of tiles near the visible strip in memory.
// The row is its list of songs: tile views exist only for the songs in or
// near view, made and dropped as the strip scrolls, so that a library of
// thousands of songs costs the page no more than a few.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/controls/MButton.h"
#include "app/home/CustomScrollView.h"
#include "app/home/HomeLayout.h"
#include "app/home/HomeSongView.h"
#include "platform/foundation/ObserverToken.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Button.h"

class HomeView : public tarvo::View {
 public:
  HomeView();
  ~HomeView() override;

  // Tile geometry (points) for the current device class.
  double tilewidth() const;
  double tileheight() const;
  double step() const;
  double leftgap() const { return leftgap_; }

  void initoverlay();
  void launchprepare();
  void launchshow();
  void launchdone();
  // The launch: intro title out after 1.0 s (0.3 s), then the page in (0.4 s).
  void launchsequence();
  void show();
  void hide();
  void updatesongs();
  // Lists the song folder into songfiles(), as updatesongs does; nothing in the app calls it.
  void getsongfileslist();
  // The row's songs in order, tile i showing songfiles()[i].
  const std::vector<std::string>& songfiles() const { return songfiles_; }
  // Makes the tiles whose centre lies within two screens before and three
  // after the strip's offset (a screen more than their pictures, see
  // updatescreenshots) and drops the others.
  void layouttiles();
  // Scrolls the strip, without animation, so that the song's tile shows with
  // its left edge 100 points in, and answers that tile (nullptr: no such song).
  HomeSongView* showtile(const std::string& filename);
  void songlist_start() {}
  void songlist_process() {}
  void addsong(const std::string& filename, bool loadimg);
  void updatescrolloffset(bool animated);
  void updatescreenshots();
  void newsong();
  void help();
  void settings();
  void about();
  void show_UI();
  void help_close();
  void duplicatesong(const std::string& filename);
  void deletesong(const std::string& filename);

  tarvo::View* stageview() const { return stageview_.get(); }
  tarvo::View* introtitleview() const { return introtitleview_.get(); }
  tarvo::ScrollView* songsscrollview() const { return songsscrollview_.get(); }
  tarvo::View* songscontentview() const { return songscontentview_.get(); }
  tarvo::View* titleimgview() const { return titleimgview_.get(); }
  tarvo::View* buttonsview() const { return buttonsview_.get(); }
  tarvo::View* overlayimgview() const { return overlayimgview_.get(); }
  tarvo::Button* aboutbutton() const { return aboutbutton_.get(); }
  MButton* newbutton() const { return newbutton_.get(); }
  MButton* helpbutton() const { return helpbutton_.get(); }
  MButton* settingsbutton() const { return settingsbutton_.get(); }
  // The tile views there are (in or near view), in row order.
  std::vector<HomeSongView*> tiles() const;
  bool timerrunning() const { return timer_ != 0; }
  // The song folder's file names, sorted, without the platform cache entry and hidden temporaries.
  static std::vector<std::string> listsongfiles();

  // A click on the strip or the bar while the page fades in is kept for launchdone.
  void touchesEnded(const tarvo::TouchSet& touches, const tarvo::Event& event) override;

 private:
  void quillmarkpresents();
  void resizecontent(size_t n);
  std::shared_ptr<HomeSongView> maketile(size_t index) const;
  void starttimer();
  void stoptimer();
  // Songs without a picture (killed before they were ever left, copied in
  // without one) get one drawn from their files, newest first, at most one
  // a tick of the page's timer: after the launch, while the page shows. On
  // the main thread, which owns the stage and the pictures it is drawn with,
  // in steps of one song so that the page keeps its frames.
  void makemissingscreenshot();
  void fade(const char* name, double duration, double alpha, bool logo);

  HomeLayout layout_;
  std::shared_ptr<tarvo::ImageView> overlayimgview_, titleimgview_, buttonsshadowimgview_;
  std::shared_ptr<tarvo::View> stageview_, songscontentview_, buttonsview_, introtitleview_;
  std::shared_ptr<CustomScrollView> songsscrollview_;
  std::shared_ptr<tarvo::Button> helpmainbutton_, aboutbutton_;
  std::shared_ptr<MButton> newbutton_, helpbutton_, settingsbutton_;
  double leftgap_ = 0;
  tarvo::RunLoop::TimerId timer_ = 0;
  std::vector<tarvo::ObserverToken> observers_;
  std::vector<std::string> songfiles_;
  bool launchfading_ = false;              // from launchprepare to launchdone
  std::optional<tarvo::Point> heldclick_;  // window point of a click kept during the fade
  size_t missingchecked_ = 0;  // songs looked at for a missing picture, from the newest
};
