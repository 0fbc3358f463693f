// A web service's client identity, the base addresses of its routes and the
// file its tokens are kept in. The cloud storage and the sound sharing read
// theirs from the user defaults alike (a base whose setting is unset keeps
// the service's public address) and make their OAuth clients from them.
#pragma once

#include <string>

#include "importexport/cloud/OAuthClient.h"

struct ServiceSettings {
  std::string clientId, clientSecret;
  std::string apiBase, contentBase, webBase;
  std::string tokenFile;  // empty: the service's own file in the config folder

  // Keys of the user defaults; none where the service has no such setting.
  struct Keys {
    const char* clientId = nullptr;
    const char* clientSecret = nullptr;
    const char* apiBase = nullptr;
    const char* contentBase = nullptr;
    const char* webBase = nullptr;
  };
  // The bases given are the public addresses kept while their settings are unset.
  static ServiceSettings fromDefaults(const Keys& keys, std::string apiBase, std::string contentBase,
                                      std::string webBase);

  // The OAuth client's configuration with this identity, the given routes
  // (no revoke route: signing out only forgets) and the token file
  // (`tokenFileName` in the config folder unless tokenFile is set).
  OAuthConfig oauth(const std::string& authorizeUrl, const std::string& tokenUrl,
                    const std::string& revokeUrl, const std::string& tokenFileName) const;
};
