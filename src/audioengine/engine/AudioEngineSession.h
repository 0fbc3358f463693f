// The engine record: a small keyed-archived object kept in the documents
// folder (.data/savedSessions/audioEngineSession) with this installation's
// identifier and the master volume to boot with (stored, never applied).
#pragma once

#include <string>

#include "platform/foundation/Archivable.h"

class AudioEngineSession : public tarvo::Archivable {
 public:
  AudioEngineSession() { initValues(); }

  // A new identifier (upper-case hexadecimal UUID with hyphens) and volume 1.0.
  void initValues();
  static std::string newUUIDString();
  static void registerArchiveClass();

  std::string className() const override { return "AudioEngineSession"; }
  void encodeWithCoder(tarvo::KeyedArchiver& coder) const override;
  bool initWithCoder(tarvo::KeyedUnarchiver& coder) override;

  float bootingMainVolume() const { return bootingMainVolume_; }
  void setBootingMainVolume(float v) { bootingMainVolume_ = v; }
  const std::string& userUUID() const { return userUUID_; }
  void setUserUUID(const std::string& v) { userUUID_ = v; }

 private:
  float bootingMainVolume_ = 1.0f;
  std::string userUUID_;
};
