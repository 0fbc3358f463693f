// A service's refresh token (and last access token) in a file of the config
// folder that only the user may read (0600), replaced atomically: a crash
// leaves the old file or the new one. It is read like every file the app
// reads (a regular file, bounded, never waiting on a FIFO), and one found
// readable by others is made private. A token file that is a symbolic link is
// refused (and said so), and the mode is only ever changed on the file itself,
// never through a link. The tokens never reach the log.
#pragma once

#include <optional>
#include <string>

class TokenStore {
 public:
  struct Tokens {
    std::string accessToken;
    std::string refreshToken;
  };

  explicit TokenStore(std::string path) : path_(std::move(path)) {}

  // Nothing when the file is missing, refused (logged) or holds no tokens.
  std::optional<Tokens> load() const;
  bool save(const Tokens& tokens) const;
  // True when no file is left.
  bool erase() const;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};
