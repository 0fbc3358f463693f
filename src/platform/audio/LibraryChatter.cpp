// LibraryChatter: ALSA is reached through the dynamic loader (the library SDL
// itself loads), so the app needs no link to it and runs without it.
#include "platform/audio/LibraryChatter.h"

#include <SDL2/SDL.h>
#include <dlfcn.h>

#include <cstdarg>
#include <cstdio>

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
  if (Log::verbose()) TLOG("SDL (category %d, priority %d) %s", category, int(priority), message);
}

}  // namespace

void LibraryChatter::install() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  SDL_LogSetOutputFunction(&sdlLog, nullptr);
  // Kept loaded: SDL's own dlopen of it then finds this copy with our handler.
  if (void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_GLOBAL))
    if (auto set = reinterpret_cast<AlsaSetHandler>(dlsym(alsa, "snd_lib_error_set_handler")))
      set(&alsaError);
}

}  // namespace tarvo
