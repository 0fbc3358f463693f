// The path of a folder under the system temporary folder, named after this
// process and the running test, for fixtures that make their home there.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>

// A parameterised suite's and test's names hold a '/', which would nest the
// folder in others that removing it leaves behind: each becomes a '_'.
inline std::filesystem::path testFolderPath(const std::string& prefix) {
  const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = prefix + std::to_string(::getpid()) + "_" + info->test_suite_name() + "_" + info->name();
  std::replace(name.begin(), name.end(), '/', '_');
  return std::filesystem::temp_directory_path() / name;
}
