// Turns the trace lines on for a test's scope (as TARVO_VERBOSE=1 does), for
// tests that read what the app traces.
#pragma once

#include "platform/foundation/Log.h"

struct VerboseLog {
  bool was = tarvo::Log::verbose();
  VerboseLog() { tarvo::Log::setVerbose(true); }
  ~VerboseLog() { tarvo::Log::setVerbose(was); }
  VerboseLog(const VerboseLog&) = delete;
  VerboseLog& operator=(const VerboseLog&) = delete;
};
