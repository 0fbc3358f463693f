// The recorders' trim to AAC, made by the export popup's AAC converter: the
// first frames of a WAVE file into an MPEG-4 audio file, on the converter's
// own thread.
#pragma once

#include "audioengine/recording/RecorderTrimmer.h"

class AacRecordingTrimmer : public RecorderTrimmer {
 public:
  std::unique_ptr<Conversion> trimToAac(const std::string& source, const std::string& destination,
                                        uint64_t frames, std::function<void(bool completed)> done) override;
};
