// The keys that stand for the interface's own controls:
//  - Escape closes what is on top: the alert (as its cancel button does, or its
//    only button; never when that button throws something away), else the
//    open popup (as its close control does; the kit sets, mixer, effects,
//    settings and scale editor as a tap on the dim layer does), else on the
//    stage page the selected object's tools (as a tap on empty stage does),
//    else the song (the back button). While the tutorial runs it closes
//    alerts only.
//  - Return presses the alert's default button (its only one, or the one
//    after Cancel; Cancel where that one would delete or drop something), the
//    tutorial running or not.
//  - Ctrl+Z presses the stage's undo button, on the stage page with nothing
//    over the stage and no tutorial running.
// The popups and the undo button are built by the layers above: whoever builds
// one registers here what its control does. Main thread only.
#pragma once

#include <functional>
#include <string>

class KeyCommands {
 public:
  // A key went down (by the window's key name) with these modifier keys held
  // (Window::kCtrl, Window::kShift); true when it did something.
  static bool keydown(const std::string& name, unsigned modifiers);

  // What the popup's close control does (null: the popup has none).
  static void setPopupClose(int popupid, std::function<void()> close);
  static void setUndo(std::function<void()> undo);
  // Forgets every action: the app is quitting, or a test starts.
  static void reset();

 private:
  static bool escape();
  static bool defaultbutton();
  static bool undo();
};
