// The sound-sharing service's client configuration: identifier, secret and
// redirect address. With an empty identifier or secret the service is off
// (the export popup then offers no upload).
#pragma once

#include <string>

class SoundSharingClient {
 public:
  // The app's (its assembly owns it), else one made on first use.
  static SoundSharingClient& shared();
  void configure(const std::string& clientId, const std::string& secret, const std::string& redirect);
  bool enabled() const { return !clientId_.empty() && !secret_.empty(); }
  const std::string& clientId() const { return clientId_; }
  const std::string& redirect() const { return redirect_; }

 private:
  std::string clientId_, secret_, redirect_;
};
