// Paths as the app shows them: the home folder written "~".
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/foundation/AppPaths.h"

TEST(AppPathsDisplay, TheHomeFolderIsWrittenTilde) {
  const char* was = std::getenv("HOME");
  // Copied because the setenv calls below may invalidate the pointer getenv returned. Afterwards
  // `was` is only tested for null, which keeps an unset HOME apart from an empty one.
  const std::string saved = was ? was : "";
  struct Case {
    const char *home, *path, *shown;
  } cases[] = {
      {"/home/ann", "/home/ann/.local/share/tarvo/Documents", "~/.local/share/tarvo/Documents"},
      {"/home/ann/", "/home/ann/Music", "~/Music"},
      {"/home/ann", "/home/ann", "~"},
      {"/home/ann", "/home/anna/Music", "/home/anna/Music"},
      {"/home/ann", "/srv/music", "/srv/music"},
      {"/", "/srv/music", "/srv/music"},
      {"", "/srv/music", "/srv/music"},
  };
  // A match has to end at a folder boundary, so /home/ann does not shorten /home/anna/Music, and a
  // home of "/" shortens nothing.
  for (const Case& c : cases) {
    ::setenv("HOME", c.home, 1);
    EXPECT_EQ(tarvo::AppPaths::forDisplay(c.path), c.shown) << c.home << " " << c.path;
  }
  if (was)
    ::setenv("HOME", saved.c_str(), 1);
  else
    ::unsetenv("HOME");
}
