// The real `tarvo` program started without its resources (moved away from
// them, or with TARVO_RESOURCES naming another folder): it says where it
// looked and ends (status 1) before it makes any folder of its own. It used
// to crash building its first screen.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "FolderContents.h"
#include "assembly/AppProcess.h"

namespace {

namespace fs = std::filesystem;

TEST(MissingResourcesStart, EndsSayingWhereItLookedAndTouchesNothing) {
  char tmpl[] = "/tmp/tarvo_noresources_XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  struct Removed {
    std::string dir;
    ~Removed() { fs::remove_all(dir); }
  } removed{tmpl};
  // The app's home and its resources under `dir`; what it prints beside.
  const std::string dir = std::string(tmpl) + "/app", output = std::string(tmpl) + "/output";
  fs::create_directories(output);
  fs::create_directories(dir + "/empty");
  struct Case {
    const char* name;
    std::string resources;
  };
  const Case cases[] = {
      {"a folder without the resources", dir + "/empty"},
      {"a folder that does not exist", dir + "/nowhere"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<std::string> before = folderContents(dir);
    std::vector<std::string> env = AppProcess::environmentIn(dir);
    env.push_back("TARVO_RESOURCES=" + c.resources);
    {
      AppProcess app(output, {"--headless", "--quit-after", "1"}, env);
      ASSERT_TRUE(app.started());
      EXPECT_EQ(app.waitForExit(), 1) << app.out() << app.err();
      EXPECT_NE(app.err().find("Tarvo cannot start: its resources"), std::string::npos) << app.err();
      EXPECT_NE(app.err().find(c.resources), std::string::npos) << app.err();
      EXPECT_EQ(app.out().find("Documents:"), std::string::npos) << app.out();
    }
    EXPECT_EQ(folderContents(dir), before) << "no folder of the app's made";
  }
}

}  // namespace
