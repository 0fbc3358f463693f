// Renders the pictures of the user guides: every scripted scene of the app,
// drawn by the app itself headless at screen scale 2 with its marks, and the
// drawings of the mouse-and-keyboard gestures.
//   tarvo_guideshots [--through <scene>] <output folder>
// Needs TARVO_RESOURCES (the bundle without the guides). Writes "<scene>.png"
// for each picture with "<scene>.txt" (the texts it shows), "gesture_<name>.png" for each gesture,
// "formats.txt" (the endings of the sound files the import lists, for the guides' text) and "shots.txt", the
// scenes' names in order. With --through it stops after that scene (a quicker run for checks). Ends with
// status 1 when a scene cannot be set up or drawn, so that the build stops.
#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>

#include "GestureDrawing.h"
#include "GuideScenes.h"
#include "ShotSession.h"
#include "importexport/files/ImportFormats.h"
#include "platform/foundation/AppPaths.h"

namespace fs = std::filesystem;

int main(int argc, char** argv) {
  std::string through;
  if (argc == 4 && std::string(argv[1]) == "--through") through = argv[2];
  if (argc != 2 && through.empty()) {
    std::fprintf(stderr, "usage: %s [--through <scene>] <output folder>\n", argv[0]);
    return 2;
  }
  const fs::path out = argv[argc - 1];
  if (!through.empty() && std::none_of(guideScenes().begin(), guideScenes().end(),
                                       [&](const GuideScene& s) { return s.name == through; })) {
    std::fprintf(stderr, "guideshots: no scene %s\n", through.c_str());
    return 2;
  }
  if (const std::string why = tarvo::AppPaths::missingBundleReason(); !why.empty()) {
    std::fprintf(stderr, "guideshots: the app cannot start: %s\n", why.c_str());
    return 1;
  }
  const fs::path home = out / "home";
  std::error_code ec;
  fs::remove_all(home, ec);
  fs::create_directories(home);
  ::setenv("SDL_VIDEODRIVER", "dummy", 1);
  ::setenv("SDL_AUDIODRIVER", "dummy", 1);

  for (const GestureDrawing& g : GestureDrawing::all())
    if (!g.write(out.string())) {
      std::fprintf(stderr, "guideshots: could not draw the gesture %s\n", g.name.c_str());
      return 1;
    }
  int status = 0;
  std::vector<std::string> shots;
  try {
    ShotSession session(out.string(), home.string());
    for (const GuideScene& scene : guideScenes()) {
      scene.play(session, scene.name);
      if (scene.name == through) break;
    }
    shots = session.shots();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "guideshots: %s\n", e.what());
    status = 1;
  }
  fs::remove_all(home, ec);
  if (status != 0) return status;
  std::ofstream formats(out / "formats.txt");
  formats << tarvo::ImportFormats::endings() << "\n";
  if (!formats.good()) return 1;
  std::ofstream list(out / "shots.txt");
  for (const std::string& s : shots) list << s << "\n";
  return list.good() ? 0 : 1;
}
