// SDL's simple message box, which needs no initialised video.
#include "platform/ui/StartupMessage.h"

#include <SDL.h>

namespace tarvo {

bool StartupMessage::show(const std::string& title, const std::string& text) {
  return SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, title.c_str(), text.c_str(), nullptr) == 0;
}

}  // namespace tarvo
