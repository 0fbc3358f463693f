// Test helpers for takes across runs: the run folders in the temporary root
// and the files of a folder by the start of their names.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "platform/foundation/AppPaths.h"
#include "platform/foundation/RunFolderLock.h"

namespace taketest {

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

}  // namespace taketest
