#include "imports.h"

#include <SQLiteCpp/Statement.h>

namespace sql {
constexpr const char *hasTables = "SELECT count(*) = 2 FROM sqlite_master WHERE type = 'table'"
                                  " AND name IN ('bank_import', 'bank_csv_mapping')";
constexpr const char *lastAccount =
    "SELECT statement_account FROM bank_import WHERE ac_id = ? AND statement_account <> ''"
    " ORDER BY id DESC LIMIT 1";
constexpr const char *lastCurrency = "SELECT currency FROM bank_import WHERE ac_id = ?"
                                     " AND currency <> '' ORDER BY id DESC LIMIT 1";
constexpr const char *imported =
    "SELECT EXISTS (SELECT 1 FROM bank_import WHERE ac_id = ? AND bank_ref = ?)";
constexpr const char *mapping =
    "SELECT mapping FROM bank_csv_mapping WHERE ac_id = ? ORDER BY id DESC LIMIT 1";
} // namespace sql

namespace imports {

namespace {
std::string firstText(SQLite::Database &conn, const char *query, std::string_view acId) {
  SQLite::Statement q(conn, query);
  q.bind(1, std::string(acId));
  if (!q.executeStep() || q.getColumn(0).isNull())
    return {};
  return q.getColumn(0).getString();
}
} // namespace

bool hasTables(SQLite::Database &conn) { return conn.execAndGet(sql::hasTables).getInt() != 0; }

Identity lastIdentity(SQLite::Database &conn, std::string_view acId) {
  return {.account = firstText(conn, sql::lastAccount, acId),
          .currency = firstText(conn, sql::lastCurrency, acId)};
}

std::vector<bool> alreadyImported(SQLite::Database &conn, std::string_view acId,
                                  const std::vector<std::string> &keys) {
  std::vector<bool> out(keys.size(), false);
  SQLite::Statement q(conn, sql::imported);
  q.bind(1, std::string(acId));
  for (std::size_t i = 0; i < keys.size(); ++i) {
    q.bind(2, keys[i]);
    q.executeStep();
    out[i] = q.getColumn(0).getInt() != 0;
    q.reset();
  }
  return out;
}

std::optional<std::string> rememberedMapping(SQLite::Database &conn, std::string_view acId) {
  SQLite::Statement q(conn, sql::mapping);
  q.bind(1, std::string(acId));
  if (!q.executeStep() || q.getColumn(0).isNull())
    return std::nullopt;
  return q.getColumn(0).getString();
}

} // namespace imports
