#pragma once

#include "columns.h"
#include "guarded.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class RowSink;

namespace SQLite {
class Database;
}

/// The people who may log in: the rows of user, with their type, status and password. The
/// stored password is written here (as the caller's hash) and never read back.
namespace users {

/// The user list, in the order its grid shows it: every column but the password.
enum Col : int { Uid, Name, Type, Status, Email, Contact };
inline constexpr std::array<ListColumn, 6> kList{{
    {.sql = "uid", .id = "uid", .heading = "User ID", .width = 90},
    {.sql = "name", .id = "name", .heading = "Name", .width = 220},
    {.sql = "utype", .id = "utype", .heading = "User Type", .width = 120},
    {.sql = "status", .id = "status", .heading = "Status", .width = 100},
    {.sql = "email", .id = "email", .heading = "Email", .width = 260},
    {.sql = "contact", .id = "contact", .heading = "Contact", .width = 210},
}};

/// The columns a search may look in: email, name and contact.
inline constexpr std::array<std::string_view, 3> kSearchable{"email", "name", "contact"};

/// The User Type choices, in the order the drop-down offers them.
const std::vector<std::string> &userTypes();
/// The Status choices.
const std::vector<std::string> &statuses();

/// A user as the form gives it.
struct Fields {
  std::string uid; ///< as typed: the key's integer affinity makes "0100" the user 100
  std::string name, utype, status, email, contact;
};

/// A user row as the grid showed it (nullopt for NULL): what a guarded Update or Delete of that
/// user requires to be still stored. The ID is the text the grid showed.
struct Loaded {
  std::string uid;
  std::optional<std::string> name, utype, status, email, contact;
};

/// Every user in uid order, as kList describes the columns.
void list(SQLite::Database &conn, RowSink &sink);

/// The users whose `column` (one of kSearchable) contains `text` (LIKE rules), in uid order.
/// Any other column throws std::invalid_argument.
void search(SQLite::Database &conn, std::string_view column, std::string_view text, RowSink &sink);

/// Whether a user has this ID.
bool exists(SQLite::Database &conn, const std::string &uid);

/// Adds the user with `storedPassword` (a hash); false, and nothing written, when the ID is
/// taken. An ID that is not a whole number makes the insert throw.
bool add(SQLite::Database &conn, const Fields &u, const std::string &storedPassword);

/// Writes the form's fields to the user with its ID; without a stored password the credential
/// stays as it is. Missing when no user has the ID. When `loaded` is given (the form holds the
/// user it loaded), nothing is written unless the row is still as loaded: Changed then. The
/// password is never shown, so it is not compared.
Guarded update(SQLite::Database &conn, const Fields &u,
               const std::optional<std::string> &storedPassword,
               const std::optional<Loaded> &loaded);

/// Deletes the user with this ID; guarded by `loaded` as update() is.
Guarded remove(SQLite::Database &conn, const std::string &uid, const std::optional<Loaded> &loaded);

} // namespace users
