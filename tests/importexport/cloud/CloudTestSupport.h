// What the cloud tests share: a home of their own (the whole-home fixture), a
// wrapper pointed at the scripted server, and a pump of the main loop that
// waits, bounded, for what the workers send back.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "app/home/HomeFakes.h"
#include "importexport/ImportExportNotifications.h"
#include "importexport/cloud/DropBox.h"
#include "importexport/cloud/HttpTransfer.h"
#include "importexport/cloud/ScriptedServer.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"

// Every notification of the listed names, in order.
struct PostLog {
  std::vector<std::pair<std::string, tarvo::Value>> posts;
  std::vector<tarvo::ObserverToken> tokens;
  PostLog() = default;
  PostLog(const PostLog&) = delete;
  explicit PostLog(const std::vector<std::string>& names) { watch(names); }
  void watch(const std::vector<std::string>& names) {
    for (const std::string& n : names)
      tokens.push_back(tarvo::NotificationCenter::defaultCenter().addObserver(
          n, [this](const tarvo::Notification& note) { posts.emplace_back(note.name, note.object); }));
  }
  size_t count(const std::string& name) const {
    size_t c = 0;
    for (const auto& p : posts) c += p.first == name;
    return c;
  }
  const tarvo::Value* last(const std::string& name) const {
    for (auto it = posts.rbegin(); it != posts.rend(); ++it)
      if (it->first == name) return &it->second;
    return nullptr;
  }
};

// Runs the main loop's tasks until `done` answers true; false only after two
// minutes, a guard against a hang rather than a timing: a sanitized worker
// parsing a listing of 200,000 names on a busy machine took more than 10 s.
inline bool pumpUntil(const std::function<bool()>& done) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(2);
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    tarvo::RunLoop::main().runOnce(0);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

inline std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline void writeBytes(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}
