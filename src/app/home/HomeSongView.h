// One tile of the home page's song strip: the song's screenshot with a shadow,
// a lock icon over a menu button, and a full-size button that opens the song
// ("SONG_LOAD_UPDATE" with the file name). The menu locks or unlocks (not
// a song whose file nobody may write: it shows the lock, and stays as it
// is), duplicates ("HOME_DUPLICATESONG" 0.1 s later) or deletes
// ("HOME_DELETESONG") the song through the song manager. The home page says
// when the screenshot is held in memory (loadimg / unloadimg).
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/foundation/ObserverToken.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"

class HomeSongView : public tarvo::View {
 public:
  HomeSongView(int index, const std::string& filename, const tarvo::Rect& frame, bool locked);
  ~HomeSongView() override;

  int index() const { return index_; }
  void setIndex(int i) { index_ = i; }
  const std::string& filename() const { return filename_; }
  // Whether the tile shows the padlock: the song is locked, or its file may not be written.
  bool islocked() const { return locked_ || writeprotected_; }
  bool imgloaded() const { return imgloaded_; }

  void touchdown();
  void touchupinside();
  void plus();
  void longtap();
  // The answer to the open menu or confirmation (index as the alert gives it).
  void alertView_clickedButtonAtIndex(int index);
  // Runs the menu's Duplicate answer; nothing in the app calls it.
  void lock() { duplicatesong(); }
  void loadimg();
  void unloadimg();
  void imgupdate(const std::string& filename);
  void lockupdate(const std::string& filename);
  void unlockupdate(const std::string& filename);
  void homenotification(const std::string& newfilename);

  tarvo::ImageView* getimgview() const { return imgview_.get(); }
  tarvo::ImageView* getswitchimgview() const { return switchimgview_.get(); }
  tarvo::Button* getlockbutton() const { return lockbutton_.get(); }
  tarvo::Button* getplusbutton() const { return plusbutton_.get(); }
  tarvo::Button* getloadbutton() const { return loadbutton_.get(); }

  // Documents/.data/screenshot/<name><suffix>.jpg.
  static std::string screenshotPath(const std::string& filename, const std::string& suffix);
  // "@2x" when the main screen's scale is exactly 2, else "".
  static std::string screenshotSuffix();
  // The screenshot file to show, by screen scale, with its scale; an empty
  // path when the song has none.
  static std::pair<std::string, double> screenshotFile(const std::string& filename);
  // The device's picture for a song without a screenshot.
  static tarvo::ImageRef placeholderImage();

 private:
  // `destructive`: the button whose answer throws the song away (-1: none).
  void showalert(std::vector<std::string> others, const std::string& title, const std::string& cancel,
                 int destructive = -1);
  void failurealert(const std::string& key);
  void deletesong();
  void duplicatesong();
  void togglelock();
  // The picture's size on screen, in pixels.
  tarvo::Size shownPixels() const;
  // Decodes the screenshot on a worker at the size it is shown, among the
  // tiles' pictures the newest request first; the main loop then shows it
  // (cross-faded from the one shown when `crossfade`). A later request,
  // unloadimg or the tile's end makes it out of date: then the worker does not
  // decode it, or gives up as soon as it sees, and nothing is shown.
  // The song file's own lock flag is read on the same worker: a song opens
  // locked when its file or the list of locks says so, and the tile shows it
  // alike (the list takes in a locked file it did not know), unless the lock
  // changed here meanwhile.
  // The song file's mode is read there too: a file nobody may write shows
  // the padlock, and its menu offers no Lock or Unlock.
  void requestimg(bool crossfade);
  void showimg(tarvo::ImageRef img, bool crossfade);
  void showlock(bool locked);
  void showwriteprotected(bool writeprotected);
  enum class MenuAction { LockOrUnlock, Duplicate, Delete };

  int index_;
  std::shared_ptr<tarvo::ImageView> imgview_, switchimgview_;
  std::string filename_;
  std::shared_ptr<tarvo::Button> lockbutton_, plusbutton_, loadbutton_;
  bool locked_;
  bool writeprotected_ = false;   // the file's mode lets nobody write it
  std::vector<MenuAction> menu_;  // the open menu's actions, after its Cancel
  bool doload_ = false;
  bool deleteconfirm_ = false;
  double lockalpha_ = 1.0;
  bool imgloaded_ = false;
  double loadedscale_ = 0;
  // The latest decode asked for, read by the workers; older ones are out of date.
  std::shared_ptr<std::atomic<uint64_t>> imgrequest_ = std::make_shared<std::atomic<uint64_t>>(0);
  uint64_t lockrequest_ = 0;  // bumped by every lock change made here
  bool lockread_ = false;     // the song file's flag asked for
  std::vector<tarvo::ObserverToken> observers_;
};
