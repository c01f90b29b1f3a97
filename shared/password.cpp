#include "password.h"

#include <sodium.h>

#include <QString>
#include <QStringDecoder>

#include <atomic>
#include <charconv>
#include <cstdint>
#include <stdexcept>

namespace password {
namespace {

constexpr unsigned long long kOps = crypto_pwhash_OPSLIMIT_INTERACTIVE;
constexpr std::size_t kMemory = crypto_pwhash_MEMLIMIT_INTERACTIVE;
constexpr std::string_view kArgon2i = "$argon2i$";

void ensureSodium() {
  static const bool ready = sodium_init() >= 0;
  if (!ready)
    throw std::runtime_error("the password library could not start");
}

/// `text` in Unicode normal form C; bytes that are not UTF-8 are kept as they are.
std::string normalised(std::string_view text) {
  QStringDecoder utf8(QStringDecoder::Utf8,
                      QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
  const QString decoded = utf8.decode(QByteArrayView(text.data(), qsizetype(text.size())));
  if (utf8.hasError())
    return std::string(text);
  return decoded.normalized(QString::NormalizationForm_C).toStdString();
}

/// Reads "<key>=<number>" at the front of `s` and steps past it and the following `end`.
bool take(std::string_view &s, std::string_view key, char end, std::uint64_t &value) {
  if (!s.starts_with(key) || s.size() <= key.size() || s[key.size()] != '=')
    return false;
  const char *first = s.data() + key.size() + 1;
  const auto [last, ec] = std::from_chars(first, s.data() + s.size(), value);
  if (ec != std::errc() || last == s.data() + s.size() || *last != end)
    return false;
  s.remove_prefix(std::size_t(last - s.data()) + 1);
  return true;
}

/// True when an Argon2 stored form asks for no more memory, no more work and no more lanes
/// than hash() uses. A crafted value could otherwise make one login take gigabytes or minutes.
bool costWithinOurs(std::string_view stored) {
  stored.remove_prefix(stored.starts_with(kStoredPrefix) ? kStoredPrefix.size() : kArgon2i.size());
  std::uint64_t version = 0, memoryKiB = 0, passes = 0, lanes = 0;
  if (stored.starts_with("v="))
    take(stored, "v", '$', version);
  if (!take(stored, "m", ',', memoryKiB) || !take(stored, "t", ',', passes) ||
      !take(stored, "p", '$', lanes))
    return false;
  constexpr std::uint64_t ourKiB = kMemory / 1024;
  return memoryKiB <= ourKiB && lanes <= 1 && passes <= kOps * ourKiB / (memoryKiB ? memoryKiB : 1);
}

std::atomic<std::uint64_t> verificationCount{0};

bool argon2Verify(const std::string &storedZ, const std::string &typed) {
  verificationCount.fetch_add(1, std::memory_order_relaxed);
  return crypto_pwhash_str_verify(storedZ.c_str(), typed.data(), typed.size()) == 0;
}

/// The stand-in stored form: a hash() of random bytes that no one knows.
const std::string &standIn() {
  static const std::string stored = [] {
    ensureSodium();
    unsigned char secret[32];
    randombytes_buf(secret, sizeof secret);
    char out[crypto_pwhash_STRBYTES];
    const int made = crypto_pwhash_str(out, reinterpret_cast<const char *>(secret), sizeof secret,
                                       kOps, kMemory);
    sodium_memzero(secret, sizeof secret);
    if (made != 0)
      throw std::runtime_error("not enough memory to hash the password");
    return std::string(out);
  }();
  return stored;
}

} // namespace

std::string hash(std::string_view plain) {
  ensureSodium();
  const std::string p = normalised(plain);
  char out[crypto_pwhash_STRBYTES];
  if (crypto_pwhash_str(out, p.data(), p.size(), kOps, kMemory) != 0)
    throw std::runtime_error("not enough memory to hash the password");
  return out;
}

bool isStoredForm(std::string_view stored) { return stored.starts_with(kStoredPrefix); }

void prepareRefusal() { standIn(); }

std::uint64_t verifications() { return verificationCount.load(std::memory_order_relaxed); }

Match refuse(std::string_view typed) {
  // The typed text is normalised as check() would, so that this costs what a check costs.
  argon2Verify(standIn(), normalised(typed));
  return Match::No;
}

Match check(std::string_view typed, std::string_view stored) {
  if (stored.empty())
    return refuse(typed);
  const std::string nfc = normalised(typed);
  if (!stored.starts_with('$'))
    return nfc == normalised(stored) ? Match::YesRehash : refuse(typed);
  if (!(stored.starts_with(kStoredPrefix) || stored.starts_with(kArgon2i)) ||
      stored.size() >= crypto_pwhash_STRBYTES)
    return refuse(typed);
  ensureSodium();
  // The library wants a terminated stored form.
  const std::string storedZ(stored);
  const int differs = crypto_pwhash_str_needs_rehash(storedZ.c_str(), kOps, kMemory);
  if (differs < 0 || (differs > 0 && !costWithinOurs(stored)))
    return refuse(typed);
  const bool rehash = differs > 0 || !isStoredForm(stored);
  if (argon2Verify(storedZ, nfc))
    return rehash ? Match::YesRehash : Match::Yes;
  // A hash made before passwords were normalised holds the password exactly as it was typed.
  if (nfc != typed && argon2Verify(storedZ, std::string(typed)))
    return Match::YesRehash;
  return Match::No;
}

} // namespace password
