/*
 * Turns Escape, Return and Ctrl+Z into actions on whatever is in front, and answers true when the
 * key was used. Escape works from the front backwards: an alert, then the open popup, then the
 * stage's selection, then the stage page itself. Popup closers and the undo action are registered
 * from outside and kept in one shared table, so a key does nothing for a popup that has no entry.
 */
#include "app/shell/KeyCommands.h"

#include <map>

#include "app/AppNotifications.h"
#include "app/services/ControlsTutorialServices.h"
#include "app/services/StageServices.h"
#include "app/shell/AppServices.h"
#include "app/shell/UIController.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Window.h"
#include "stage/StageNotifications.h"

using tarvo::NotificationCenter;

namespace {
struct Actions {
  std::map<int, std::function<void()>> popupclose;
  std::function<void()> undo;
};
Actions& actions() {
  static Actions a;
  return a;
}

bool tutorialrunning() {
  return AppServices::tutorial() && AppServices::tutorial()->active();
}

void post(const char* name) {
  NotificationCenter::defaultCenter().post(name);
}
}  // namespace

bool KeyCommands::keydown(const std::string& name, unsigned modifiers) {
  if (name == "Escape") return escape();
  if (name == "Return" || name == "Keypad Enter") return defaultbutton();
  // The modifiers must equal kCtrl exactly, so Z with a further modifier held is not undo.
  if (name == "Z" && modifiers == tarvo::Window::kCtrl) return undo();
  return false;
}

// An empty function removes the entry, after which Escape leaves that popup open and returns
// false.
void KeyCommands::setPopupClose(int popupid, std::function<void()> close) {
  if (close)
    actions().popupclose[popupid] = std::move(close);
  else
    actions().popupclose.erase(popupid);
}

void KeyCommands::setUndo(std::function<void()> undo) {
  actions().undo = std::move(undo);
}

void KeyCommands::reset() {
  actions() = Actions{};
}

bool KeyCommands::escape() {
  // An alert takes the key even when its cancel() answers false, so the popup or page beneath is
  // untouched.
  if (tarvo::AlertView* alert = tarvo::AlertView::current()) return alert->cancel();
  if (tutorialrunning()) return false;
  UIController& ui = UIController::instance();
  switch (ui.currentpopup) {
    case POPUP_NONE: break;
    case POPUP_KITSETS:
    case POPUP_MIXER:
    case POPUP_FX:
    case POPUP_SETTINGS:
    case POPUP_SCALE_EDITOR:
      // These popups need no registered closer: the background is told to hide, then the
      // controller hides the popup.
      post(AppNotifications::kPopupBgHide);
      ui.popuphideifneeded();
      return true;
    default: {
      const auto close = actions().popupclose.find(ui.currentpopup);
      if (close == actions().popupclose.end()) return false;
      // A copy: the close may register again.
      const std::function<void()> run = close->second;
      run();
      return true;
    }
  }
  if (ui.currentpage != 1) return false;
  // With a selection, the first Escape only hides the shape tools and a later one leaves the
  // stage.
  if (StageServices* stage = AppServices::stage(); stage && stage->hasselection()) {
    post(StageNotifications::kStagetoolsShapeHide);
    return true;
  }
  post(AppNotifications::kMbuttonTouchupStageBack);
  return true;
}

bool KeyCommands::defaultbutton() {
  tarvo::AlertView* alert = tarvo::AlertView::current();
  return alert && alert->pressDefault();
}

bool KeyCommands::undo() {
  const UIController& ui = UIController::instance();
  if (tarvo::AlertView::current() || tutorialrunning() || ui.currentpage != 1 ||
      ui.currentpopup != POPUP_NONE || !actions().undo)
    return false;
  // Runs a copy, so the action may call setUndo or reset without destroying the function being
  // executed.
  const std::function<void()> run = actions().undo;
  run();
  return true;
}
