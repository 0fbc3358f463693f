// ChipmunkChatter: the banner is printed once per process, so one throwaway
// space made while standard output points at /dev/null takes it.
#include "stage/world/ChipmunkChatter.h"

#include <chipmunk/chipmunk.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

#include "platform/foundation/Log.h"

namespace tarvo {

void ChipmunkChatter::install() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  if (Log::verbose()) return;
  std::fflush(stdout);
  const int kept = dup(STDOUT_FILENO);
  const int nowhere = open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (kept >= 0 && nowhere >= 0 && dup2(nowhere, STDOUT_FILENO) >= 0) {
    cpSpaceFree(cpSpaceNew());
    std::fflush(stdout);
    dup2(kept, STDOUT_FILENO);
  }
  if (nowhere >= 0) close(nowhere);
  if (kept >= 0) close(kept);
}

}  // namespace tarvo
