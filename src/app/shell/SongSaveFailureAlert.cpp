// SongSaveFailureAlert: one alert per streak of failed saves.
#include "app/shell/SongSaveFailureAlert.h"

#include "app/shell/AppAlert.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Strings.h"
#include "stage/StageNotifications.h"

// Both callbacks capture this; their tokens sit in observers_, the last member declared and so the
// first destroyed.
SongSaveFailureAlert::SongSaveFailureAlert(std::function<std::string()> cause) : cause_(std::move(cause)) {
  auto& nc = tarvo::NotificationCenter::defaultCenter();
  observers_.push_back(
      nc.addObserver(StageNotifications::kSongSaveFailed, [this](const tarvo::Notification&) { failed(); }));
  observers_.push_back(nc.addObserver(StageNotifications::kSongSaved,
                                      [this](const tarvo::Notification&) { streak_ = false; }));
}

void SongSaveFailureAlert::failed() {
  // Failure, failure, save, failure shows two alerts, for the first and the last. Under a Quiet
  // the return comes before streak_ is set, so the next ordinary failure still shows.
  if (depth_ > 0 || streak_) return;
  streak_ = true;
  // A missing cause function gives an empty reason, which message() replaces with the
  // unknown-cause text.
  AppAlert::showError(message("Stage - Save failed", cause_ ? cause_() : std::string()));
}

std::string SongSaveFailureAlert::message(const std::string& key, const std::string& cause) {
  return AppAlert::format(key, cause.empty() ? tarvo::Strings::localized("Stage - Unknown cause") : cause);
}
