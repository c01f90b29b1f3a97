#include "login.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <cstdint>

namespace sql {
constexpr const char *findUser = "SELECT uid, pass, utype, status FROM user WHERE uid = ?";
constexpr const char *upgradePassword = "UPDATE user SET pass = ? WHERE uid = ? AND pass = ?";
} // namespace sql

namespace login {

std::optional<User> findUser(SQLite::Database &conn, std::string_view employeeId) {
  SQLite::Statement q(conn, sql::findUser);
  q.bind(1, std::string(employeeId));
  if (!q.executeStep())
    return std::nullopt;
  User row;
  row.uid = q.getColumn(0).getInt64();
  if (!q.getColumn(1).isNull())
    row.pass = q.getColumn(1).getString();
  row.utype = q.getColumn(2).getString();
  row.status = q.getColumn(3).getString();
  return row;
}

password::Match verify(const std::optional<User> &user, std::string_view typed) {
  return user && user->status == "Active" && user->pass ? password::check(typed, *user->pass)
                                                        : password::refuse(typed);
}

bool isAdmin(const User &user) { return user.utype == "Admin"; }

void upgradeStoredForm(SQLite::Database &conn, long long uid, const std::string &was,
                       const std::string &stored) {
  SQLite::Statement q(conn, sql::upgradePassword);
  q.bind(1, stored);
  q.bind(2, static_cast<std::int64_t>(uid));
  q.bind(3, was);
  q.exec();
}

} // namespace login
