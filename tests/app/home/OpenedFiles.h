// The names of the files opened in a folder, as the kernel notes each open
// (inotify): which pictures were read, by whatever thread, without timing.
// Not how often: the kernel notes a file opened twice in a row once.
#pragma once

#include <sys/inotify.h>
#include <unistd.h>

#include <set>
#include <string>

class OpenedFiles {
 public:
  explicit OpenedFiles(const std::string& folder) : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    if (fd_ >= 0 && inotify_add_watch(fd_, folder.c_str(), IN_OPEN) < 0) {
      close(fd_);
      fd_ = -1;
    }
  }
  ~OpenedFiles() {
    if (fd_ >= 0) close(fd_);
  }
  OpenedFiles(const OpenedFiles&) = delete;
  OpenedFiles& operator=(const OpenedFiles&) = delete;

  bool watching() const { return fd_ >= 0; }
  // The names of those opened since the last call.
  std::set<std::string> take() {
    std::set<std::string> names;
    alignas(inotify_event) char buf[4096];
    for (ssize_t n; fd_ >= 0 && (n = read(fd_, buf, sizeof buf)) > 0;)
      for (ssize_t at = 0; at < n;) {
        const auto* e = reinterpret_cast<const inotify_event*>(buf + at);
        if (e->len > 0) names.insert(e->name);
        at += ssize_t(sizeof(inotify_event) + e->len);
      }
    return names;
  }

 private:
  int fd_;
};
