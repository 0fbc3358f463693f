/*
 * Plays a decoded file through SDL with two threads beside the caller's: the feeder decodes into
 * ring_ and the device callback copies out of it. head_ and tail_ count floats upward and are
 * reduced modulo the ring size on access. While playback runs, the callback alone advances head_
 * and the feeder alone advances tail_. play() and setCurrentTime() reset both, which needs the
 * device lock to hold off the callback and stopFeeder() to have joined the feeder.
 */
#include "importexport/preview/PreviewPlayer.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>

#include "platform/audio/AudioDecoder.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/ThreadName.h"

namespace tarvo {

namespace {

std::atomic<bool> gSilent{false};
constexpr int kRate = 44100;

bool audioAvailable() {
  // Static, so the first result holds for the rest of the process, a failure included.
  static const bool ok = SDL_WasInit(SDL_INIT_AUDIO) != 0 || SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
  return ok;
}

// SDL's last error, never empty.
std::string sdlError() {
  const char* e = SDL_GetError();
  return e && *e ? e : "no sound device";
}

}  // namespace

void PreviewPlayer::setSilentForTests(bool silent) {
  gSilent.store(silent);
}

std::shared_ptr<PreviewPlayer> PreviewPlayer::create(const std::string& path) {
  std::shared_ptr<PreviewPlayer> p(new PreviewPlayer());
  p->path_ = path;
  // The file must give audio now, not only open.
  {
    AudioDecoder probe;
    std::vector<float> first(2 * 256);
    if (!probe.open(path, kRate, 2) || probe.read(first.data(), 256) <= 0) return nullptr;
    p->duration_ = std::max(0.0, probe.duration());
  }
  if (!gSilent.load() && !audioAvailable()) p->deviceError_ = sdlError();
  if (!gSilent.load() && audioAvailable()) {
    SDL_AudioSpec want{}, have{};
    want.freq = kRate;
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = 1024;
    want.callback = &PreviewPlayer::deviceCallback;
    want.userdata = p.get();
    // With no changes allowed, SDL converts from the requested format itself. The device opens
    // paused until play().
    p->device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (p->device_ == 0) {
      p->deviceError_ = sdlError();
      TLOG("No preview device: %s", p->deviceError_.c_str());
    }
  }
  return p;
}

PreviewPlayer::~PreviewPlayer() {
  // The callback uses this object and its ring, so the device closes first.
  if (device_) SDL_CloseAudioDevice(device_);
  stopFeeder();
}

double PreviewPlayer::currentTime() const {
  // A base_ of 2.0 with 22,050 frames played gives 2.5 s.
  return base_ + static_cast<double>(framesPlayed_.load()) / kRate;
}

void PreviewPlayer::play() {
  if (!playing_.load()) {
    // A finished preview starts again from the beginning.
    const bool ended = decoded_.load() && head_.load() == tail_.load();
    // A feeder that has finished stays joinable until joined, so a plain pause resumes with the
    // ring as it was. A first play, or one after a seek while stopped, finds no feeder and starts
    // one.
    if (!feeder_.joinable() || ended) {
      if (device_) SDL_LockAudioDevice(device_);
      const double from = ended ? 0.0 : currentTime();
      stopFeeder();
      base_ = from;
      framesPlayed_.store(0);
      head_.store(0);
      tail_.store(0);
      startFeeder(from);
      if (device_) SDL_UnlockAudioDevice(device_);
    }
  }
  playing_.store(true);
  if (device_) SDL_PauseAudioDevice(device_, 0);
}

void PreviewPlayer::stop() {
  playing_.store(false);
  if (device_) SDL_PauseAudioDevice(device_, 1);
}

void PreviewPlayer::setCurrentTime(double t) {
  // The negated test also turns NaN into 0.
  if (!(t >= 0)) t = 0;
  if (duration_ > 0) t = std::min(t, duration_);
  if (device_) SDL_LockAudioDevice(device_);
  stopFeeder();
  base_ = t;
  framesPlayed_.store(0);
  head_.store(0);
  tail_.store(0);
  if (playing_.load()) startFeeder(t);
  if (device_) SDL_UnlockAudioDevice(device_);
}

bool PreviewPlayer::startFeeder(double from) {
  stopFeeder();
  decoder_ = std::make_unique<AudioDecoder>();
  decoded_.store(false);
  if (!decoder_->open(path_, kRate, 2) || !decoder_->setRange(from, -1)) {
    decoded_.store(true);
    return false;
  }
  stopFeeding_.store(false);
  feeder_ = std::thread([this] { feed(); });
  ThreadName::set(feeder_, "preview-feed");
  return true;
}

void PreviewPlayer::stopFeeder() {
  if (!feeder_.joinable()) return;
  {
    // Setting the flag under the mutex keeps the wake-up from falling between the feeder's check
    // and its wait.
    std::lock_guard<std::mutex> lock(feedMutex_);
    stopFeeding_.store(true);
  }
  feedCv_.notify_all();
  feeder_.join();
}

void PreviewPlayer::feed() {
  std::vector<float> chunk(2 * 2048);
  while (!stopFeeding_.load()) {
    const size_t head = head_.load(std::memory_order_acquire);
    const size_t tail = tail_.load(std::memory_order_relaxed);
    const size_t space = kRingFloats - (tail - head);
    // The callback takes no lock and signals nothing, so a full ring is polled every 10 ms. With
    // head 1,000 and tail 65,000 the space is 1,536 floats, too few for a chunk of 4,096.
    if (space < chunk.size()) {
      std::unique_lock<std::mutex> lock(feedMutex_);
      feedCv_.wait_for(lock, std::chrono::milliseconds(10), [this] { return stopFeeding_.load(); });
      continue;
    }
    const long n = decoder_->read(chunk.data(), chunk.size() / 2);
    if (n <= 0) {
      decoded_.store(true);
      return;
    }
    for (size_t i = 0; i < static_cast<size_t>(n) * 2; ++i) ring_[(tail + i) % kRingFloats] = chunk[i];
    tail_.store(tail + static_cast<size_t>(n) * 2, std::memory_order_release);
  }
}

void PreviewPlayer::deviceCallback(void* self, uint8_t* stream, int len) {
  static_cast<PreviewPlayer*>(self)->render(reinterpret_cast<float*>(stream),
                                            static_cast<size_t>(len) / (2 * sizeof(float)));
}

void PreviewPlayer::render(float* out, size_t frames) {
  std::fill(out, out + frames * 2, 0.0f);
  if (!playing_.load(std::memory_order_relaxed)) return;
  const size_t head = head_.load(std::memory_order_relaxed);
  const size_t tail = tail_.load(std::memory_order_acquire);
  const size_t take = std::min(frames * 2, tail - head);
  for (size_t i = 0; i < take; ++i) out[i] = ring_[(head + i) % kRingFloats];
  head_.store(head + take, std::memory_order_release);
  framesPlayed_.fetch_add(take / 2, std::memory_order_relaxed);
  // A short block alone means the feeder is behind, and the rest stays silent; with decoded_ set
  // it ends playback.
  if (take < frames * 2 && decoded_.load(std::memory_order_acquire)) playing_.store(false);
}

}  // namespace tarvo
