// LibraryChatter: ALSA is reached through the dynamic loader (the library SDL
// itself loads), so the app needs no link to it and runs without it.
#include "platform/audio/LibraryChatter.h"

#include <SDL2/SDL.h>
#include <dlfcn.h>
#include <jack/jack.h>

extern "C" {
#include <libavutil/log.h>
}

#include <cstdarg>
#include <cstdio>
#include <mutex>

#include "platform/foundation/Log.h"

namespace tarvo {
namespace {

// ALSA's snd_lib_error_handler_t.
using AlsaErrorHandler = void (*)(const char* file, int line, const char* function, int err, const char* fmt,
                                  ...);
using AlsaSetHandler = int (*)(AlsaErrorHandler);

void alsaError(const char* file, int line, const char* function, int err, const char* fmt, ...) {
  if (!Log::verbose()) return;
  char message[512];
  va_list args;
  va_start(args, fmt);
  std::vsnprintf(message, sizeof message, fmt, args);
  va_end(args);
  TLOG("ALSA %s:%d (%s) %s (error %d)", file, line, function, message, err);
}

void sdlLog(void*, int category, SDL_LogPriority priority, const char* message) {
  TLOG("SDL (category %d, priority %d) %s", category, int(priority), message);
}

void jackError(const char* message) {
  TLOG("JACK error: %s", message);
}

void jackInfo(const char* message) {
  TLOG("JACK: %s", message);
}

// libav's default printer keeps its own line prefixes ("[aac @ 0x…]") and joins
// partial lines; it is used as it is, when verbose.
void avLog(void* context, int level, const char* fmt, va_list args) {
  if (Log::verbose()) av_log_default_callback(context, level, fmt, args);
}

}  // namespace

void LibraryChatter::install() {
  static std::once_flag installed;
  std::call_once(installed, [] {
    SDL_LogSetOutputFunction(&sdlLog, nullptr);
    jack_set_error_function(&jackError);
    jack_set_info_function(&jackInfo);
    av_log_set_level(AV_LOG_WARNING);
    av_log_set_callback(&avLog);
    // Kept loaded: SDL's own dlopen of it then finds this copy with our handler.
    if (void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_GLOBAL))
      if (auto set = reinterpret_cast<AlsaSetHandler>(dlsym(alsa, "snd_lib_error_set_handler")))
        set(&alsaError);
  });
}

}  // namespace tarvo
