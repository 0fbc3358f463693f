// stk::Stk: root of the signal toolkit, itself an effect (derives from CFX).
// Holds the toolkit-wide settings (fixed 44,100 Hz sample rate, warning and
// error reporting switches), the list of objects to tell of a sample-rate
// change, and the per-object text stream in which messages are composed.
//
// Reporting: types 0/1 write the message to the error stream; type 2 is
// silent; anything above 2 is written and then thrown as stk::StkError.
// Reports happen only for bad arguments, which the effects never pass while
// rendering, so nothing here runs on the render thread in practice.
#pragma once

#include <cstdint>
#include <sstream>
#include <string>

#include "audioengine/effects/CFX.h"
#include "audioengine/effects/stk/StkError.h"

namespace stk {

class Stk : public CFX {
 public:
  static constexpr int32_t kStatus = 0;
  static constexpr int32_t kWarning = 1;
  static constexpr int32_t kDebugPrint = 2;
  static constexpr int32_t kFunctionArgument = 5;

  static double sampleRate() { return 44100.0; }
  static bool reportWarnings() { return true; }
  static bool reportErrors() { return true; }

  virtual void sampleRateChanged(double newRate, double oldRate);

  // The sample-rate alert list (main thread only).
  static void watchRate(Stk* object);
  static void unwatchRate(Stk* object);
  static bool isWatchingRate(const Stk* object);

  // Reports what errorText holds, then empties it.
  void reportError(int32_t type);
  static void reportError(const std::string& message, int32_t type);

 protected:
  std::ostringstream errorText;
  bool ignoreRateChange = false;
};

}  // namespace stk
