// Start-up sweep of the temporary folders that earlier runs left behind. Only
// folders nobody holds the lock of are touched (a second running instance keeps
// its own). A non-empty "session.wav" in one of them (a take that was never
// exported, or one a crash or a quit interrupted) is first moved into Documents
// as "Recovered recording <date>.wav"; then the folder is removed.
#pragma once

#include <ctime>
#include <string>
#include <vector>

class RecordingRecovery {
 public:
  // Sweeps the earlier runs' folders; answers the paths of the recovered files.
  static std::vector<std::string> sweepEarlierRuns();
  // "Recovered recording 2026-02-01 09-05-03.wav" for that local time.
  static std::string recoveredName(std::time_t when);

 private:
  static std::string recover(const std::string& sessionFile);
};
