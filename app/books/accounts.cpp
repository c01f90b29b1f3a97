#include "accounts.h"

#include "db.h"
#include "rows.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <algorithm>
#include <stdexcept>

namespace sql {
// After "SELECT <the chart's list>": every account, or a search (a column of kSearchable).
constexpr const char *show = " FROM chartac ORDER BY id";
constexpr const char *searchHead = " FROM chartac WHERE ";
constexpr const char *searchTail = " LIKE ? ORDER BY id";
constexpr const char *codeExists = "SELECT 1 FROM chartac WHERE ac_id = ? LIMIT 1";
constexpr const char *add =
    "INSERT INTO chartac (ac_id, ac_name, ac_type, statement_type) VALUES (?, ?, ?, ?)";
constexpr const char *update =
    "UPDATE chartac SET ac_name = ?, ac_type = ?, statement_type = ? WHERE ac_id = ?";
// The same, only while the row that the form loaded (by id) still holds what it showed; IS
// matches NULL with NULL and texts byte for byte.
constexpr const char *updateLoaded =
    "UPDATE chartac SET ac_name = ?, ac_type = ?, statement_type = ? WHERE ac_id = ?"
    " AND EXISTS (SELECT 1 FROM chartac WHERE id = ? AND ac_id IS ? AND ac_name IS ?"
    " AND ac_type IS ? AND statement_type IS ?)";
constexpr const char *linesUseCode = "SELECT 1 FROM gl_tran WHERE ac_id = ? LIMIT 1";
constexpr const char *delete_ = "DELETE FROM chartac WHERE ac_id = ?";
// Guarded as updateLoaded is.
constexpr const char *deleteLoaded =
    "DELETE FROM chartac WHERE ac_id = ?"
    " AND EXISTS (SELECT 1 FROM chartac WHERE id = ? AND ac_id IS ? AND ac_name IS ?"
    " AND ac_type IS ? AND statement_type IS ?)";
// After "SELECT <the picker's list>".
constexpr const char *pickerAll = " FROM chartac ORDER BY id";
constexpr const char *pickerByName = " FROM chartac WHERE ac_name LIKE ? ORDER BY id";
} // namespace sql

namespace accounts {

namespace {

std::string listed(std::span<const ListColumn> columns, std::string_view rest) {
  return std::string("SELECT ").append(selectList(columns)).append(rest);
}

void bindLoaded(SQLite::Statement &q, int first, const Loaded &loaded) {
  int i = first;
  for (const std::optional<std::string> *v :
       {&loaded.id, &loaded.code, &loaded.name, &loaded.type, &loaded.statementType})
    db::bindValue(q, i++, *v);
}

} // namespace

const std::vector<std::string> &accountTypes() {
  static const std::vector<std::string> types{
      "Current Assets",
      "Account Receivables",
      "Other Debtors",
      "Non Current Assets",
      "Current Liabilities",
      "Account Payables",
      "Other Creditors",
      "Non Current Liabilities",
      "Equity",
      "Income",
      "Cost of Good Sold",
      "Expense",
  };
  return types;
}

const std::vector<std::string> &statementTypes() {
  static const std::vector<std::string> types{"Balance Sheet", "Income Statement"};
  return types;
}

void list(SQLite::Database &conn, RowSink &sink) {
  SQLite::Statement q(conn, listed(kList, sql::show));
  db::copyRows(q, sink);
}

void search(SQLite::Database &conn, std::string_view column, std::string_view text, RowSink &sink) {
  // The column becomes part of the statement, so only the chart's own searchable names pass.
  if (std::ranges::find(kSearchable, column) == kSearchable.end())
    throw std::invalid_argument("no such search column: " + std::string(column));
  SQLite::Statement q(conn, listed(kList, sql::searchHead).append(column) + sql::searchTail);
  q.bind(1, db::containsPattern(text));
  db::copyRows(q, sink);
}

bool exists(SQLite::Database &conn, const std::string &code) {
  SQLite::Statement q(conn, sql::codeExists);
  q.bind(1, code);
  return q.executeStep();
}

bool add(SQLite::Database &conn, const Account &a) {
  if (exists(conn, a.code))
    return false;
  SQLite::Statement q(conn, sql::add);
  q.bind(1, a.code);
  q.bind(2, a.name);
  q.bind(3, a.type);
  q.bind(4, a.statementType);
  q.exec();
  return true;
}

Guarded update(SQLite::Database &conn, const Account &a, const std::optional<Loaded> &loaded) {
  SQLite::Statement q(conn, loaded ? sql::updateLoaded : sql::update);
  q.bind(1, a.name);
  q.bind(2, a.type);
  q.bind(3, a.statementType);
  q.bind(4, a.code);
  if (loaded)
    bindLoaded(q, 5, *loaded);
  if (q.exec() > 0)
    return Guarded::Done;
  return exists(conn, a.code) ? Guarded::Changed : Guarded::Missing;
}

bool inUse(SQLite::Database &conn, const std::string &code) {
  SQLite::Statement q(conn, sql::linesUseCode);
  q.bind(1, code);
  return q.executeStep();
}

Guarded remove(SQLite::Database &conn, const std::string &code,
               const std::optional<Loaded> &loaded) {
  SQLite::Statement q(conn, loaded ? sql::deleteLoaded : sql::delete_);
  q.bind(1, code);
  if (loaded)
    bindLoaded(q, 2, *loaded);
  if (q.exec() > 0)
    return Guarded::Done;
  return exists(conn, code) ? Guarded::Changed : Guarded::Missing;
}

namespace picker {

void all(SQLite::Database &conn, RowSink &sink) {
  SQLite::Statement q(conn, listed(kList, sql::pickerAll));
  db::copyRows(q, sink);
}

void byName(SQLite::Database &conn, std::string_view text, RowSink &sink) {
  SQLite::Statement q(conn, listed(kList, sql::pickerByName));
  q.bind(1, db::containsPattern(text));
  db::copyRows(q, sink);
}

} // namespace picker

} // namespace accounts
