#pragma once

#include <string>
#include <string_view>

namespace password {

/// The prefix of every stored form made by hash().
inline constexpr std::string_view kStoredPrefix = "$argon2id$";

/// Returns the salted one-way stored form (Argon2id, interactive limits) of `plain`, taken in
/// Unicode normal form C, so that a letter typed composed or decomposed is the same password.
/// Throws std::runtime_error when the hash cannot be made (out of memory).
std::string hash(std::string_view plain);

/// True when `stored` is a stored form made by hash().
bool isStoredForm(std::string_view stored);

/// What a typed password is to a stored `pass`.
enum class Match {
  No,
  Yes,
  /// It matches, but the stored value is not what hash() makes today: plain text left by an
  /// earlier version, another Argon2 form or a lower cost, or a hash of the password as typed
  /// before normalisation. The caller stores hash(typed) in its place.
  YesRehash,
};

/// Checks `typed` against `stored`, both in normal form C. A value that begins with "$" is a
/// hash, never plain text: Argon2id and Argon2i forms are verified when their memory and work
/// are no more than those of hash(), and every other one matches nothing. Any other non-empty
/// value is plain text and is compared as it is. An empty `stored` matches nothing.
Match check(std::string_view typed, std::string_view stored);

/// True when check() finds a match.
inline bool verify(std::string_view typed, std::string_view stored) {
  return check(typed, stored) != Match::No;
}

} // namespace password
