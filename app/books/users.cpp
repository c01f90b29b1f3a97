#include "users.h"

#include "db.h"
#include "rows.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <algorithm>
#include <stdexcept>

namespace sql {
// After "SELECT <the user list>": every user, or a search (a column of kSearchable). The
// password column is never read back.
constexpr const char *show = " FROM user ORDER BY uid";
constexpr const char *searchHead = " FROM user WHERE ";
constexpr const char *searchTail = " LIKE ? ORDER BY uid";
constexpr const char *userExists = "SELECT 1 FROM user WHERE uid = ?";
constexpr const char *add = "INSERT INTO user (uid, name, pass, utype, status, email, contact)"
                            " VALUES (?, ?, ?, ?, ?, ?, ?)";
constexpr const char *update = "UPDATE user SET name = ?, utype = ?, status = ?, email = ?,"
                               " contact = ? WHERE uid = ?";
constexpr const char *updateWithPassword = "UPDATE user SET name = ?, utype = ?, status = ?,"
                                           " email = ?, contact = ?, pass = ? WHERE uid = ?";
// Appended to either update for the user that the form loaded: only while the row still holds
// what the grid showed (IS matches NULL with NULL and texts byte for byte).
constexpr const char *asLoaded = " AND name IS ? AND utype IS ? AND status IS ? AND email IS ?"
                                 " AND contact IS ?";
constexpr const char *delete_ = "DELETE FROM user WHERE uid = ?";
constexpr const char *deleteLoaded = "DELETE FROM user WHERE uid = ? AND name IS ? AND utype IS ?"
                                     " AND status IS ? AND email IS ? AND contact IS ?";
} // namespace sql

namespace users {

namespace {

std::string listed(std::string_view rest) {
  return std::string("SELECT ").append(selectList(kList)).append(rest);
}

/// The shown columns of the user the form loaded, from parameter `first` on.
void bindLoaded(SQLite::Statement &q, int first, const Loaded &loaded) {
  int i = first;
  for (const std::optional<std::string> *v :
       {&loaded.name, &loaded.utype, &loaded.status, &loaded.email, &loaded.contact})
    db::bindValue(q, i++, *v);
}

} // namespace

const std::vector<std::string> &userTypes() {
  static const std::vector<std::string> types{"Employee", "Admin"};
  return types;
}

const std::vector<std::string> &statuses() {
  static const std::vector<std::string> statuses{"Active", "Inactive"};
  return statuses;
}

void list(SQLite::Database &conn, RowSink &sink) {
  SQLite::Statement q(conn, listed(sql::show));
  db::copyRows(q, sink);
}

void search(SQLite::Database &conn, std::string_view column, std::string_view text, RowSink &sink) {
  // The column becomes part of the statement, so only the list's own searchable names pass.
  if (std::ranges::find(kSearchable, column) == kSearchable.end())
    throw std::invalid_argument("no such search column: " + std::string(column));
  SQLite::Statement q(conn, listed(sql::searchHead).append(column) + sql::searchTail);
  q.bind(1, db::containsPattern(text));
  db::copyRows(q, sink);
}

bool exists(SQLite::Database &conn, const std::string &uid) {
  SQLite::Statement q(conn, sql::userExists);
  q.bind(1, uid);
  return q.executeStep();
}

bool add(SQLite::Database &conn, const Fields &u, const std::string &storedPassword) {
  if (exists(conn, u.uid))
    return false;
  SQLite::Statement q(conn, sql::add);
  q.bind(1, u.uid);
  q.bind(2, u.name);
  q.bind(3, storedPassword);
  q.bind(4, u.utype);
  q.bind(5, u.status);
  q.bind(6, u.email);
  q.bind(7, u.contact);
  q.exec();
  return true;
}

Guarded update(SQLite::Database &conn, const Fields &u,
               const std::optional<std::string> &storedPassword,
               const std::optional<Loaded> &loaded) {
  if (!exists(conn, u.uid))
    return Guarded::Missing;
  std::string statement = storedPassword ? sql::updateWithPassword : sql::update;
  if (loaded)
    statement += sql::asLoaded;
  SQLite::Statement q(conn, statement);
  q.bind(1, u.name);
  q.bind(2, u.utype);
  q.bind(3, u.status);
  q.bind(4, u.email);
  q.bind(5, u.contact);
  int next = 6;
  if (storedPassword)
    q.bind(next++, *storedPassword);
  q.bind(next++, u.uid);
  if (loaded)
    bindLoaded(q, next, *loaded);
  return q.exec() == 0 ? Guarded::Changed : Guarded::Done;
}

Guarded remove(SQLite::Database &conn, const std::string &uid,
               const std::optional<Loaded> &loaded) {
  SQLite::Statement q(conn, loaded ? sql::deleteLoaded : sql::delete_);
  q.bind(1, uid);
  if (loaded)
    bindLoaded(q, 2, *loaded);
  if (q.exec() > 0)
    return Guarded::Done;
  return exists(conn, uid) ? Guarded::Changed : Guarded::Missing;
}

} // namespace users
