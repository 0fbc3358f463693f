// The token file as start-up reads it: only a regular file of a bounded size,
// opened without ever waiting, and kept private to the user.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <future>

#include "gtest/gtest.h"
#include "importexport/cloud/TokenStore.h"

namespace {

using namespace std::chrono_literals;

// Puts different things at the token path inside a fresh temporary folder, loads them, and
// compares the tokens, the file mode and what went to stderr. The tables vary what stands at the
// path, while the checks that no token text is logged stay the same.
struct TokenStoreTest : testing::Test {
  std::string folder, path;
  void SetUp() override {
    std::string pattern = testing::TempDir() + "tokenstoreXXXXXX";
    // mkdtemp writes the chosen name over the X's in place, so the folder can be taken from the
    // pattern only afterwards.
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    folder = pattern;
    path = folder + "/cloudstorage.tokens";
  }
  void TearDown() override { std::filesystem::remove_all(folder); }
};

// The padding lands just before the closing brace, so it has to begin with a comma to keep the
// JSON valid.
void writeTokens(const std::string& path, mode_t mode, const std::string& padding = "") {
  std::ofstream(path) << R"({"access_token":"SECRET-A","refresh_token":"SECRET-R")" << padding << "}";
  ASSERT_EQ(::chmod(path.c_str(), mode), 0);  // past the umask
}

TEST_F(TokenStoreTest, OnlyABoundedRegularFileIsReadAndItIsMadePrivate) {
  struct Case {
    const char* what;
    std::function<void(const std::string&)> make;
    bool read;
    // Whether stderr names the path. The row readable by others is both read and logged, as its
    // mode has to be tightened.
    bool logged;
  };
  const std::vector<Case> cases = {
      {"a FIFO", [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }, false, true},
      {"a folder", [](const std::string& p) { ASSERT_EQ(::mkdir(p.c_str(), 0700), 0); }, false, true},
      {"too large",
       [](const std::string& p) { writeTokens(p, 0600, ",\"pad\":\"" + std::string(1 << 20, 'p') + "\""); },
       false, true},
      {"readable by others", [](const std::string& p) { writeTokens(p, 0666); }, true, true},
      {"private", [](const std::string& p) { writeTokens(p, 0600); }, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The last row may have left a FIFO, a folder or a file here, and mkfifo and mkdir fail on a
    // name already in use.
    std::filesystem::remove_all(path);
    c.make(path);
    testing::internal::CaptureStderr();
    // Loading runs on its own thread so that an open stuck on the FIFO becomes a failed check
    // after 10 s and not a hung test.
    auto loading = std::async(std::launch::async, [p = path] { return TokenStore(p).load(); });
    const bool returned = loading.wait_for(10s) == std::future_status::ready;
    if (!returned)
      ::close(::open(path.c_str(), O_WRONLY | O_NONBLOCK));  // a writer lets a blocked open go on
    // get() waits without a limit, so it has to follow the step that frees a stuck open.
    const std::optional<TokenStore::Tokens> tokens = loading.get();
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(returned) << "start-up waited on the token file";
    EXPECT_EQ(tokens.has_value(), c.read);
    if (tokens) {
      EXPECT_EQ(tokens->accessToken, "SECRET-A");
      EXPECT_EQ(tokens->refreshToken, "SECRET-R");
      struct stat st {};
      ASSERT_EQ(::stat(path.c_str(), &st), 0);
      EXPECT_EQ(st.st_mode & 0777, 0600u);
    }
    EXPECT_EQ(log.find(path) != std::string::npos, c.logged) << log;
    EXPECT_EQ(log.find("SECRET"), std::string::npos) << log;
  }
}

// A token file that is a symbolic link is refused and said so; neither the
// link nor the file it leads to is changed.
TEST_F(TokenStoreTest, ALinkIsRefusedAndWhatItLeadsToKeepsItsMode) {
  const std::string target = folder + "/notes.json";
  // 0644 would show a mode change made through the link; 0600 shows that a link is refused even
  // when its target is already private.
  for (const mode_t mode : {mode_t(0644), mode_t(0600)}) {
    SCOPED_TRACE(mode);
    // Removes the link itself and not its target; symlink would fail if the name were still there.
    std::filesystem::remove_all(path);
    writeTokens(target, mode);
    ASSERT_EQ(::symlink(target.c_str(), path.c_str()), 0);
    testing::internal::CaptureStderr();
    const std::optional<TokenStore::Tokens> tokens = TokenStore(path).load();
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(tokens.has_value());
    struct stat st {};
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, mode);
    // lstat looks at the link, where the stat above looked at the file behind it.
    ASSERT_EQ(::lstat(path.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_NE(log.find(path), std::string::npos) << log;
    EXPECT_NE(log.find("link"), std::string::npos) << log;
    EXPECT_EQ(log.find("SECRET"), std::string::npos) << log;
  }
}

}  // namespace
