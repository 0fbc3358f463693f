// Proof key for the OAuth code exchange: a random verifier, its SHA-256
// challenge (base64url, no padding), and a random state value.
#pragma once

#include <string>

namespace Pkce {
// 43 to 128 characters of [A-Za-z0-9-._~]; here 64 random bytes encoded.
std::string makeVerifier();
std::string challengeFor(const std::string& verifier);
std::string makeState();
std::string base64url(const unsigned char* bytes, size_t size);
}  // namespace Pkce
