// Login redirect parsing of the cloud-storage session.
#include "app/services/CloudStorageSession.h"

#include "platform/foundation/ServiceSlot.h"

// Keeps the app key and turns a login redirect into a result, by its prefix and then by text
// search in the rest.
CloudStorageSession& CloudStorageSession::shared() {
  return tarvo::ServiceSlot<CloudStorageSession>::get([] { return std::make_unique<CloudStorageSession>(); });
}

void CloudStorageSession::setup(const std::string& appKey) {
  appKey_ = appKey;
  linked_ = false;
}

std::optional<CloudStorageSession::AuthResult> CloudStorageSession::handleRedirectURL(
    const std::string& url) {
  // While off, scheme() is empty and the prefix would be just "://".
  if (!enabled()) return std::nullopt;
  const std::string prefix = scheme() + "://";
  if (url.compare(0, prefix.size(), prefix) != 0) return std::nullopt;
  const std::string rest = url.substr(prefix.size());
  // AppDelegate::handleOpenURL matches this address itself.
  if (rest == "1/cancel") return std::nullopt;
  // Tested before the plain "error=", which would match it too.
  if (rest.find("error=access_denied") != std::string::npos) return AuthResult::Cancel;
  if (rest.find("error=") != std::string::npos) return AuthResult::Error;
  if (rest.find("access_token=") != std::string::npos || rest.find("oauth_token=") != std::string::npos) {
    linked_ = true;
    return AuthResult::Success;
  }
  return std::nullopt;
}

void CloudStorageSession::resetForTests() {
  // Assigns into the shared object, so references already handed out stay valid.
  shared() = CloudStorageSession();
}
