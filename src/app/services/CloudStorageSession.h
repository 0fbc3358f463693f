// The cloud-storage service's session as the app shell sees it: set up with
// the app key, and the login redirect handling, which turns an address of our
// "db-<app key>" scheme into an authorisation result. No key means the
// service is off and no address is recognised. The service's network side
// (listing, upload, download) lives with the import and export popups.
#pragma once

#include <optional>
#include <string>

class CloudStorageSession {
 public:
  enum class AuthResult { Success, Cancel, Error };

  // The app's (its assembly owns it), else one made on first use.
  static CloudStorageSession& shared();

  void setup(const std::string& appKey);
  bool enabled() const { return !appKey_.empty(); }
  const std::string& appKey() const { return appKey_; }
  // "db-<app key>", or "" while off.
  std::string scheme() const { return enabled() ? "db-" + appKey_ : std::string(); }
  // The result of a login redirect ("db-<key>://<version>/connect?..." or with
  // an "#access_token=" fragment), or nothing for any other address
  // (including the cancel address "db-<key>://1/cancel"). A redirect carrying
  // "error=access_denied" is a cancel, any other "error=" an error, an access
  // token or "oauth_token=" a success; the token itself is the service's business.
  std::optional<AuthResult> handleRedirectURL(const std::string& url);
  bool linked() const { return linked_; }

  static void resetForTests();

 private:
  std::string appKey_;
  bool linked_ = false;
};
