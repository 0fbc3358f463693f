// Where the interface finds its neighbours: the current stage, the song
// manager, the sound engine and the tutorial, each behind its interface. Each
// may be absent (no stage on the home page; tests), and callers then skip
// what needs it. The registrant keeps ownership. Main thread only.
#pragma once

class StageServices;
class SongServices;
class EngineServices;
class ControlsTutorialServices;

class AppServices {
 public:
  static StageServices* stage();
  static SongServices* songs();
  static EngineServices* engine();
  static ControlsTutorialServices* tutorial();
  static void setStage(StageServices* s);
  static void setSongs(SongServices* s);
  static void setEngine(EngineServices* e);
  static void setTutorial(ControlsTutorialServices* t);

  // True when the tutorial is not running or allows the action.
  static bool toolsactionenabled(int action);
  static void checktoolsaction(int action);
  static void saveneeded();

  // Whether a help popup exists to answer HELP_SHOW (false until one says so):
  // without it the help buttons do nothing.
  static void setHelpAvailable(bool available);
  static bool helpavailable();

  // The app is quitting: every service is detached before the objects behind them go.
  static void shutdown();
  static void resetForTests();
};
