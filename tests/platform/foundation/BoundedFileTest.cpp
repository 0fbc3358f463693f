// BoundedFile: what a reader of a user's folder is given, per kind of entry.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>

#include "platform/foundation/BoundedFile.h"

using tarvo::BoundedFile;
namespace fs = std::filesystem;

namespace {

// One row of the table: make puts the entry at the path it is given, and why stays 0 for the rows
// that must be read.
struct Entry {
  const char* name;
  std::function<void(const fs::path&)> make;
  bool readable;
  int why;  // errno when refused
};

void text(const fs::path& p, size_t n) {
  std::ofstream(p, std::ios::binary) << std::string(n, 'x');
}

}  // namespace

TEST(BoundedFile, OnlyRegularFilesUpToTheCapAreRead) {
  const fs::path dir = fs::temp_directory_path() / ("tarvo_bounded_" + std::to_string(::getpid()));
  // A folder left by an earlier process with the same number would make the links and the fifo
  // fail to be created.
  fs::remove_all(dir);
  fs::create_directories(dir);
  constexpr size_t cap = 1000;
  // The cap is inclusive: 1000 bytes are read, 1001 give EFBIG. The huge file is extended to 8 GiB
  // without writing that much, so its size alone has to refuse it. Links are judged by what they
  // lead to, hence EINVAL for the device and ENOENT for the dangling one.
  const Entry table[] = {
      {"small", [](const fs::path& p) { text(p, 10); }, true, 0},
      {"empty", [](const fs::path& p) { text(p, 0); }, true, 0},
      {"at_the_cap", [](const fs::path& p) { text(p, cap); }, true, 0},
      {"one_past_the_cap", [](const fs::path& p) { text(p, cap + 1); }, false, EFBIG},
      {"sparse_and_huge", [](const fs::path& p) { text(p, 1), fs::resize_file(p, uint64_t{8} << 30); }, false,
       EFBIG},
      {"link_to_a_small_file",
       [&dir](const fs::path& p) { text(dir / "target", 5), fs::create_symlink(dir / "target", p); }, true,
       0},
      {"a_folder", [](const fs::path& p) { fs::create_directories(p); }, false, EINVAL},
      {"a_fifo", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }, false, EINVAL},
      {"link_to_an_endless_device", [](const fs::path& p) { fs::create_symlink("/dev/zero", p); }, false,
       EINVAL},
      {"missing", [](const fs::path&) {}, false, ENOENT},
      {"dangling_link", [&dir](const fs::path& p) { fs::create_symlink(dir / "nowhere", p); }, false, ENOENT},
  };
  for (const Entry& e : table) {
    SCOPED_TRACE(e.name);
    const fs::path p = dir / e.name;
    e.make(p);
    std::string error;
    // Starting at -1 shows that a success sets the code to 0 and does not just leave it alone.
    int code = -1;
    EXPECT_EQ(BoundedFile::check(p.string(), cap, &error, &code), e.readable) << error;
    EXPECT_EQ(code, e.why);
    // The old contents must be gone after a refusal, so the vector starts with three bytes in it.
    std::vector<uint8_t> bytes{1, 2, 3};
    error.clear();
    code = -1;
    EXPECT_EQ(BoundedFile::readAll(p.string(), cap, bytes, &error, &code), e.readable) << error;
    EXPECT_EQ(code, e.why);
    if (e.readable) {
      std::error_code ec;
      EXPECT_EQ(bytes.size(), fs::file_size(p, ec));
    } else {
      EXPECT_TRUE(bytes.empty());
      EXPECT_FALSE(error.empty());
    }
  }
  fs::remove_all(dir);
}
