#include "db.h"

#include "dialogs.h"


namespace db {
namespace sql {
constexpr const char *allAccounts = "SELECT id, ac_id, ac_name FROM chartac ORDER BY id";
constexpr const char *accountsByName =
    "SELECT id, ac_id, ac_name FROM chartac WHERE ac_name LIKE ? ORDER BY id";
} // namespace sql

SQLite::Database open() {
  return SQLite::Database("brenvik.db", SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE,
                          kBusyTimeoutMs);
}

QString errorText(const std::exception &e) {
  return QStringLiteral("Error due to : ") + QString::fromUtf8(e.what());
}

void reportError(QWidget *parent, const std::exception &e) { dialogs::error(parent, errorText(e)); }

std::string containsPattern(std::string_view text) {
  std::string p;
  p.reserve(text.size() + 2);
  p += '%';
  p += text;
  p += '%';
  return p;
}

std::string containsPattern(const QString &text) { return containsPattern(utf8(text)); }

Cell column(SQLite::Statement &stmt, int i) {
  const SQLite::Column c = stmt.getColumn(i);
  if (c.isNull())
    return std::nullopt;
  const char *text = c.getText(); // text first: it fixes the byte count that follows
  return std::string_view(text, static_cast<std::size_t>(c.getBytes()));
}

void copyRows(SQLite::Statement &stmt, RowSink &sink) {
  const int n = stmt.getColumnCount();
  std::vector<Cell> cells(static_cast<std::size_t>(n));
  while (stmt.executeStep()) {
    for (int i = 0; i < n; ++i)
      cells[static_cast<std::size_t>(i)] = column(stmt, i);
    sink.addRow(std::span<const Cell>(cells));
  }
}

void allAccounts(RowSink &sink) {
  SQLite::Database conn = open();
  SQLite::Statement q(conn, sql::allAccounts);
  copyRows(q, sink);
}

void accountsByName(const QString &text, RowSink &sink) {
  SQLite::Database conn = open();
  SQLite::Statement q(conn, sql::accountsByName);
  q.bind(1, containsPattern(text));
  copyRows(q, sink);
}

} // namespace db
