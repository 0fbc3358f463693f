// One service's OAuth2 client: the addresses of its authorisation page, token
// and revoke routes, its client identity, and the tokens, kept in a token
// file. Authorised requests carry the access token; an answer 401 refreshes
// the token once and sends the request again. Tokens that arrive after a
// sign-out (a refresh or a code exchange begun before it) are dropped.
// Thread-safe: the workers call perform() while the main thread asks linked().
#pragma once

#include <mutex>
#include <string>

#include "importexport/cloud/HttpTransfer.h"
#include "importexport/cloud/TokenStore.h"

struct OAuthConfig {
  std::string clientId;
  std::string clientSecret;    // empty for a public client (PKCE only)
  std::string authorizeUrl;    // the page the browser opens
  std::string tokenUrl;        // code and refresh exchanges
  std::string revokeUrl;       // empty: signing out only forgets
  std::string extraAuthorize;  // more query parameters, already encoded ("a=b&c=d")
  std::string authScheme = "Bearer";
  std::string tokenFile;
};

class OAuthClient {
 public:
  explicit OAuthClient(OAuthConfig config);

  const OAuthConfig& config() const { return config_; }
  bool enabled() const { return !config_.clientId.empty(); }
  bool linked() const;

  // The browser's address for a sign-in.
  std::string authorizeAddress(const std::string& challenge, const std::string& state,
                               const std::string& redirectUri) const;
  // Worker thread: trades the code for tokens and stores them.
  bool exchangeCode(const std::string& code, const std::string& verifier, const std::string& redirectUri,
                    const std::atomic<bool>* cancel);
  // Worker thread: sends with the access token; 401 refreshes once and retries.
  HttpResponse perform(HttpRequest request);
  // Revokes an access token at the service (best effort, worker thread).
  void revoke(const std::string& accessToken, const std::atomic<bool>* cancel) const;
  // Forgets the tokens and deletes the token file; answers the access token it held.
  std::string forget();

 private:
  bool refresh(const std::string& usedAccessToken, const std::atomic<bool>* cancel);
  // False (nothing kept) when a sign-out came after `signIn` was read.
  bool store(const std::string& access, const std::string& refresh, uint64_t signIn);
  uint64_t signIn() const;

  OAuthConfig config_;
  TokenStore store_;
  mutable std::mutex mutex_;
  std::string access_, refresh_;
  uint64_t signIn_ = 0;  // counts the sign-outs
};
