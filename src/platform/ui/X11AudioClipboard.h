// The desktop's CLIPBOARD selection over Xlib, on a connection and an
// unmapped window of its own, so it works beside any SDL window (and under
// XWayland). poll() handles what the X server sent: requests for what we
// copied (large data goes out in INCR chunks) and the answers to a paste.
#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "platform/ui/AudioClipboard.h"

namespace tarvo {

class X11AudioClipboard : public AudioClipboard {
 public:
  // Bytes above which a copy is sent in INCR chunks, and the chunk size.
  static constexpr size_t kIncrThreshold = 256 * 1024;
  // The largest paste taken.
  static constexpr uint64_t kMaxPasteBytes = uint64_t{2} << 30;
  // A paste with no answer for this long ends with nothing.
  static constexpr std::chrono::seconds kPasteTimeout{10};

  // Connects to `display` (nullptr: $DISPLAY). nullptr with a message when there is no display.
  static std::unique_ptr<X11AudioClipboard> open(const char* display, std::string* error);
  ~X11AudioClipboard() override;

  bool copyWave(std::vector<uint8_t> wave, const std::string& fileUri, std::string* error) override;
  bool requestPaste(PasteHandler handler, std::string* error) override;
  void poll() override;

  // Some client (this one or another) owns the CLIPBOARD now.
  bool hasOwner() const;
  // The connection's file descriptor, for a poll source that waits on it.
  int connectionFd() const;

 private:
  struct State;
  explicit X11AudioClipboard(std::unique_ptr<State> state);
  std::unique_ptr<State> s_;
};

}  // namespace tarvo
