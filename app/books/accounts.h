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

/// The chart of accounts: the rows of chartac, listed, searched, added, changed and deleted. An
/// account code is stored exactly as typed and compared as exact, case-sensitive text.
namespace accounts {

/// The chart's list, in the order its grid shows it.
enum Col : int { Id, Code, Name, Type, StatementType };
inline constexpr std::array<ListColumn, 5> kList{{
    {.sql = "id", .id = "id", .heading = "ID", .width = 50},
    {.sql = "ac_id", .id = "ac_id", .heading = "A/c Code", .width = 100},
    {.sql = "ac_name", .id = "ac_name", .heading = "Name", .width = 330},
    {.sql = "ac_type", .id = "ac_type", .heading = "A/c Type", .width = 260},
    {.sql = "statement_type", .id = "statement_type", .heading = "Statement Type", .width = 260},
}};

/// The columns a search may look in: code, name and type.
inline constexpr std::array<std::string_view, 3> kSearchable{"ac_id", "ac_name", "ac_type"};

/// The A/c Type choices, in the order the drop-down offers them.
const std::vector<std::string> &accountTypes();
/// The Statement Type choices.
const std::vector<std::string> &statementTypes();

/// An account as the form gives it.
struct Account {
  std::string code;
  std::string name;
  std::string type;
  std::string statementType;
};

/// An account row as the grid showed it (nullopt for NULL): what a guarded Update or Delete of
/// that account requires to be still stored.
struct Loaded {
  std::optional<std::string> id, code, name, type, statementType;
};

/// Every account, in id order, as kList describes the columns.
void list(SQLite::Database &conn, RowSink &sink);

/// The accounts whose `column` (one of kSearchable) contains `text` (LIKE rules: "%" and "_"
/// stay wildcards), in id order. Any other column throws std::invalid_argument.
void search(SQLite::Database &conn, std::string_view column, std::string_view text, RowSink &sink);

/// Whether an account has this code.
bool exists(SQLite::Database &conn, const std::string &code);

/// Adds the account; false, and nothing written, when an account already has its code. Run in
/// one write transaction, so that two windows cannot both add a code.
bool add(SQLite::Database &conn, const Account &a);

/// Gives the accounts with this code the form's name and types. When `loaded` is given (the
/// form holds the row it loaded) only while that row is still as loaded: Changed then, and
/// Missing when no account has the code.
Guarded update(SQLite::Database &conn, const Account &a, const std::optional<Loaded> &loaded);

/// Whether a ledger line carries this code: such an account may not be deleted. Read in the
/// write transaction of the delete, so that no line can be posted in between.
bool inUse(SQLite::Database &conn, const std::string &code);

/// Deletes the accounts with this code; guarded by `loaded` as update() is.
Guarded remove(SQLite::Database &conn, const std::string &code,
               const std::optional<Loaded> &loaded);

/// The account picker of the journal and the ledger screens: id, code and name in id order.
namespace picker {
enum Col : int { Id, Code, Name };
inline constexpr std::array<ListColumn, 3> kList{{
    {.sql = "id", .id = "id", .heading = "ID", .width = 24},
    {.sql = "ac_id", .id = "ac_id", .heading = "A/c Code", .width = 68},
    {.sql = "ac_name", .id = "ac_name", .heading = "Name", .width = 150},
}};

/// Every account.
void all(SQLite::Database &conn, RowSink &sink);
/// The accounts whose name contains `text` (LIKE rules).
void byName(SQLite::Database &conn, std::string_view text, RowSink &sink);
} // namespace picker

} // namespace accounts
