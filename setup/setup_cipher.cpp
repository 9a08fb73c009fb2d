/*
 * Encrypts and decrypts setup text with RC4 through CryptoAPI. Each call acquires a provider,
 * hashes the password with MD5, derives a key and transforms a copy of the input in place, so no
 * provider or key outlives a call. Output has the same length as input; empty input, and any
 * failed CryptoAPI step, yield empty output.
 */
#include "setup/setup_cipher.h"

#include <cstring>

#include "foundation/handles.h"
#include "setup/setup_settings.h"

namespace {

enum class Direction { kEncrypt, kDecrypt };

// A verify-only context derives the same key as a named key container but leaves no container
// behind in the user's profile.
UniqueCryptProv AcquireProvider() {
  UniqueCryptProv provider;
  if (!CryptAcquireContextA(provider.put(), nullptr, MS_DEF_PROV_A, PROV_RSA_FULL, CRYPT_VERIFYCONTEXT)) {
    return {};
  }
  return provider;
}

// The provider's own derivation: a 40-bit RC4 key from the MD5 hash, flags 0.
UniqueCryptKey DeriveKey(HCRYPTPROV provider, const std::string& password) {
  UniqueCryptHash hash;
  if (!CryptCreateHash(provider, CALG_MD5, 0, 0, hash.put())) return {};
  const auto* bytes = reinterpret_cast<const BYTE*>(password.data());
  if (!CryptHashData(hash.get(), bytes, static_cast<DWORD>(password.size()), 0)) return {};
  UniqueCryptKey key;
  if (!CryptDeriveKey(provider, CALG_RC4, hash.get(), 0, key.put())) return {};
  return key;
}

bool RunCipher(Direction direction, ByteArray& buffer, const std::string& password) {
  UniqueCryptProv provider = AcquireProvider();
  if (!provider) return false;
  UniqueCryptKey key = DeriveKey(provider.get(), password);
  if (!key) return false;
  // RC4 is a stream cipher, so the buffer's size serves both as the data length and as the
  // buffer's capacity.
  DWORD length = static_cast<DWORD>(buffer.size());
  if (direction == Direction::kEncrypt) {
    return CryptEncrypt(key.get(), 0, TRUE, 0, buffer.data(), &length, length) != FALSE;
  }
  return CryptDecrypt(key.get(), 0, TRUE, 0, buffer.data(), &length) != FALSE;
}

}  // namespace

std::string SetupPassword() { return QH_SETUP_PASSWORD_TEXT; }

ByteArray EncryptText(const std::string& text, const std::string& password) {
  if (text.empty()) return {};
  ByteArray buffer = BytesOf(text);
  if (!RunCipher(Direction::kEncrypt, buffer, password)) return {};
  return buffer;
}

std::string DecryptToText(const ByteArray& data, const std::string& password) {
  if (data.empty()) return {};
  ByteArray buffer = data;
  if (!RunCipher(Direction::kDecrypt, buffer, password)) return {};
  const char* text = reinterpret_cast<const char*>(buffer.data());
  // The text ends at the first zero byte, or at the buffer's end if there is none.
  return std::string(text, strnlen(text, buffer.size()));
}
