// SongShellServices: what the song manager, the undo manager and the sampler
// ask of the app shell: the app's current stage (the one autosave writes), the
// screen's scale and size for screenshots, and the tutorial's step (whether
// it runs is asked of the stage's TutorialServices). The
// shell implements it and wires it in with MSongManager::setShellServices();
// until then the defaults below answer (no current stage, a tablet screen of
// scale 1, no tutorial running).
#pragma once

class MStage;

class SongShellServices {
 public:
  virtual ~SongShellServices() = default;
  // The stage the user edits now (autosave target); nullptr on the home page.
  virtual MStage* currentstage() const { return nullptr; }
  // The main screen's scale (1, 2 or 3) and its height in points.
  virtual double screenscale() const { return 1; }
  virtual double screenheight() const { return 768; }
  virtual float screenratio() const { return 1; }
  virtual int tutorialstep() const { return 0; }
  virtual int tutorialsubstep() const { return 0; }
};
