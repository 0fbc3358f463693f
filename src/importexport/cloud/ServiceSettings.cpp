/*
 * Gathers one web service's identity and addresses from built-in values and the user defaults,
 * then turns them into the configuration its OAuthClient is constructed with.
 */
#include "importexport/cloud/ServiceSettings.h"

#include "platform/foundation/AppPaths.h"
#include "platform/foundation/UserDefaults.h"

ServiceSettings ServiceSettings::fromDefaults(const Keys& keys, std::string apiBase, std::string contentBase,
                                              std::string webBase) {
  const tarvo::UserDefaults& d = tarvo::UserDefaults::standard();
  ServiceSettings s;
  s.apiBase = std::move(apiBase);
  s.contentBase = std::move(contentBase);
  s.webBase = std::move(webBase);
  // The present value doubles as the fallback, so an unset key leaves a base at its public address
  // and the client id empty, which OAuthClient::enabled() reports as false.
  const auto read = [&d](const char* key, std::string& value) {
    if (key) value = d.stringForKey(key, value);
  };
  read(keys.clientId, s.clientId);
  read(keys.clientSecret, s.clientSecret);
  read(keys.apiBase, s.apiBase);
  read(keys.contentBase, s.contentBase);
  read(keys.webBase, s.webBase);
  return s;
}

OAuthConfig ServiceSettings::oauth(const std::string& authorizeUrl, const std::string& tokenUrl,
                                   const std::string& revokeUrl, const std::string& tokenFileName) const {
  // extraAuthorize and authScheme keep their defaults; a service that needs others sets them on
  // the result.
  OAuthConfig c;
  c.clientId = clientId;
  c.clientSecret = clientSecret;
  c.authorizeUrl = authorizeUrl;
  c.tokenUrl = tokenUrl;
  c.revokeUrl = revokeUrl;
  c.tokenFile = tokenFile.empty() ? tarvo::AppPaths::config() + "/" + tokenFileName : tokenFile;
  return c;
}
