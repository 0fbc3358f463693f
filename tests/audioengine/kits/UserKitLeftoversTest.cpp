// What the start removes of stopped kit saves, and what it must keep: every
// file a record still needs, and anything it cannot be sure a save made.
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <utility>
#include <vector>

#include "KitTestSupport.h"
#include "audioengine/EngineSettingsKeys.h"
#include "audioengine/kits/UserKitFolder.h"
#include "audioengine/kits/UserKitLeftovers.h"

namespace {

namespace fs = std::filesystem;

// Lays out a kits folder and the stored kit records, runs UserKitLeftovers::remove(), and compares
// what remains with the expected files. Each case clears the folder, writes the records, makes its
// files and only then runs the removal, whose outcome depends on both. File contents never matter,
// only paths relative to the kits folder. The first test uses plain files and folders, the second
// puts links in their places.
class UserKitLeftoversTest : public KitFixture {
 protected:
  static constexpr const char* kRef = "20250102030405";
  std::string kits() const { return UserKitFolder::kits(); }
  void put(const std::string& relative) {
    const fs::path path = fs::path(kits()) / relative;
    fs::create_directories(path.parent_path());
    std::ofstream(path) << "bytes";
  }
  // The six samples of the kit under `folder` ("" for the kit's folder itself).
  void putSamples(const std::string& folder) {
    for (int n = 1; n <= 6; ++n)
      put(std::string(kRef) + "/" + (folder.empty() ? "" : folder + "/") +
          UserKitFolder::sampleName(kRef, n));
  }
  // Lists files and links but not folders, so an empty folder left behind does not show up here.
  std::set<std::string> left() const {
    std::set<std::string> files;
    // The link test comes first because is_directory() follows links, and a link to a folder would
    // otherwise be skipped. The iterator does not descend into linked folders, so files behind a
    // link are listed only under their real path.
    for (const auto& e : fs::recursive_directory_iterator(kits()))
      if (e.is_symlink() || !e.is_directory()) files.insert(e.path().lexically_relative(kits()).string());
    return files;
  }
  // The paths putSamples writes, built the same way; the two must change together.
  std::set<std::string> samplesIn(const std::string& folder) const {
    std::set<std::string> files;
    for (int n = 1; n <= 6; ++n)
      files.insert(std::string(kRef) + "/" + (folder.empty() ? "" : folder + "/") +
                   UserKitFolder::sampleName(kRef, n));
    return files;
  }
  // Replaces the whole stored list with one record. A null value leaves the folder key out, which
  // stands for a kit whose samples lie directly in its folder.
  void record(const tarvo::Value& samplesfolder) {
    tarvo::Value r = tarvo::Value::dictionary();
    r.set("ref", kRef);
    r.set("name", "kit");
    if (!samplesfolder.isNull()) r.set(UserKitFolder::kSamplesFolderKey, samplesfolder);
    tarvo::Value list = tarvo::Value::array();
    list.append(r);
    tarvo::UserDefaults::standard().setObject(EngineSettingsKeys::kUserKits, list);
  }
  // One record per ref, naming the given samples folder.
  void records(const std::vector<std::pair<std::string, std::string>>& refAndFolder) {
    // Unlike record(), this sets the folder key in each record, and no pairs at all store an empty
    // list instead of removing the setting.
    tarvo::Value list = tarvo::Value::array();
    for (const auto& [ref, folder] : refAndFolder) {
      tarvo::Value r = tarvo::Value::dictionary();
      r.set("ref", ref);
      r.set("name", "kit");
      r.set(UserKitFolder::kSamplesFolderKey, folder);
      list.append(r);
    }
    tarvo::UserDefaults::standard().setObject(EngineSettingsKeys::kUserKits, list);
  }
  void link(const std::string& relative, const std::string& target) {
    fs::create_directories((fs::path(kits()) / relative).parent_path());
    // The target is stored as given and resolves from the folder the link lies in: "../elsewhere"
    // inside a kit's folder means "elsewhere" in the kits folder.
    fs::create_symlink(target, fs::path(kits()) / relative);
  }
};

TEST_F(UserKitLeftoversTest, StoppedSavesAreRemovedAndWhatARecordNeedsStays) {
  const std::string kit = kRef;
  const std::string part = kit + "/" + UserKitFolder::sampleName(kRef, 3) + ".part";
  struct Case {
    const char* what;
    tarvo::Value samplesfolder;  // null: no record at all; "": a record without a folder
    std::function<void()> make;
    std::function<std::set<std::string>()> kept;
  };
  auto with = [](std::set<std::string> a, const std::set<std::string>& b) {
    a.insert(b.begin(), b.end());
    return a;
  };
  // The make and kept functions run later, inside the loop, once the folder has been cleared and
  // the record written.
  const std::vector<Case> cases = {
      {"a kit stored before the folders, and a piece of a sample", "",
       [&] {
         // The record names no folder, so the samples at the top are the ones in use and only the
         // unfinished piece goes.
         putSamples("");
         put(part);
       },
       [&] { return samplesIn(""); }},
      {"a kit in folder 2, its old folder, a folder being written and older samples at the top", "2",
       [&] {
         // Folder 2 is complete and named by the record, so the top samples, folder 1 and the
         // unfinished folder 3 can all go.
         putSamples("");
         putSamples("1");
         putSamples("2");
         put(kit + "/3.part/" + UserKitFolder::sampleName(kRef, 1));
       },
       [&] { return samplesIn("2"); }},
      {"a new kit whose record was written before its mark went", "1",
       [&] {
         // The record vouches for the kit, so only the mark is removed. Without a record the same
         // mark condemns the whole folder, as a later case shows.
         putSamples("1");
         put(kit + "/" + UserKitFolder::kUnsavedMark);
       },
       [&] { return samplesIn("1"); }},
      {"a record naming a folder that is missing", "2",
       [&] {
         // With folder 2 missing, the other samples may be the only ones left, so both sets stay.
         putSamples("");
         putSamples("1");
       },
       [&] { return with(samplesIn(""), samplesIn("1")); }},
      {"a record naming a refused folder", "../1",
       [&] {
         // A name that cannot be resolved to a folder stops the cleaning of this kit altogether:
         // even the unfinished piece stays, which the first case removes.
         putSamples("1");
         put(part);
       },
       [&] { return with(samplesIn("1"), {part}); }},
      {"a new kit whose record was never written", tarvo::Value(),
       [&] {
         // The mark together with the missing record is what allows removal. The next case has
         // neither and keeps its samples.
         put(kit + "/" + UserKitFolder::kUnsavedMark);
         put(kit + "/1.part/" + UserKitFolder::sampleName(kRef, 1));
       },
       [] { return std::set<std::string>{}; }},
      {"a kit folder without a record or a mark", tarvo::Value(), [&] { putSamples(""); },
       [&] { return samplesIn(""); }},
      {"folders whose names are not refs", tarvo::Value(),
       [&] {
         // Even a mark does not help here: a folder whose name is not a ref is left untouched.
         put("notes/.unsaved");
         put("2025/1/x.caf");
       },
       [] {
         return std::set<std::string>{"notes/.unsaved", "2025/1/x.caf"};
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(kits());
    // Three situations come out of one field: null removes the setting, an empty string stores a
    // record without the folder key, and other text is stored as the folder name.
    if (c.samplesfolder.isNull())
      tarvo::UserDefaults::standard().removeObjectForKey(EngineSettingsKeys::kUserKits);
    else
      record(c.samplesfolder.asString().empty() ? tarvo::Value() : c.samplesfolder);
    c.make();
    UserKitLeftovers::remove();
    EXPECT_EQ(left(), c.kept());
  }
  // An empty kit folder without a record goes too.
  fs::remove_all(kits());
  tarvo::UserDefaults::standard().removeObjectForKey(EngineSettingsKeys::kUserKits);
  // Checked apart from the table because left() cannot see an empty folder.
  fs::create_directories(fs::path(kits()) / kit);
  UserKitLeftovers::remove();
  EXPECT_FALSE(fs::exists(fs::path(kits()) / kit));
}

// A link in the kits' folders is never followed nor removed, and what a
// record reaches through one is never taken for what a stopped save left.
TEST_F(UserKitLeftoversTest, LinksAreNeitherFollowedNorRemoved) {
  const std::string kit = kRef;
  const std::string other = "20250102030406";
  // Takes the folder relative to the kits folder, not to one kit, so samples named for the second
  // ref can be expected inside the first kit's folder.
  auto otherSamplesIn = [&](const std::string& folder) {
    std::set<std::string> files;
    for (int n = 1; n <= 6; ++n) files.insert(folder + "/" + UserKitFolder::sampleName(other, n));
    return files;
  };
  auto with = [](std::set<std::string> a, const std::set<std::string>& b) {
    a.insert(b.begin(), b.end());
    return a;
  };
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> records;
    std::function<void()> make;
    std::function<std::set<std::string>()> kept;
  };
  const std::vector<Case> cases = {
      {"a record naming a link to the kit's own folder, beside a numbered folder",
       {{kit, "1"}},
       [&] {
         // Folder 1 leads back to the kit's own folder, so the samples in use are the ones at the
         // top. Were 1 a real folder, they and folder 2 would be removed as old.
         putSamples("");
         putSamples("2");
         link(kit + "/1", ".");
       },
       [&] { return with(with(samplesIn(""), samplesIn("2")), {kit + "/1"}); }},
      {"a record naming a link to a folder of another kit that no record of its own names",
       {{kit, "3"}, {other, "1"}},
       [&] {
         // The first kit's record names folder 3, which alone would make folder 2 a leftover. The
         // second kit reaches its samples there through its link, so folder 2 must stay.
         putSamples("3");
         for (const std::string& f : otherSamplesIn(kit + "/2")) put(f);
         link(other + "/1", "../" + kit + "/2");
       },
       [&] { return with(with(samplesIn("3"), otherSamplesIn(kit + "/2")), {other + "/1"}); }},
      {"links where a sample, a folder being written and a numbered folder would be",
       {{kit, "1"}},
       [&] {
         // Real entries in these three places would be removed beside a complete folder 1. As
         // links they stay, and so does the file they lead to.
         putSamples("1");
         put("elsewhere/x.caf");
         link(kit + "/" + UserKitFolder::sampleName(kRef, 1), "../elsewhere/x.caf");
         link(kit + "/2.part", "../elsewhere");
         link(kit + "/3", "../elsewhere");
       },
       [&] {
         return with(samplesIn("1"), {kit + "/" + UserKitFolder::sampleName(kRef, 1), kit + "/2.part",
                                      kit + "/3", "elsewhere/x.caf"});
       }},
      {"a kit folder that is a link to a folder holding a new kit's mark",
       {},
       [&] {
         // A real folder with this mark and no record would be deleted. Here neither the link nor
         // the marked folder behind it may go.
         put(std::string("elsewhere/") + UserKitFolder::kUnsavedMark);
         link(kit, "elsewhere");
       },
       [&] {
         return std::set<std::string>{kit, std::string("elsewhere/") + UserKitFolder::kUnsavedMark};
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(kits());
    records(c.records);
    c.make();
    UserKitLeftovers::remove();
    EXPECT_EQ(left(), c.kept());
  }
}

}  // namespace
