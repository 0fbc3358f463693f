// Where a kit record places its samples: the kit's folder itself for a record
// without a folder name, a numbered folder inside it, or nowhere for any
// other name.
#include "KitTestSupport.h"
#include "audioengine/kits/UserKitFolder.h"

namespace {

class UserKitFolderTest : public KitFixture {
 protected:
  static constexpr const char* kRef = "20250102030405";
};

TEST_F(UserKitFolderTest, ARecordNamesItsSamplesFolderByANumberOrLiesInTheKitsFolderItself) {
  const std::string root = UserKitFolder::kits() + "/" + kRef;
  struct Case {
    tarvo::Value samplesfolder;
    std::string folder;
  } cases[] = {
      {tarvo::Value(), root},
      {"1", root + "/1"},
      {"123456789", root + "/123456789"},
      {"0", ""},
      {"01", ""},
      {"1234567890", ""},
      {"../1", ""},
      {"1/..", ""},
      {"", ""},
      {tarvo::Value(2), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.samplesfolder.describe());
    tarvo::Value r = tarvo::Value::dictionary();
    r.set("ref", kRef);
    if (!c.samplesfolder.isNull()) r.set(UserKitFolder::kSamplesFolderKey, c.samplesfolder);
    EXPECT_EQ(UserKitFolder::samples(r), c.folder);
  }
  tarvo::Value badRef = tarvo::Value::dictionary();
  badRef.set("ref", "../20250102030405");
  EXPECT_EQ(UserKitFolder::samples(badRef), "");
}

}  // namespace
