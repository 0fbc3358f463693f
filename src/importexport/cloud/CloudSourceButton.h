// The import row's cloud button: a press of at most 0.75 s (measured in
// single precision) opens the cloud import popup for the row's track, over
// the import popup; a longer press signs out of the cloud storage and
// confirms. Disabled while the service is off (no handler is given to the
// rows then).
#pragma once

class CloudStorage;

class CloudSourceButton {
 public:
  static bool enabled(const CloudStorage* cloud) { return cloud != nullptr; }
  static bool islongpress(float seconds) { return seconds > 0.75f; }
  // Answers true when the press signed out.
  static bool pressed(int trackindex, float seconds, CloudStorage* cloud);
};
