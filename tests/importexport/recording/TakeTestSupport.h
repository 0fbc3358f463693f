// Test helpers for takes across runs: a run of the recorder in a forked child
// killed with SIGKILL mid-take, the run folders in the temporary root, the
// files of a folder by the start of their names, and the data bytes of a
// 16-bit stereo WAVE.
#pragma once

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "audioengine/recording/LiveRecController.h"
#include "platform/audio/AsyncAudioFileWriter.h"
#include "platform/foundation/AppPaths.h"
#include "platform/foundation/RunFolderLock.h"

namespace taketest {

struct KilledRun {
  int refreshes = 0;         // header refreshes the child reported
  uint64_t refreshedTo = 0;  // the frames the last one announced
  bool killed = false;       // the child ended by the signal
};

// Forks a child that is a run of its own (a new run folder, locked): it calls
// `start` (false: it gives up), then `step` (which renders a buffer) over and
// over, each time waiting until the writer has put every whole block the live
// recorder took on disk. After `refreshes` refreshes of the take's header it
// goes on until the file holds frames past the last refresh (well short of the
// next one), says so and waits; the parent then kills it with SIGKILL and
// reaps it. The child never returns, and dies with the parent.
inline KilledRun recordInAChildAndKillIt(const std::function<bool()>& start, const std::function<void()>& step,
                                         int refreshes) {
  KilledRun run;
  int out[2];
  if (pipe(out) != 0) return run;
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child < 0) return run;
  if (child == 0) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    close(out[0]);
    tarvo::AppPaths::resetForTests();
    if (!start()) _exit(1);
    LiveRecController& live = LiveRecController::instance();
    auto framesOnDisk = [&] {
      std::error_code ec;
      const uintmax_t size = std::filesystem::file_size(live.temporaryFilePath(), ec);
      return ec || size < 44 ? uint64_t{0} : uint64_t((size - 44) / 4);
    };
    auto say = [&](const std::string& line) {
      if (write(out[1], line.data(), line.size()) != ssize_t(line.size())) _exit(1);
    };
    uint64_t reported = 0;
    int seen = 0;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(600);
    while (std::chrono::steady_clock::now() < until) {
      step();
      const uint64_t whole = live.processedFramesCount / tarvo::AsyncAudioFileWriter::kBlockFrames *
                             tarvo::AsyncAudioFileWriter::kBlockFrames;
      const auto settled = std::chrono::steady_clock::now() + std::chrono::seconds(60);
      while (framesOnDisk() < whole && std::chrono::steady_clock::now() < settled)
        std::this_thread::sleep_for(std::chrono::microseconds(200));
      const uint64_t refreshed = live.framesAtLastHeaderRefresh();
      if (refreshed != reported) {
        reported = refreshed;
        ++seen;
        say("refreshed " + std::to_string(refreshed) + "\n");
      }
      if (seen >= refreshes && framesOnDisk() > refreshed) {
        say("ready\n");
        for (;;) pause();
      }
    }
    _exit(1);
  }
  close(out[1]);
  FILE* lines = fdopen(out[0], "r");
  char line[64];
  unsigned long long frames = 0;
  while (std::fgets(line, sizeof line, lines) && std::strcmp(line, "ready\n") != 0)
    if (std::sscanf(line, "refreshed %llu", &frames) == 1) {
      ++run.refreshes;
      run.refreshedTo = frames;
    }
  kill(child, SIGKILL);
  int status = 0;
  waitpid(child, &status, 0);
  std::fclose(lines);
  run.killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
  return run;
}

inline std::vector<std::string> filesStartingWith(const std::string& folder, const std::string& prefix) {
  std::vector<std::string> found;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(folder, ec))
    if (e.path().filename().string().rfind(prefix, 0) == 0) found.push_back(e.path().string());
  return found;
}

// The run folders in the temporary root, whoever holds them.
inline std::vector<std::string> runFolders() {
  return filesStartingWith(tarvo::AppPaths::temporaryRoot(), tarvo::RunFolderLock::kPrefix);
}

// The data bytes of a 16-bit stereo WAVE whose header is 44 bytes long, as far
// as they make whole frames.
inline std::vector<char> dataBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (bytes.size() < 44) return {};
  bytes.erase(bytes.begin(), bytes.begin() + 44);
  bytes.resize(bytes.size() / 4 * 4);
  return bytes;
}

// The whole frames of the take that another run left in its run folder.
inline std::vector<char> takeLeftByAnotherRun() {
  for (const std::string& folder : runFolders()) {
    const std::string take = folder + "/" + LiveRecController::kTemporaryFileName;
    if (folder != tarvo::AppPaths::temporary() && std::filesystem::exists(take)) return dataBytes(take);
  }
  return {};
}

}  // namespace taketest
