// OpenSSL's random bytes and digest.
#include "importexport/cloud/Pkce.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <stdexcept>
#include <vector>

namespace Pkce {
namespace {
std::string randomText(size_t bytes) {
  std::vector<unsigned char> raw(bytes);
  // Without random bytes the sign-in has to fail, as a zero-filled buffer would give a predictable
  // verifier or state.
  if (RAND_bytes(raw.data(), int(raw.size())) != 1) throw std::runtime_error("no random bytes");
  return base64url(raw.data(), raw.size());
}
}  // namespace

std::string base64url(const unsigned char* bytes, size_t size) {
  static const char* table = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
  std::string out;
  size_t i = 0;
  // Written as i + 2 < size because size - 2 would wrap around for inputs shorter than two bytes.
  for (; i + 2 < size; i += 3) {
    const unsigned v = (bytes[i] << 16) | (bytes[i + 1] << 8) | bytes[i + 2];
    out += table[(v >> 18) & 63];
    out += table[(v >> 12) & 63];
    out += table[(v >> 6) & 63];
    out += table[v & 63];
  }
  // One byte left gives two characters, two give three, and no "=" follows: the single byte 0xFF
  // becomes "_w".
  if (size - i == 1) {
    const unsigned v = bytes[i] << 16;
    out += table[(v >> 18) & 63];
    out += table[(v >> 12) & 63];
  } else if (size - i == 2) {
    const unsigned v = (bytes[i] << 16) | (bytes[i + 1] << 8);
    out += table[(v >> 18) & 63];
    out += table[(v >> 12) & 63];
    out += table[(v >> 6) & 63];
  }
  return out;
}

std::string makeVerifier() {
  // 64 bytes encode to 86 characters, inside the permitted 43 to 128.
  return randomText(64);
}

std::string makeState() {
  return randomText(24);
}

std::string challengeFor(const std::string& verifier) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  // The digest is taken over the verifier's text, not its raw bytes; 32 bytes encode to 43
  // characters.
  EVP_Digest(verifier.data(), verifier.size(), digest, &size, EVP_sha256(), nullptr);
  return base64url(digest, size);
}

}  // namespace Pkce
