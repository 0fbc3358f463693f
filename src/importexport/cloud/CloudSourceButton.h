// The import row's cloud button: a press of at most 0.75 s (measured in
// single precision) opens the cloud import popup for the row's track, over
// the import popup; a longer press signs out of the cloud storage and
// confirms. Disabled while the service is off. The row calls touchdown() and
// touchup() from its button's events.
#pragma once

class CloudStorage;

class CloudSourceButton {
 public:
  static bool enabled(const CloudStorage* cloud) { return cloud != nullptr; }
  static bool islongpress(double downtime, double uptime) { return float(uptime - downtime) > 0.75f; }

  void touchdown(double now) { downtime_ = now; }
  // Answers true when the press signed out.
  bool touchup(double now, int trackindex, CloudStorage* cloud) const;

 private:
  double downtime_ = 0;
};
