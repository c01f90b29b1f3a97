#pragma once

#include "password.h"

#include <optional>
#include <string>
#include <string_view>

namespace SQLite {
class Database;
}

/// The login's check of a user ID and password against the rows of user.
namespace login {

/// A user as the login reads them.
struct User {
  long long uid = 0;
  std::optional<std::string> pass; ///< the stored form, or plain text left by an earlier version
  std::string utype;
  std::string status;
};

/// The user whose uid equals the typed text compared as a number (SQLite applies the key's
/// integer affinity to the bound text), or nothing.
std::optional<User> findUser(SQLite::Database &conn, std::string_view employeeId);

/// What `typed` is to `user`: only an Active user with a password can match. An unknown or
/// inactive ID costs a verification too (password::refuse), so that how long the refusal takes
/// does not tell which IDs exist.
password::Match verify(const std::optional<User> &user, std::string_view typed);

/// Whether the user opens the dashboard on the Admin login.
bool isAdmin(const User &user);

/// Replaces user `uid`'s stored password by `stored` (hash() of the password typed), but only
/// while it still holds `was`, the value the login verified: an administrator may have set a new
/// password during the hashing, and that one stays.
void upgradeStoredForm(SQLite::Database &conn, long long uid, const std::string &was,
                       const std::string &stored);

} // namespace login
