// Form-encoded token requests; the tokens go only into headers and the token file.
#include "importexport/cloud/OAuthClient.h"

#include "importexport/cloud/CloudResponses.h"
#include "platform/foundation/Log.h"

// store_ is built from config_, not from the parameter already moved away, so config_ must stay
// declared before store_. Tokens of an earlier run are taken up here, before other threads can use
// the object.
OAuthClient::OAuthClient(OAuthConfig config) : config_(std::move(config)), store_(config_.tokenFile) {
  if (auto t = store_.load()) {
    access_ = t->accessToken;
    refresh_ = t->refreshToken;
  }
}

// A refresh token alone counts as linked: the first request then goes out with an empty access
// token, and a 401 makes perform() fetch a new one.
bool OAuthClient::linked() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return !access_.empty() || !refresh_.empty();
}

std::string OAuthClient::authorizeAddress(const std::string& challenge, const std::string& state,
                                          const std::string& redirectUri) const {
  const auto e = HttpTransfer::formEncode;
  std::string url = config_.authorizeUrl + (config_.authorizeUrl.find('?') == std::string::npos ? "?" : "&") +
                    "client_id=" + e(config_.clientId) + "&response_type=code&code_challenge=" + e(challenge) +
                    "&code_challenge_method=S256&state=" + e(state) + "&redirect_uri=" + e(redirectUri);
  if (!config_.extraAuthorize.empty()) url += "&" + config_.extraAuthorize;
  return url;
}

uint64_t OAuthClient::signIn() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return signIn_;
}

bool OAuthClient::store(const std::string& access, const std::string& refresh, uint64_t signIn) {
  // Under the lock that forget() takes: no file is written after its erase.
  std::lock_guard<std::mutex> lock(mutex_);
  // If the exchange began at count 3 and forget() has since made it 4, the late tokens are dropped
  // here.
  if (signIn != signIn_) return false;
  access_ = access;
  // A token reply may leave out the refresh token, which means the earlier one stays valid, so an
  // empty value must not overwrite it.
  if (!refresh.empty()) refresh_ = refresh;
  if (!store_.save({access_, refresh_})) {
    TNOTICE("The sign-in could not be kept in the config folder");
    return false;
  }
  return true;
}

bool OAuthClient::exchangeCode(const std::string& code, const std::string& verifier,
                               const std::string& redirectUri, const std::atomic<bool>* cancel) {
  // Read before the request goes out, so that a forget() during the transfer changes the count and
  // store() notices.
  const uint64_t signedIn = signIn();
  const auto e = HttpTransfer::formEncode;
  HttpRequest r;
  r.url = config_.tokenUrl;
  r.headers = {"Content-Type: application/x-www-form-urlencoded"};
  r.body = "grant_type=authorization_code&code=" + e(code) + "&code_verifier=" + e(verifier) +
           "&client_id=" + e(config_.clientId) + "&redirect_uri=" + e(redirectUri);
  if (!config_.clientSecret.empty()) r.body += "&client_secret=" + e(config_.clientSecret);
  r.cancel = cancel;
  const HttpResponse answer = HttpTransfer::perform(r);
  if (!answer.ok()) {
    TNOTICE("Sign-in refused: status %ld %s", answer.status,
            CloudResponses::errorSummary(answer.body).c_str());
    return false;
  }
  auto reply = CloudResponses::parseTokenReply(answer.body);
  if (!reply) return false;
  return store(reply->accessToken, reply->refreshToken, signedIn);
}

// Trades the refresh token for a new access token. usedAccessToken is the one the service has just
// turned down; comparing it with the current one keeps workers that fail together from each
// refreshing once the first has stored its result.
bool OAuthClient::refresh(const std::string& usedAccessToken, const std::atomic<bool>* cancel) {
  std::string refreshToken;
  uint64_t signedIn;
  {
    // The lock covers only the copying and is released before the transfer, so linked() on the
    // main thread never waits for the network.
    std::lock_guard<std::mutex> lock(mutex_);
    // Another worker refreshed meanwhile: use its token.
    if (access_ != usedAccessToken && !access_.empty()) return true;
    refreshToken = refresh_;
    signedIn = signIn_;
  }
  if (refreshToken.empty()) return false;
  const auto e = HttpTransfer::formEncode;
  HttpRequest r;
  r.url = config_.tokenUrl;
  r.headers = {"Content-Type: application/x-www-form-urlencoded"};
  r.body = "grant_type=refresh_token&refresh_token=" + e(refreshToken) + "&client_id=" + e(config_.clientId);
  if (!config_.clientSecret.empty()) r.body += "&client_secret=" + e(config_.clientSecret);
  r.cancel = cancel;
  const HttpResponse answer = HttpTransfer::perform(r);
  // Checked ahead of the reply so that a cancelled transfer is not logged as a refusal.
  if (answer.cancelled) return false;
  auto reply = answer.ok() ? CloudResponses::parseTokenReply(answer.body) : std::nullopt;
  if (!reply) {
    TLOG("Token refresh refused: status %ld", answer.status);
    return false;
  }
  return store(reply->accessToken, reply->refreshToken, signedIn);
}

HttpResponse OAuthClient::perform(HttpRequest request) {
  std::string token;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    token = access_;
  }
  // The header goes into a copy; the original stays without one, so the second attempt does not
  // carry two Authorization lines.
  HttpRequest first = request;
  first.headers.push_back("Authorization: " + config_.authScheme + " " + token);
  HttpResponse answer = HttpTransfer::perform(first);
  if (answer.status != 401 || answer.cancelled) return answer;
  if (!refresh(token, request.cancel)) return answer;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Read again instead of being handed over by refresh(), since the new token may come from
    // another worker.
    token = access_;
  }
  if (token.empty()) return answer;  // signed out meanwhile
  request.headers.push_back("Authorization: " + config_.authScheme + " " + token);
  return HttpTransfer::perform(request);
}

// The token is an argument because forget() has by then cleared the stored one and handed it back.
// Signing out locally thus needs no network, and a failure here is only logged.
void OAuthClient::revoke(const std::string& accessToken, const std::atomic<bool>* cancel) const {
  if (config_.revokeUrl.empty() || accessToken.empty()) return;
  HttpRequest r;
  r.url = config_.revokeUrl;
  r.body = "null";
  r.headers = {"Content-Type: application/json", "Authorization: " + config_.authScheme + " " + accessToken};
  r.cancel = cancel;
  const HttpResponse answer = HttpTransfer::perform(r);
  if (!answer.ok() && !answer.cancelled)
    TLOG("Sign-out: the service did not confirm the revoke (status %ld)", answer.status);
}

std::string OAuthClient::forget() {
  // Clearing, counting and erasing happen under one lock: a store() that came first has its file
  // deleted, and one that comes later sees the new count and writes nothing.
  std::lock_guard<std::mutex> lock(mutex_);
  std::string access = access_;
  access_.clear();
  refresh_.clear();
  ++signIn_;
  if (!store_.erase()) TNOTICE("The stored sign-in could not be deleted");
  return access;
}
