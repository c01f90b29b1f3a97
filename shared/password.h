#pragma once

#include <string>
#include <string_view>

namespace password {

/// The prefix of every stored form made by hash(); a stored `pass` without it is plain text
/// left by an earlier version of the program.
inline constexpr std::string_view kStoredPrefix = "$argon2id$";

/// Returns the salted one-way stored form (Argon2id, interactive limits) of `plain`.
/// Throws std::runtime_error when the hash cannot be made (out of memory).
std::string hash(std::string_view plain);

/// True when `stored` is a stored form made by hash().
bool isStoredForm(std::string_view stored);

/// True when `typed` matches `stored`: verified against the hash for a stored form, compared
/// exactly for plain text. An empty `stored` never matches.
bool verify(std::string_view typed, std::string_view stored);

} // namespace password
