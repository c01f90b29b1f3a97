#include "storedetails.h"

#include "db.h"
#include "rows.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

namespace sql {
// After "SELECT <the store list>". The key's integer affinity makes the bound text of a search
// compare as a number.
constexpr const char *show = " FROM storeinfo ORDER BY sid";
constexpr const char *search = " FROM storeinfo WHERE sid = ?";
// Only while the store holds what the row click loaded (IS: NULL matches NULL).
constexpr const char *update = "UPDATE storeinfo SET store_name = ?, license = ?, address = ?,"
                               " no_majikan_e = ? WHERE sid = ? AND store_name IS ?"
                               " AND license IS ? AND address IS ? AND no_majikan_e IS ?";
constexpr const char *storeExists = "SELECT EXISTS (SELECT 1 FROM storeinfo WHERE sid = ?)";
constexpr const char *business =
    "SELECT store_name, license, address FROM storeinfo ORDER BY sid LIMIT 1";
} // namespace sql

namespace storedetails {

namespace {
std::string listed(std::string_view rest) {
  return std::string("SELECT ").append(selectList(kList)).append(rest);
}
} // namespace

void list(SQLite::Database &conn, RowSink &sink) {
  SQLite::Statement q(conn, listed(sql::show));
  db::copyRows(q, sink);
}

void find(SQLite::Database &conn, std::string_view storeId, RowSink &sink) {
  SQLite::Statement q(conn, listed(sql::search));
  q.bind(1, std::string(storeId));
  db::copyRows(q, sink);
}

Guarded update(SQLite::Database &conn, std::string_view storeId, const Details &d,
               const Details &loaded) {
  const std::string sid(storeId);
  SQLite::Statement q(conn, sql::update);
  int i = 1;
  for (const Value *v : {&d.name, &d.license, &d.address, &d.majikanE})
    db::bindValue(q, i++, *v);
  q.bind(i++, sid);
  for (const Value *v : {&loaded.name, &loaded.license, &loaded.address, &loaded.majikanE})
    db::bindValue(q, i++, *v);
  if (q.exec() > 0)
    return Guarded::Done;
  SQLite::Statement exists(conn, sql::storeExists);
  exists.bind(1, sid);
  exists.executeStep();
  return exists.getColumn(0).getInt() ? Guarded::Changed : Guarded::Missing;
}

Business business(SQLite::Database &conn) {
  SQLite::Statement q(conn, sql::business);
  Business b;
  if (q.executeStep()) {
    b.name = q.getColumn(0).getString();
    b.licence = q.getColumn(1).getString();
    b.address = q.getColumn(2).getString();
  }
  return b;
}

} // namespace storedetails
