/*
 * Offers lock or unlock and duplicate for the current song in an alert, and carries out the answer
 * on the stage. open() builds the list of answers and the alert's callback maps the tapped index
 * back to one of them for answer(), which picks lock(), unlock() or duplicate(). Each of these
 * keeps the stage's flag, autosave, the button's look and the listeners in step.
 */
#include "stagetools/strips/StageToolsFileMenu.h"

#include <string>
#include <vector>

#include "app/AppNotifications.h"
#include "app/controls/ControlsLook.h"
#include "app/controls/MButton.h"
#include "app/shell/AppAlert.h"
#include "app/shell/IncompleteSongAlert.h"
#include "app/shell/SongManagerAdapter.h"
#include "app/shell/UIController.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Strings.h"
#include "stage/song/MSongManager.h"
#include "stage/world/MStage.h"

namespace look = ControlsLook;
using tarvo::Strings;

StageToolsFileMenu::StageToolsFileMenu(MButton& filebutton) : button_(filebutton) {}

void StageToolsFileMenu::open() {
  const auto& stage = UIController::instance().stage;
  if (!stage) return;
  if (UIController::instance().diskspaceneeded(kSpaceNeededMiB)) return;
  // A song whose file nobody may write stays locked: only a copy of it can change.
  MSongManager& songs = MSongManager::instance();
  // Titles and answers share their order, and index 0 is Cancel. For a write-protected song the
  // list holds kDuplicate alone, so index 1 means answers[0], which is kDuplicate and not the enum
  // value 1.
  std::vector<Answer> answers;
  if (!songs.writeprotected(songs.currentsongfilename())) answers.push_back(kLockOrUnlock);
  answers.push_back(kDuplicate);
  std::vector<std::string> titles;
  for (Answer a : answers)
    titles.push_back(Strings::localized(a == kDuplicate ? "Common - Duplicate"
                                        : stage->locked ? "Common - Unlock"
                                                        : "Common - Lock"));
  // The alert can outlive this object. The callback tests the weak pointer before it touches this,
  // and a tap that comes too late does nothing.
  std::weak_ptr<int> alive = alive_;
  auto alert =
      std::make_shared<tarvo::AlertView>("", "", Strings::localized("Common - Cancel"), titles,
                                         [this, alive, answers](tarvo::AlertView&, int index) {
                                           if (alive.lock() && index >= 1 && index <= int(answers.size()))
                                             answer(answers[size_t(index - 1)]);
                                         });
  alert->show();
}

void StageToolsFileMenu::answer(int which) {
  // Looked up again rather than captured in open(), because the stage may have changed or gone
  // while the alert was up.
  const auto stage = UIController::instance().stage;
  if (!stage) return;
  if (which == kLockOrUnlock) {
    if (stage->locked)
      unlock(*stage);
    else
      lock(*stage);
  } else if (which == kDuplicate) {
    duplicate(*stage);
  }
}

void StageToolsFileMenu::updatelook(bool locked) {
  if (locked)
    button_.updatecolor(look::wine, look::winehigh);
  else
    button_.updatecolor(look::nearblack, look::darkhigh);
  button_.updateimgwithfilepath(locked ? "lock_on" : "lock_off");
}

void StageToolsFileMenu::unlock(MStage& stage) {
  MSongManager& songs = MSongManager::instance();
  // Opened with parts left out: it stays locked, and only a duplicate is edited.
  if (const size_t unread = songs.unreadparts(songs.currentsongfilename())) {
    IncompleteSongAlert::show(songs.currentsongfilename(), unread);
    return;
  }
  // Nor is a song whose file the user write-protected.
  if (songs.writeprotected(songs.currentsongfilename())) {
    IncompleteSongAlert::showWriteProtected(songs.currentsongfilename());
    return;
  }
  // Reached only after both refusals above, so a refused unlock leaves the flag, autosave and look
  // untouched.
  stage.locked = false;
  songs.song_autosave_start();
  updatelook(false);
  songs.songslockedupdate(songs.currentsongfilename(), false);
  tarvo::NotificationCenter::defaultCenter().post(AppNotifications::kUnlockUpdate,
                                                  tarvo::Value(songs.currentsongfilename()));
}

void StageToolsFileMenu::lock(MStage& stage) {
  MSongManager& songs = MSongManager::instance();
  stage.locked = true;
  // Autosave stops before the explicit save, which is then the last one of this lock. The file
  // name is read after it, and the screenshot, the song list and the notification all use that
  // name.
  songs.song_autosave_stop();
  songs.song_save(&stage);
  // The save names a song that had no file yet.
  const std::string filename = songs.currentsongfilename();
  songs.song_screenshot(stage, filename, false);
  updatelook(true);
  songs.songslockedupdate(filename, true);
  tarvo::NotificationCenter::defaultCenter().post(AppNotifications::kLockUpdate, tarvo::Value(filename));
}

void StageToolsFileMenu::duplicate(MStage& stage) {
  // Read before song_keepasnew, which turns the open stage into the new, unlocked song.
  const bool waslocked = stage.locked;
  if (!SongManagerAdapter().song_keepasnew(stage)) {
    AppAlert::showError(Strings::localized("Home - Duplicate failed"));
    return;
  }
  if (waslocked) updatelook(false);
  tarvo::NotificationCenter::defaultCenter().post(AppNotifications::kHomeAddhomesong);
}
