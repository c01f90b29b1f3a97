#include "password.h"

#include <sodium.h>

#include <stdexcept>

namespace password {
namespace {

void ensureSodium() {
  static const bool ready = sodium_init() >= 0;
  if (!ready)
    throw std::runtime_error("the password library could not start");
}

} // namespace

std::string hash(std::string_view plain) {
  ensureSodium();
  char out[crypto_pwhash_STRBYTES];
  if (crypto_pwhash_str(out, plain.data(), plain.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                        crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
    throw std::runtime_error("not enough memory to hash the password");
  return out;
}

bool isStoredForm(std::string_view stored) { return stored.starts_with(kStoredPrefix); }

bool verify(std::string_view typed, std::string_view stored) {
  if (stored.empty())
    return false;
  if (!isStoredForm(stored))
    return typed == stored;
  ensureSodium();
  // crypto_pwhash_str_verify wants a NUL-terminated stored form.
  const std::string storedZ(stored);
  return crypto_pwhash_str_verify(storedZ.c_str(), typed.data(), typed.size()) == 0;
}

} // namespace password
