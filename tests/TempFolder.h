// A fresh folder of this process's own under the system temporary folder
// ($TMPDIR, else /tmp), made by mkdtemp (mode 0700) and removed with all it
// holds when this goes: the tests, benchmarks and fuzz targets leave nothing
// in the temporary folder. As a member or a static it outlasts what is made
// after it (a home folder the code under test writes to).
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace tarvo::testing {

class TempFolder {
 public:
  // `prefix` begins the folder's name (six random characters follow): the
  // test or program that made it.
  explicit TempFolder(const std::string& prefix = "tarvo-test") {
    std::string tmpl = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
    path_ = mkdtemp(tmpl.data()) ? tmpl : std::string();
  }
  ~TempFolder() {
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  // Empty when no folder could be made.
  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

}  // namespace tarvo::testing
