// IncompleteSongAlert: the alert naming the song and what it lost.
#include "app/shell/IncompleteSongAlert.h"

#include "app/shell/AppAlert.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Strings.h"
#include "stage/StageNotifications.h"

IncompleteSongAlert::IncompleteSongAlert()
    : observer_(tarvo::NotificationCenter::defaultCenter().addObserver(
          StageNotifications::kSongLoadIncomplete, [](const tarvo::Notification& n) {
            // This notification's object is keyed, holding the file name and the count of unread
            // parts, while the write-protected one carries the file name alone.
            show(n.object.stringFor("filename"), static_cast<size_t>(n.object["unread"].asInt()));
          })),
      protectedobserver_(tarvo::NotificationCenter::defaultCenter().addObserver(
          StageNotifications::kSongWriteProtected,
          [](const tarvo::Notification& n) { showWriteProtected(n.object.asString()); })) {}

void IncompleteSongAlert::show(const std::string& filename, size_t unread) {
  std::string text = AppAlert::format("Stage - Incomplete song", filename);
  const size_t at = text.find("%d");
  // Puts the count in place of the first "%d", so 3 unread parts show as "3". The npos test
  // matters because replace would throw on a text without the placeholder.
  if (at != std::string::npos) text.replace(at, 2, std::to_string(unread));
  AppAlert::show("", text);
}

void IncompleteSongAlert::showWriteProtected(const std::string& filename) {
  AppAlert::show("", AppAlert::format("Stage - Write-protected song", filename));
}
