// The kit manager's loads reach the engine's sample slots: the built-in kits from
// the built bundle, a user kit from its folder in the documents.
#include <sndfile.h>

#include <filesystem>

#include "KitTestSupport.h"
#include "audioengine/EngineSettingsKeys.h"
#include "audioengine/engine/AudioEngine.h"
#include "platform/audio/OfflineAudioBackend.h"

namespace {

namespace fs = std::filesystem;

// Checks kit loads through the real engine, telling which sample landed in a slot by its length:
// framesOf reads a file's frame count with libsndfile and the tests compare it with the slot's.
// The fixture points the resources at the built bundle, takes away the sample loader and starts
// the engine on an offline backend before each test. A test then stores kit records in the user
// defaults if it needs them, sets the triangle's kit index and calls its load, or calls reset for
// all four families. A file that can't be opened counts as 0 frames.
uint32_t framesOf(const std::string& path) {
  SF_INFO info{};
  SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
  if (!f) return 0;
  sf_close(f);
  return static_cast<uint32_t>(info.frames);
}

class KitEngineLoadTest : public KitFixture {
 protected:
  void SetUp() override {
    KitFixture::SetUp();
    // The final 1 makes setenv replace a value the environment already holds.
    setenv("TARVO_RESOURCES", TARVO_BUILD_RESOURCES, 1);
    tarvo::AppPaths::resetForTests();
    MKitManager::setSampleLoader(nullptr);  // the engine
    AudioEngine::resetForTests();
    AudioEngine& e = AudioEngine::instance();
    // The factory goes in before initEngine, so the engine starts on the offline backend and needs
    // no audio device.
    e.setBackendFactory([] { return std::make_unique<tarvo::OfflineAudioBackend>(); });
    e.initEngine();
  }
  void TearDown() override {
    // Undoes SetUp in reverse: the engine first, then the base fixture under it.
    AudioEngine::resetForTests();
    KitFixture::TearDown();
  }
};

TEST_F(KitEngineLoadTest, ResetFillsAllTwentyFourSlotsFromTheBundle) {
  MKitManager& m = MKitManager::instance();
  m.reset();
  AudioEngine& e = AudioEngine::instance();
  // The kits of set zero in family order: circle, square, triangle, rectangle.
  const char* refs[4] = {"marimba", "xylo", "celesta", "mallet_rec"};
  for (int slot = 0; slot < 24; ++slot) {
    SCOPED_TRACE(slot);
    // Six slots to a family: slot 13 gives refs[2] and 13 % 6 + 1 = 2, so celesta_2.caf.
    std::string file = std::string(TARVO_BUILD_RESOURCES) + "/" + refs[slot / 6] + "_" +
                       std::to_string(slot % 6 + 1) + ".caf";
    ASSERT_NE(e.audioData(slot), nullptr);
    // Nothing waits between reset and this check, so the load must be complete when reset returns.
    EXPECT_FALSE(e.audioData(slot)->isLoading());
    // Rules out an empty slot matching a file that could not be opened, since both would read 0.
    EXPECT_GT(e.audioData(slot)->lengthInFrames(), 0u);
    EXPECT_EQ(e.audioData(slot)->lengthInFrames(), framesOf(file));
  }
}

TEST_F(KitEngineLoadTest, UserKitLoadsFromItsDocumentsFolder) {
  const std::string ref = "20240506070809";
  fs::path folder = fs::path(tarvo::AppPaths::documents()) / ".data" / "userkit" / ref;
  fs::create_directories(folder);
  // Copy six bundle samples under the user kit's names.
  for (int n = 1; n <= 6; ++n) {
    fs::copy_file(std::string(TARVO_BUILD_RESOURCES) + "/xylo_" + std::to_string(n) + ".caf",
                  folder / (ref + "_" + std::to_string(n) + ".caf"));
  }
  tarvo::Value kit = tarvo::Value::dictionary();
  kit.set("ref", ref);
  kit.set("name", "copied");
  kit.set("type", "melodic");
  tarvo::Value kits = tarvo::Value::array();
  kits.append(kit);
  // Stored before the test first asks for the manager, so no refreshkits is needed.
  tarvo::UserDefaults::standard().setObject(EngineSettingsKeys::kUserKits, kits);

  MKitManager& m = MKitManager::instance();
  // 86 built-in kits plus this one, which puts the user kit at index 86.
  ASSERT_EQ(m.getkitscount(), 87);
  m.setTrianglekitindex(86);
  m.triangleloadkit();
  AudioEngine& e = AudioEngine::instance();
  for (int n = 1; n <= 6; ++n) {
    SCOPED_TRACE(n);
    // The triangle is family 2, so its slots start at 2 * 6 = 12 and sample 6 lands in slot 17.
    EXPECT_EQ(e.audioData(12 + n - 1)->lengthInFrames(),
              framesOf(std::string(TARVO_BUILD_RESOURCES) + "/xylo_" + std::to_string(n) + ".caf"));
  }
}

// A record naming a numbered folder loads the samples in it; a record naming
// a folder that fails the check reads nothing (not even the folder the name
// leads to), and its family keeps the samples it had.
TEST_F(KitEngineLoadTest, AUserKitLoadsFromTheFolderItsRecordNames) {
  const std::string ref = "20240506070810";
  const fs::path folder = MKitManager::userkitfolder(ref);
  auto bundled = [](const std::string& kit, int n) {
    return std::string(TARVO_BUILD_RESOURCES) + "/" + kit + "_" + std::to_string(n) + ".caf";
  };
  fs::create_directories(folder / "3");
  // Where "../3" would lead from the kit's folder. It gets celesta samples under the right names,
  // so reading them would show up as a changed length.
  fs::create_directories(folder / ".." / "3");
  for (int n = 1; n <= 6; ++n) {
    const std::string name = ref + "_" + std::to_string(n) + ".caf";
    fs::copy_file(bundled("xylo", n), folder / "3" / name);
    fs::copy_file(bundled("celesta", n), folder / ".." / "3" / name);
    // The lengths have to differ, or the checks below could not tell the two kits apart.
    ASSERT_NE(framesOf(bundled("celesta", n)), framesOf(bundled("xylo", n)));
  }
  struct Case {
    const char* samplesfolder;
    const char* heard;
  } cases[] = {{"3", "xylo"}, {"../3", "xylo"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.samplesfolder);
    tarvo::Value kit = tarvo::Value::dictionary();
    kit.set("ref", ref);
    kit.set("name", "numbered");
    kit.set("type", "melodic");
    kit.set("samplesfolder", c.samplesfolder);
    tarvo::Value kits = tarvo::Value::array();
    kits.append(kit);
    tarvo::UserDefaults::standard().setObject(EngineSettingsKeys::kUserKits, kits);
    MKitManager& m = MKitManager::instance();
    // On the second pass the manager already exists, so it has to be told to read the changed
    // record.
    m.refreshkits();
    m.setTrianglekitindex(86);
    m.triangleloadkit();
    for (int n = 1; n <= 6; ++n)
      EXPECT_EQ(AudioEngine::instance().audioData(12 + n - 1)->lengthInFrames(),
                framesOf(bundled(c.heard, n)))
          << n;
  }
}

// A stored record whose ref is not 7 or 14 digits keeps its place in the kit
// table, so the indexes of the kits after it hold, but nothing on disk is
// read for it: its family keeps the samples it had.
TEST_F(KitEngineLoadTest, RecordsWithOtherRefsKeepTheirPlaceAndNothingIsReadForThem) {
  // The last two are all digits, but 20 and 13 of them, so only their length rules them out.
  const std::vector<std::string> badRefs = {"", "..", "/", "abc", "12345678901234567890", "2024050607080"};
  tarvo::Value kits = tarvo::Value::array();
  for (const std::string& ref : badRefs) {
    // These three don't name a folder of their own under userkit. The other refs get a complete
    // set of celesta samples, so a load that wrongly read them would be noticed.
    if (!ref.empty() && ref != ".." && ref != "/") {
      fs::path folder = fs::path(tarvo::AppPaths::documents()) / ".data" / "userkit" / ref;
      fs::create_directories(folder);
      for (int n = 1; n <= 6; ++n)
        fs::copy_file(std::string(TARVO_BUILD_RESOURCES) + "/celesta_" + std::to_string(n) + ".caf",
                      folder / (ref + "_" + std::to_string(n) + ".caf"));
    }
    tarvo::Value kit = tarvo::Value::dictionary();
    kit.set("ref", ref);
    kit.set("name", "bad");
    kit.set("type", "melodic");
    kits.append(kit);
  }
  tarvo::Value good = tarvo::Value::dictionary();
  good.set("ref", "1234567");
  good.set("name", "seven");
  good.set("type", "rythmic");
  kits.append(good);
  tarvo::UserDefaults::standard().setObject(EngineSettingsKeys::kUserKits, kits);

  MKitManager& m = MKitManager::instance();
  // 86 built-in kits and six bad records put the good one at 92. Had a bad record been dropped, it
  // would have moved down.
  const int goodIndex = MKitManager::builtinKitsCount + int(badRefs.size());
  ASSERT_EQ(m.getkitscount(), goodIndex + 1);
  EXPECT_EQ(m.getkitsrefatindex(goodIndex), "1234567");
  EXPECT_EQ(m.getkitsrefindex("1234567"), goodIndex);

  // Fills the triangle with known samples first, as "keeps what it had" can only be seen against a
  // known length.
  m.setTrianglekitindex(1);  // xylo
  m.triangleloadkit();
  AudioEngine& e = AudioEngine::instance();
  const uint32_t xylo1 = framesOf(std::string(TARVO_BUILD_RESOURCES) + "/xylo_1.caf");
  ASSERT_EQ(e.audioData(12)->lengthInFrames(), xylo1);
  for (size_t i = 0; i < badRefs.size(); ++i) {
    SCOPED_TRACE(badRefs[i]);
    m.setTrianglekitindex(MKitManager::builtinKitsCount + int(i));
    m.triangleloadkit();
    EXPECT_EQ(e.audioData(12)->lengthInFrames(), xylo1);
  }
}

}  // namespace
