// Holds the sound-sharing client's configuration for the export popup.
#include "app/services/SoundSharingClient.h"

#include "platform/foundation/ServiceSlot.h"

// Copies the three settings into one shared object, which the launch code fills and enabled()
// judges.
SoundSharingClient& SoundSharingClient::shared() {
  return tarvo::ServiceSlot<SoundSharingClient>::get([] { return std::make_unique<SoundSharingClient>(); });
}

// Replaces all three values; an empty identifier or secret makes enabled() false.
void SoundSharingClient::configure(const std::string& clientId, const std::string& secret,
                                   const std::string& redirect) {
  clientId_ = clientId;
  secret_ = secret;
  redirect_ = redirect;
}
