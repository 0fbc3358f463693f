// Self-pipe: the handler does nothing but write(2), which is safe in a handler.
#include "platform/foundation/QuitSignals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <utility>

#include "platform/foundation/Log.h"

namespace tarvo {

namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};
// Written by the object's end to stop its thread: no signal has number 0.
constexpr unsigned char kStopListening = 0;

std::atomic<int> writeEnd{-1};

void onSignal(int sig) {
  const int saved = errno;
  const int fd = writeEnd.load();
  const unsigned char byte = static_cast<unsigned char>(sig);
  if (fd >= 0) (void)!::write(fd, &byte, 1);
  errno = saved;
}

}  // namespace

QuitSignals::QuitSignals(std::function<void()> quit) : quit_(std::move(quit)) {
  if (::pipe2(pipe_, O_CLOEXEC) != 0 || ::fcntl(pipe_[1], F_SETFL, O_NONBLOCK) != 0) {
    TNOTICE("No clean quit on signals: %s", std::strerror(errno));
    return;
  }
  int none = -1;
  if (!writeEnd.compare_exchange_strong(none, pipe_[1])) {
    TNOTICE("No clean quit on signals: they are taken already");
    return;
  }
  listener_ = std::thread([this] { listen(); });
  struct sigaction action {};
  action.sa_handler = onSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  installed_ = true;
  for (int sig : kSignals) installed_ = ::sigaction(sig, &action, nullptr) == 0 && installed_;
}

QuitSignals::~QuitSignals() {
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  if (listener_.joinable()) {
    for (int sig : kSignals) ::sigaction(sig, &action, nullptr);
    // The thread drains the pipe, so a full one takes the byte soon.
    while (::write(pipe_[1], &kStopListening, 1) < 0 && (errno == EINTR || errno == EAGAIN)) {
    }
    listener_.join();
    writeEnd.store(-1);
  }
  for (int fd : pipe_)
    if (fd >= 0) ::close(fd);
}

void QuitSignals::listen() {
  for (;;) {
    unsigned char sig = kStopListening;
    const ssize_t n = ::read(pipe_[0], &sig, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0 || sig == kStopListening) return;
    TLOG("Quitting on %s", sig == SIGTERM ? "SIGTERM" : sig == SIGINT ? "SIGINT" : "SIGHUP");
    if (quit_) quit_();
  }
}

}  // namespace tarvo
