// The mark of a button whose web service has no settings yet: a small
// "NOT SET UP" line under the button's title (which moves up to make room),
// aligned as the title is. Made on first use; main thread only.
#pragma once

class MButton;
namespace tarvo {
class Label;
}

class NotSetUpMark {
 public:
  // Shows or hides the mark on `button`.
  static void set(MButton& button, bool notsetup);
  // The mark's label, or null while the button has never been marked.
  static tarvo::Label* of(const MButton& button);
  // Whether the mark shows on `button`.
  static bool shown(const MButton& button);

 private:
  static constexpr int kTag = 0x4E535550;
};
