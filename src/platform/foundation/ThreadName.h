// Thread names as the system shows them (top -H, /proc, debuggers). The kernel
// keeps at most 15 characters: longer names are cut. A thread that is not
// named carries the name of the one that started it.
#pragma once

#include <string>
#include <string_view>
#include <thread>

namespace tarvo {

class ThreadName {
 public:
  // Names a thread just started, from the thread that started it, so that the
  // name is there before the starter goes on.
  static void set(std::thread& thread, std::string_view name);
  static void setCurrent(std::string_view name);
  static std::string current();
};

}  // namespace tarvo
