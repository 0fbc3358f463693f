// SDL's simple message box, which needs no initialised video.
#include "platform/ui/StartupMessage.h"

#include <SDL.h>

#include "platform/foundation/Log.h"
#include "platform/ui/TextWrap.h"

namespace tarvo {

bool StartupMessage::show(const std::string& title, const std::string& text) {
  TLOG("message box: %s / %s", title.c_str(), text.c_str());
  // The box draws each line whole, however wide: a long text wrapped at 64 characters stays narrower than
  // any screen (about 480 pixels in the X server's fonts).
  const std::string lines = TextWrap::wrap(text, 64);
  const bool shown =
      SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, title.c_str(), lines.c_str(), nullptr) == 0;
  // SDL's box needs the X server's core fonts, or zenity.
  if (!shown) TLOG("no message box could be shown: %s", SDL_GetError());
  return shown;
}

}  // namespace tarvo
