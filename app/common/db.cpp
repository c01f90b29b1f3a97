#include "db.h"

#include "dialogs.h"

#include <sqlite3.h>

#include <cstring>

namespace db {
namespace sql {
constexpr const char *allAccounts = "SELECT id, ac_id, ac_name FROM chartac ORDER BY id";
constexpr const char *accountsByName =
    "SELECT id, ac_id, ac_name FROM chartac WHERE ac_name LIKE ? ORDER BY id";
} // namespace sql

SQLite::Database open() {
  SQLite::Database conn("brenvik.db", SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE, kBusyTimeoutMs);
  addDecimalSum(conn);
  return conn;
}

namespace {

struct DecimalSum {
  numbers::Decimal sum; // zero-filled by SQLite: 0
  bool any;
};

// SQLite's aggregate memory is aligned for 8 bytes and a Decimal's 128-bit count wants 16, so the
// sum is kept there as bytes and copied out and back.
void decimalSumStep(sqlite3_context *ctx, int, sqlite3_value **argv) {
  const int type = sqlite3_value_type(argv[0]);
  if (type == SQLITE_NULL)
    return;
  void *memory = sqlite3_aggregate_context(ctx, sizeof(DecimalSum));
  if (!memory) {
    sqlite3_result_error_nomem(ctx);
    return;
  }
  DecimalSum acc;
  std::memcpy(&acc, memory, sizeof acc);
  acc.any = true;
  if (type == SQLITE_INTEGER) {
    acc.sum += numbers::Decimal::whole(sqlite3_value_int64(argv[0]));
  } else if (type == SQLITE_FLOAT) {
    acc.sum += numbers::Decimal::fromDouble(sqlite3_value_double(argv[0]));
  } else {
    const auto *text = reinterpret_cast<const char *>(sqlite3_value_text(argv[0]));
    const auto bytes = static_cast<std::size_t>(sqlite3_value_bytes(argv[0]));
    acc.sum += numbers::Decimal::parse(std::string_view(text ? text : "", text ? bytes : 0));
  }
  std::memcpy(memory, &acc, sizeof acc);
}

void decimalSumFinal(sqlite3_context *ctx) {
  const void *memory = sqlite3_aggregate_context(ctx, 0);
  DecimalSum acc{};
  if (memory)
    std::memcpy(&acc, memory, sizeof acc);
  if (!acc.any) {
    sqlite3_result_null(ctx);
    return;
  }
  if (!acc.sum.isExact()) {
    sqlite3_result_double(ctx, acc.sum.toDouble());
    return;
  }
  const std::string text = acc.sum.text();
  sqlite3_result_text(ctx, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

} // namespace

void addDecimalSum(SQLite::Database &conn) {
  const int rc = sqlite3_create_function_v2(conn.getHandle(), "decimal_sum", 1,
                                            SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, nullptr,
                                            decimalSumStep, decimalSumFinal, nullptr);
  if (rc != SQLITE_OK)
    throw SQLite::Exception(conn.getHandle(), rc);
}

std::optional<numbers::Decimal> decimal(SQLite::Statement &stmt, int i) {
  const SQLite::Column c = stmt.getColumn(i);
  if (c.isNull())
    return std::nullopt;
  if (c.isInteger())
    return numbers::Decimal::whole(c.getInt64());
  if (c.isFloat())
    return numbers::Decimal::fromDouble(c.getDouble());
  const char *text = c.getText();
  return numbers::Decimal::parse(std::string_view(text, static_cast<std::size_t>(c.getBytes())));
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
