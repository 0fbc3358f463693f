// Engine record coding: see AudioEngineSession.h.
#include "audioengine/engine/AudioEngineSession.h"

#include <cstdio>
#include <mutex>
#include <random>

#include "platform/foundation/ArchiveRegistry.h"
#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/KeyedUnarchiver.h"

// Fills, saves and restores the engine record. The constructor and initWithCoder both begin with
// initValues, so a record holds a fresh identifier and volume 1.0 before archived values replace
// them. encodeWithCoder and initWithCoder must keep the same key strings, or saved records lose
// their values on loading.
void AudioEngineSession::initValues() {
  userUUID_ = newUUIDString();
  bootingMainVolume_ = 1.0f;
}

std::string AudioEngineSession::newUUIDString() {
  // A random (version 4) UUID.
  std::random_device rd;
  unsigned char b[16];
  for (int i = 0; i < 16; i += 4) {
    const uint32_t r = rd();
    for (int k = 0; k < 4; ++k) b[i + k] = static_cast<unsigned char>(r >> (8 * k));
  }
  // The high four bits become the version, 4: 0xAB turns into 0x4B.
  b[6] = static_cast<unsigned char>((b[6] & 0x0F) | 0x40);
  // The top two bits become the variant, binary 10: 0xFF turns into 0xBF.
  b[8] = static_cast<unsigned char>((b[8] & 0x3F) | 0x80);
  // 32 digits, 4 hyphens and the terminating zero.
  char text[37];
  std::snprintf(text, sizeof text, "%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X",
                b[0], b[1], b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13], b[14],
                b[15]);
  return text;
}

void AudioEngineSession::registerArchiveClass() {
  static std::once_flag once;
  std::call_once(once,
                 [] { tarvo::ArchiveRegistry::registerClass<AudioEngineSession>("AudioEngineSession"); });
}

void AudioEngineSession::encodeWithCoder(tarvo::KeyedArchiver& coder) const {
  coder.encodeFloat("bootingMainVolume", bootingMainVolume_);
  coder.encodeString("userUUID", userUUID_);
}

bool AudioEngineSession::initWithCoder(tarvo::KeyedUnarchiver& coder) {
  initValues();
  if (coder.containsValueForKey("bootingMainVolume"))
    bootingMainVolume_ = coder.decodeFloat("bootingMainVolume", bootingMainVolume_);
  if (coder.containsValueForKey("userUUID")) {
    const std::string id = coder.decodeString("userUUID");
    // An empty archived identifier is ignored, keeping the one initValues made.
    if (!id.empty()) userUUID_ = id;
  }
  return true;
}
