// The run folders' takes and their end. A take still being recorded when its
// run ended (a crash, a kill, a quit mid-take: the live recorder's in-progress
// mark stands beside it) is moved into Documents as "Recovered recording
// <date>.wav", its header set to every whole frame in the file; a take that
// ended is the export popup's and goes with its folder. At start-up every
// earlier run's folder nobody holds the lock of is swept (a second running
// instance keeps its own); a clean quit sweeps its own.
#pragma once

#include <ctime>
#include <string>
#include <vector>

class RecordingRecovery {
 public:
  // Sweeps the earlier runs' folders; answers the paths of the recovered files.
  static std::vector<std::string> sweepEarlierRuns();
  // The app quits cleanly (after the live recorder finished a take the quit
  // interrupted): recovers that take and removes this run's folder. A folder
  // that holds a mail hand-over stays until the next start's sweep, for the
  // mail client may not have read its attachment yet. Answers the recovered
  // file's path, or "".
  static std::string closeThisRun();
  // The stage page went away mid-take (home, the tutorial) and the live
  // recorder finished the take still marked as in progress: it is moved into
  // Documents as a quit moves it. Answers the file's path, or "" when there
  // was none or it could not be moved (it then stays for the quit to retry).
  static std::string keepInterruptedTake();
  // "Recovered recording 2026-02-01 09-05-03.wav" for that local time.
  static std::string recoveredName(std::time_t when);

 private:
  // Moves the folder's interrupted take into Documents: its path, "" when
  // there was none, kNotMoved when it could not be moved (the folder keeps it).
  static std::string recover(const std::string& folder);
  static constexpr const char* kNotMoved = "-";
};
