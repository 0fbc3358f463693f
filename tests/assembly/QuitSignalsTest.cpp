// The real `tarvo` program, with and without its window, told to end by a
// signal from outside (a terminal's Ctrl-C, a closed terminal, a session that
// ends): it quits as the window's close does, saving its settings and
// removing its run folder.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "assembly/AppProcess.h"
#include "audioengine/EngineSettingsKeys.h"
#include "platform/foundation/BinaryPlist.h"
#include "platform/foundation/RunFolderLock.h"

namespace {

namespace fs = std::filesystem;

// The settings file's dictionary; null when it is missing or unreadable.
tarvo::Value settingsIn(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::optional<tarvo::Value> settings = tarvo::BinaryPlist::read(bytes);
  return settings ? *settings : tarvo::Value();
}

std::vector<std::string> runFolders(const std::string& home) {
  std::vector<std::string> found;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(home + "/tmp", ec))
    if (e.path().filename().string().rfind(tarvo::RunFolderLock::kPrefix, 0) == 0)
      found.push_back(e.path().string());
  return found;
}

TEST(QuitSignals, EachEndsTheAppCleanlyWithOrWithoutItsWindow) {
  struct Case {
    bool headless;
    int sig;
  };
  const Case cases[] = {{true, SIGTERM},  {true, SIGINT},  {true, SIGHUP},
                        {false, SIGTERM}, {false, SIGINT}, {false, SIGHUP}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.headless ? "headless, " : "window, ") + strsignal(c.sig));
    char tmpl[] = "/tmp/tarvo_signals_XXXXXX";
    const std::string dir = mkdtemp(tmpl);
    fs::create_directories(dir + "/home");
    fs::create_directories(dir + "/config");
    {
      AppProcess app(dir, c.headless ? std::vector<std::string>{"--headless"} : std::vector<std::string>{},
                     AppProcess::environmentIn(dir));
      ASSERT_TRUE(app.started());
      // Signalled only once its first frame is out: the app is up and its run folder made.
      ASSERT_TRUE(app.waitForOutput("first frame presented")) << app.out() << app.err();
      ASSERT_EQ(runFolders(dir + "/home").size(), 1u);
      ASSERT_TRUE(app.signal(c.sig));
      EXPECT_EQ(app.waitForExit(), 0) << app.out() << app.err();
    }
    EXPECT_TRUE(runFolders(dir + "/home").empty());
    // The MIDI-learn map goes into the settings in memory (at once on quitting,
    // else at its save timer's tick) and reaches the file only with the
    // settings' save as the app ends.
    EXPECT_TRUE(settingsIn(dir + "/home/config/defaults.plist").contains(EngineSettingsKeys::kMidiMap));
    fs::remove_all(dir);
  }
}

}  // namespace
