/*
 * Names threads through pthread calls; both setters share one helper that cuts the name.
 */
#include "platform/foundation/ThreadName.h"

#include <pthread.h>

namespace tarvo {

namespace {

constexpr size_t kMaxLength = 15;

void name(pthread_t thread, std::string_view name) {
  // The copy adds the ending null a view may lack; pthread_setname_np rejects longer names rather
  // than cutting them.
  const std::string cut(name.substr(0, kMaxLength));
  pthread_setname_np(thread, cut.c_str());
}

}  // namespace

void ThreadName::set(std::thread& thread, std::string_view n) {
  // A joined or detached thread has no handle left to name.
  if (thread.joinable()) name(thread.native_handle(), n);
}

void ThreadName::setCurrent(std::string_view n) {
  name(pthread_self(), n);
}

std::string ThreadName::current() {
  // Zeroed, so a failed read gives an empty name.
  char buf[kMaxLength + 1] = {};
  pthread_getname_np(pthread_self(), buf, sizeof buf);
  return buf;
}

}  // namespace tarvo
