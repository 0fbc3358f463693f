// What the sound engine asks of the app shell: the interface state it reads at
// start-up. The shell implements it and wires it in with
// AudioEngine::setAppShellServices(); until then the defaults below answer.
#pragma once

class AppShellServices {
 public:
  virtual ~AppShellServices() = default;
  // YES on a reduced-rendering device: the note call then uses 15 voices, not 30.
  virtual bool lightrender() const { return false; }
};
