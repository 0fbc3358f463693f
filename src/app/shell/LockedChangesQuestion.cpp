/*
 * Puts a two-button alert on screen and hands the chosen button to the caller's callback.
 */
#include "app/shell/LockedChangesQuestion.h"

#include <string>
#include <vector>

#include "app/shell/AppAlert.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Strings.h"

using tarvo::Strings;

void LockedChangesQuestion::ask(std::function<void(Answer)> answered) {
  asking_ = true;
  std::weak_ptr<int> alive = alive_;
  auto alert = std::make_shared<tarvo::AlertView>(
      "", Strings::localized("Stage - Keep changes"), Strings::localized("Stage - Keep"),
      std::vector<std::string>{Strings::localized("Stage - Leave changes")},
      [this, alive, answered = std::move(answered)](tarvo::AlertView&, int index) {
        // With the owner gone the weak pointer is empty, so nothing below touches a dead this.
        if (!alive.lock()) return;
        asking_ = false;
        // Only index 1 counts as Leave; anything else keeps the changes.
        answered(index == kLeave ? kLeave : kKeep);
      });
  alert->setDestructiveButtonIndex(kLeave);  // the changes are gone
  AppAlert::present(alert);
}
