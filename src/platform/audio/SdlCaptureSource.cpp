/*
 * Records from the default microphone on SDL's capture thread and hands the samples to another
 * thread through a ring of blocks. open() starts the callback at once; the callback cuts each
 * buffer into blocks and pushes them, and drain() passes them to a sink on the caller's thread.
 * The ring has one producer and one consumer, so drain() belongs to a single thread.
 */
#include "platform/audio/SdlCaptureSource.h"

#include <algorithm>
#include <cstring>

namespace tarvo {

SdlCaptureSource::SdlCaptureSource() : ring_(std::make_unique<SpscRing<Block, kBlocks>>()) {}

SdlCaptureSource::~SdlCaptureSource() {
  close();
}

bool SdlCaptureSource::open(std::string* error) {
  if (device_) return true;
  if (SDL_WasInit(SDL_INIT_AUDIO) == 0 && SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    if (error) *error = SDL_GetError();
    return false;
  }
  SDL_AudioSpec want{}, have{};
  want.freq = kRate;
  want.format = AUDIO_S16SYS;
  want.channels = 1;
  want.samples = 1024;
  want.callback = &SdlCaptureSource::callback;
  want.userdata = this;
  // With no changes allowed, SDL converts from the hardware's format, so the callback can count on
  // mono 16-bit samples at kRate.
  device_ = SDL_OpenAudioDevice(nullptr, 1, &want, &have, 0);
  if (!device_) {
    if (error) *error = SDL_GetError();
    return false;
  }
  SDL_PauseAudioDevice(device_, 0);
  return true;
}

void SdlCaptureSource::close() {
  if (!device_) return;
  // Waits for a running callback, so nothing is pushed afterwards; blocks already in the ring can
  // still be drained.
  SDL_CloseAudioDevice(device_);
  device_ = 0;
}

void SdlCaptureSource::callback(void* self, Uint8* stream, int len) {
  auto* me = static_cast<SdlCaptureSource*>(self);
  const auto* samples = reinterpret_cast<const int16_t*>(stream);
  size_t left = static_cast<size_t>(len) / sizeof(int16_t);
  Block block;
  while (left > 0) {
    block.count = static_cast<uint32_t>(std::min(left, kBlockSamples));
    std::memcpy(block.samples, samples, block.count * sizeof(int16_t));
    // Overruns count samples, not blocks: a full block dropped adds 512.
    if (!me->ring_->push(block)) me->overruns_.fetch_add(block.count, std::memory_order_relaxed);
    samples += block.count;
    left -= block.count;
  }
}

size_t SdlCaptureSource::drain(const Sink& sink) {
  size_t total = 0;
  ring_->drain([&](const Block& b) {
    sink(b.samples, b.count);
    total += b.count;
  });
  return total;
}

// A paused device reports SDL_AUDIO_PAUSED, so "stopped" on an open one means that SDL has given
// it up.
bool SdlCaptureSource::lost() const {
  return device_ != 0 && SDL_GetAudioDeviceStatus(device_) == SDL_AUDIO_STOPPED;
}

}  // namespace tarvo
