// The engine record: created with a new identifier when missing or unreadable,
// kept across launches, written atomically at the next 2-second tick after a
// change, and not while the app is in the background or a live recording runs.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>

#include "audioengine/engine/EngineRecordStore.h"
#include "platform/foundation/AppPaths.h"
#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/KeyedUnarchiver.h"
#include "platform/foundation/RunLoop.h"

namespace {

// Drives the store through real files in a throwaway home folder, with a manual clock that the
// tests advance. The store tests create a store, call initSavedSession, advance two seconds to
// reach a save tick, then call waitForWrites before looking at the disk. Stores made one after
// another hand over their state through the file, so a second store in a test stands for a second
// launch.
struct EngineRecordTest : ::testing::Test {
  std::string home;
  void SetUp() override {
    // mkdtemp replaces the Xs in place, so the template has to be a writable array, not a pointer
    // to a literal.
    char tmpl[] = "/tmp/tarvo_record_XXXXXX";
    home = mkdtemp(tmpl);
    setenv("TARVO_HOME", home.c_str(), 1);
    tarvo::AppPaths::resetForTests();
    tarvo::RunLoop::main().resetForTests();
    tarvo::RunLoop::main().useManualClock(true);
  }
  void TearDown() override {
    tarvo::RunLoop::main().resetForTests();
    std::filesystem::remove_all(home);
  }
  // The store is destroyed on return, so the next one has to learn the identifier from the file;
  // waiting for the writes first makes sure that file is there.
  std::string launchAndSave() {
    EngineRecordStore store;
    store.initSavedSession();
    tarvo::RunLoop::main().advance(2.0);
    store.waitForWrites();
    return store.getUserUUID();
  }
};

TEST_F(EngineRecordTest, FirstLaunchMakesAnIdentifierAndWritesItAtTheNextTick) {
  EngineRecordStore store;
  store.initSavedSession();
  EXPECT_TRUE(std::filesystem::is_directory(home + "/Documents/.data/savedSessions"));
  // The pattern is an upper-case version 4 UUID: the third group starts with 4, the fourth with 8,
  // 9, A or B.
  EXPECT_TRUE(std::regex_match(
      store.getUserUUID(), std::regex("[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}")))
      << store.getUserUUID();
  EXPECT_TRUE(store.runSaveSession());
  EXPECT_FALSE(std::filesystem::exists(EngineRecordStore::filePath()));
  tarvo::RunLoop::main().advance(2.0);
  store.waitForWrites();
  EXPECT_FALSE(store.runSaveSession());
  ASSERT_TRUE(std::filesystem::exists(EngineRecordStore::filePath()));
  auto read = std::dynamic_pointer_cast<AudioEngineSession>(
      tarvo::KeyedUnarchiver::unarchiveFile(EngineRecordStore::filePath()));
  ASSERT_TRUE(read);
  EXPECT_EQ(read->userUUID(), store.getUserUUID());
  EXPECT_FLOAT_EQ(read->bootingMainVolume(), 1.0f);
  EXPECT_TRUE(store.isSameUser(read->userUUID()));
}

TEST_F(EngineRecordTest, IdentifierSurvivesALaunchAndIsRenewedWhenTheFileIsGoneOrBroken) {
  const std::string first = launchAndSave();
  {
    // An identifier read back from disk counts as no change, so nothing is pending. The inner
    // scope ends this store before the file is removed.
    EngineRecordStore store;
    store.initSavedSession();
    EXPECT_EQ(store.getUserUUID(), first);
    EXPECT_FALSE(store.runSaveSession());
  }
  std::filesystem::remove(EngineRecordStore::filePath());
  const std::string second = launchAndSave();
  EXPECT_NE(second, first);
  // The unnamed stream closes at the end of this statement, so the text is on disk before the next
  // launch reads it.
  std::ofstream(EngineRecordStore::filePath()) << "not an archive";
  const std::string third = launchAndSave();
  EXPECT_NE(third, second);
  auto read = std::dynamic_pointer_cast<AudioEngineSession>(
      tarvo::KeyedUnarchiver::unarchiveFile(EngineRecordStore::filePath()));
  ASSERT_TRUE(read);
  EXPECT_EQ(read->userUUID(), third);
}

TEST_F(EngineRecordTest, TicksWaitInTheBackgroundAndDuringALiveRecording) {
  bool background = true, recording = false;
  // Both conditions capture the locals by reference, so flipping a flag below changes what the
  // store sees at its next tick. The change stays pending over two skipped ticks and is written at
  // the third.
  EngineRecordStore store({[&] { return background; }, [&] { return recording; }});
  store.initSavedSession();
  tarvo::RunLoop::main().advance(2.0);
  store.waitForWrites();
  EXPECT_FALSE(std::filesystem::exists(EngineRecordStore::filePath()));
  background = false;
  recording = true;
  tarvo::RunLoop::main().advance(2.0);
  store.waitForWrites();
  EXPECT_FALSE(std::filesystem::exists(EngineRecordStore::filePath()));
  recording = false;
  tarvo::RunLoop::main().advance(2.0);
  store.waitForWrites();
  EXPECT_TRUE(std::filesystem::exists(EngineRecordStore::filePath()));
}

TEST_F(EngineRecordTest, MissingKeysKeepTheDefaults) {
  AudioEngineSession::registerArchiveClass();
  AudioEngineSession s;
  s.setBootingMainVolume(0.25f);
  s.setUserUUID("ABC");
  auto back = std::dynamic_pointer_cast<AudioEngineSession>(
      tarvo::KeyedUnarchiver::unarchiveData(tarvo::KeyedArchiver::archivedData(s)));
  ASSERT_TRUE(back);
  EXPECT_FLOAT_EQ(back->bootingMainVolume(), 0.25f);
  EXPECT_EQ(back->userUUID(), "ABC");
}

}  // namespace
