// What the hand demonstrations read of the app, afresh at each run: the device
// layout, where the command bar's kit-set strip is, the palette's page, the
// stage's placing tool, eraser and dragged objects, the selected source's
// track and its steps, and whether the user has touched the awaited tool (the
// tutorial manager's latch).
#pragma once

#include "platform/ui/Geometry.h"

class DemoWorld {
 public:
  virtual ~DemoWorld() = default;
  virtual int plateform() const = 0;  // 0 tablet, 1 phone
  virtual double screenwidth() const = 0;
  virtual bool isiPhoneX() const = 0;
  virtual bool currentshapesmore() const = 0;
  virtual int placingtool() const = 0;
  virtual bool eraser() const = 0;
  virtual bool toolstouched() const = 0;
  // Whether an object of that shape code is being dragged.
  virtual bool dragging(int shapetype) const = 0;
  // The track of the selected object when it is a source, else -1.
  virtual int selectedsourcetrack() const = 0;
  // Whether step `step` of `track` holds an event in the current pattern.
  virtual bool stepevent(int step, int track) const = 0;
  // The command bar's kit-set strip in window points (empty without one).
  virtual tarvo::Rect kitsetstrip() const = 0;
};
