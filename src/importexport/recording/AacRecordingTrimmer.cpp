// Trim to AAC through the AAC converter: see AacRecordingTrimmer.h.
#include "importexport/recording/AacRecordingTrimmer.h"

#include "importexport/export/AacFileConverter.h"
#include "platform/foundation/Log.h"

namespace {
// Owns the converter: dropping the conversion cancels it and joins its thread.
struct ConverterConversion : RecorderTrimmer::Conversion {
  ConverterConversion(AacFileConverter::Delegate delegate, const std::string& source,
                               const std::string& destination, uint64_t frames)
      : converter(std::move(delegate), source, destination, frames) {}
  // Held by value, so it lives exactly as long as the handle that trimToAac() returns.
  AacFileConverter converter;
};
}  // namespace

// Reduces the converter's two outcomes to one bool for done; the error text goes only to the log.
// The caller must hold the returned conversion until done is called, since dropping it cancels the
// work.
std::unique_ptr<RecorderTrimmer::Conversion> AacRecordingTrimmer::trimToAac(const std::string& source,
                                                                            const std::string& destination,
                                                                            uint64_t frames,
                                                                            std::function<void(bool)> done) {
  AacFileConverter::Delegate delegate;
  // Each callback keeps its own copy of done, as either may be the one to report.
  delegate.completed = [done] { done(true); };
  delegate.failed = [done](const std::string& error) {
    TLOG("The trim to AAC failed: %s", error.c_str());
    done(false);
  };
  auto conversion = std::make_unique<ConverterConversion>(std::move(delegate), source, destination, frames);
  // Started only once the conversion owns the converter.
  conversion->converter.start();
  return conversion;
}
