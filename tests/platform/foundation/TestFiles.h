// Helpers for the foundation tests: a private temporary folder per test and
// running a Python check over a file.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "TempFolder.h"

namespace tarvo::testing {

inline void writeBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline std::string readText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline bool havePython() {
  static const bool have = std::system("python3 -c 'import plistlib' >/dev/null 2>&1") == 0;
  return have;
}

// Runs a Python script with the given argument; its exit status 0 means the check passed.
inline int runPython(const TempFolder& folder, const std::string& script, const std::string& arg) {
  std::string scriptPath = folder.file("check.py");
  std::ofstream(scriptPath) << script;
  std::string cmd = "python3 '" + scriptPath + "' '" + arg + "'";
  return std::system(cmd.c_str());
}

}  // namespace tarvo::testing
