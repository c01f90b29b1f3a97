#pragma once

#include <cstdint>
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
/// value is plain text and is compared as it is. An empty `stored` matches nothing. A value that
/// is refused without an Argon2 verification (plain text that differs, an empty or foreign form)
/// is refused through refuse(), so that every No costs at least one verification.
Match check(std::string_view typed, std::string_view stored);

/// Refuses `typed` after the same work as check() does against a hash(): it verifies it against
/// a stand-in stored form of that cost, made once, which nothing matches. A login refused
/// because the ID is unknown or inactive then takes as long as one refused for a wrong password,
/// and so tells nothing of which IDs exist. Always Match::No.
Match refuse(std::string_view typed);

/// Makes refuse()'s stand-in stored form now, when it is not made yet, so that the first refusal
/// does not pay for it too. Safe to call from any thread; throws as hash() does.
void prepareRefusal();

/// How many Argon2 verifications this process has run, for a check that every refusal does the
/// same work.
std::uint64_t verifications();

/// True when check() finds a match.
inline bool verify(std::string_view typed, std::string_view stored) {
  return check(typed, stored) != Match::No;
}

} // namespace password
