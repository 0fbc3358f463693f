// A service's refresh token (and last access token) in a file of the config
// folder that only the user may read (0600), replaced atomically: a crash
// leaves the old file or the new one. The tokens never reach the log.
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

  std::optional<Tokens> load() const;
  bool save(const Tokens& tokens) const;
  // True when no file is left.
  bool erase() const;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};
