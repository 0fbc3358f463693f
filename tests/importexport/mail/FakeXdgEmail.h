// A fake xdg-email put first on PATH: it writes its arguments, one a line,
// to args.txt in its folder and copies the attachment to attached.bin. The
// failing one is xdg-email on a desktop with no mail client and no browser:
// many lines on both its outputs (each holding kChatter), then exit status 3.
// A held one ends only once release() is called, as xdg-email trying one
// program after another takes seconds.
#pragma once

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

struct FakeXdgEmail {
  std::filesystem::path dir;
  std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";

  explicit FakeXdgEmail(std::filesystem::path folder) : dir(std::move(folder)) {
    std::filesystem::create_directories(dir / "bin");
  }
  ~FakeXdgEmail() { ::setenv("PATH", oldPath.c_str(), 1); }

  static constexpr const char* kChatter = "fake-xdg-email chatter";

  void install(bool failing = false, bool held = false) {
    const auto fake = dir / "bin" / "xdg-email";
    std::filesystem::remove(dir / "go");
    std::ofstream script(fake);
    script << "#!/bin/sh\n"
              "out=\"" << dir.string() << "\"\n"
              "for a in \"$@\"; do printf '%s\\n' \"$a\" >> \"$out/args.tmp\"; done\n";
    if (held) script << "while [ ! -e \"$out/go\" ]; do sleep 0.01; done\n";
    if (failing)
      script << "i=0; while [ $i -lt 20 ]; do echo \"" << kChatter << " $i: xdg-open: no method available\"; "
                "echo \"" << kChatter << " $i: /usr/bin/xdg-open: 882: www-browser: not found\" >&2; "
                "i=$((i+1)); done\n"
                "mv \"$out/args.tmp\" \"$out/args.txt\"\n"
                "exit 3\n";
    else
      script << "while [ $# -gt 0 ]; do [ \"$1\" = --attach ] && cp \"$2\" \"$out/attached.bin\"; shift; done\n"
                "mv \"$out/args.tmp\" \"$out/args.txt\"\n";
    script.close();
    std::filesystem::permissions(fake, std::filesystem::perms::owner_all);
    ::setenv("PATH", ((dir / "bin").string() + ":" + oldPath).c_str(), 1);
  }
  // A held fake goes on (and every one started later does not wait).
  void release() const { std::ofstream(dir / "go") << "go"; }
  // PATH holding only an empty folder: no mail client.
  void removeAll() { ::setenv("PATH", (dir / "bin" / "none").c_str(), 1); }
  bool waitForArgs() const {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!std::filesystem::exists(dir / "args.txt")) {
      if (std::chrono::steady_clock::now() > end) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
  }
  void clear() const {
    std::filesystem::remove(dir / "args.txt");
    std::filesystem::remove(dir / "attached.bin");
  }
  std::string args() const { return slurp(dir / "args.txt"); }
  std::string attached() const { return slurp(dir / "attached.bin"); }
  static std::string slurp(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
};
