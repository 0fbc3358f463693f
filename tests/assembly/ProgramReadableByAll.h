// Puts the real `tarvo` program where another user can run it, for the tests
// that start it as that user: the build may sit in a folder other users cannot
// enter (a checkout under /root, a mktemp folder).
#pragma once

#include <link.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

// The program and the libraries of this build that it loads (this test program
// loads them all), put in `folder` where any user can read them: the build may
// sit in a folder other users cannot enter. Hard links where the files are
// readable by all, else copies. Returns the program's path; empty, with the
// reason in *why, when they could not be put there.
inline std::string programReadableByAll(const std::string& folder, std::string* why) {
  namespace fs = std::filesystem;
  std::vector<fs::path> files = {TARVO_APP_PATH};
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void* out) {
        const std::string path = info->dlpi_name ? info->dlpi_name : "";
        if (path.rfind(std::string(TARVO_BINARY_DIR) + "/", 0) == 0)
          static_cast<std::vector<fs::path>*>(out)->push_back(path);
        return 0;
      },
      &files);
  for (const fs::path& file : files) {
    const fs::path to = fs::path(folder) / file.filename();
    std::error_code ec;
    const fs::perms all = fs::perms::others_read | fs::perms::others_exec;
    if ((fs::status(file, ec).permissions() & all) != all || (fs::create_hard_link(file, to, ec), ec)) {
      fs::remove(to, ec);
      if (!fs::copy_file(file, to, ec) || (fs::permissions(to, fs::perms(0755), ec), ec)) {
        *why = "could not copy " + file.string() + " to " + to.string() + ": " + ec.message();
        return {};
      }
    }
  }
  return folder + "/" + fs::path(TARVO_APP_PATH).filename().string();
}

// The same, with the bundle beside it in `folder`/resources (hard links where
// it can, else copies); TARVO_RESOURCES names it for the program.
inline std::string programAndBundleReadableByAll(const std::string& folder, std::string* why) {
  namespace fs = std::filesystem;
  const char* set = std::getenv("TARVO_RESOURCES");
  const std::string resources = set ? set : (fs::path(TARVO_APP_PATH).parent_path() / "resources").string();
  const std::string into = folder + "/resources";
  std::error_code ec;
  fs::copy(resources, into, fs::copy_options::recursive | fs::copy_options::create_hard_links, ec);
  if (ec) {
    ec.clear();
    fs::remove_all(into, ec);
    fs::copy(resources, into, fs::copy_options::recursive, ec);
  }
  if (ec) {
    *why = "could not copy " + resources + " to " + into + ": " + ec.message();
    return {};
  }
  return programReadableByAll(folder, why);
}

// LSAN_OPTIONS for the program run as another user: the leak suppressions
// this test process was given, copied into `folder` beside the program (the
// checkout's copy may be out of that user's reach). Empty when none were set.
inline std::string leakOptionsReadableByAll(const std::string& folder) {
  namespace fs = std::filesystem;
  const char* set = std::getenv("LSAN_OPTIONS");
  std::string options = set ? set : "";
  const std::string key = "suppressions=";
  const size_t at = options.find(key);
  if (at == std::string::npos) return options.empty() ? std::string() : "LSAN_OPTIONS=" + options;
  const size_t from = at + key.size(), to = options.find(':', from);
  const std::string file = options.substr(from, to == std::string::npos ? std::string::npos : to - from);
  const std::string copy = folder + "/lsan.supp";
  std::error_code ec;
  fs::copy_file(file, copy, fs::copy_options::overwrite_existing, ec);
  fs::permissions(copy, fs::perms(0644), ec);
  options.replace(from, file.size(), copy);
  return "LSAN_OPTIONS=" + options;
}
