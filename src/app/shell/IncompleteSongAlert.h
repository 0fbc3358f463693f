// Tells the user that a song opened with parts left out: how many, that it
// stays locked so that its file is never written over, and that Duplicate in
// the padlock's menu makes an editable copy of what opened. Shown once per opening
// ("SONG_LOAD_INCOMPLETE"), and again when such a song is asked to unlock.
// A song whose file is write-protected gets the same alert, saying so
// ("SONG_WRITE_PROTECTED"). Main thread only.
#pragma once

#include <cstddef>
#include <string>

#include "platform/foundation/ObserverToken.h"

class IncompleteSongAlert {
 public:
  IncompleteSongAlert();
  static void show(const std::string& filename, size_t unread);
  static void showWriteProtected(const std::string& filename);

 private:
  tarvo::ObserverToken observer_, protectedobserver_;
};
