// Holds the sound-sharing client's configuration for the export popup.
#include "app/services/SoundSharingClient.h"

SoundSharingClient& SoundSharingClient::shared() {
  static SoundSharingClient c;
  return c;
}

void SoundSharingClient::configure(const std::string& clientId, const std::string& secret,
                                   const std::string& redirect) {
  clientId_ = clientId;
  secret_ = secret;
  redirect_ = redirect;
}
