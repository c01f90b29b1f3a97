#include "db.h"

#include "ledgerfile.h"

#include <sqlite3.h>

#include <cstring>
#include <stdexcept>
#include <type_traits>

#include <fcntl.h>
#include <unistd.h>

namespace db {

namespace {

/// The ledger is private to its user: a missing file is made owner-only before SQLite opens
/// it, since SQLite would make it readable by everyone. SQLite gives the journal beside it the
/// same mode. A file that exists is left as it is, and a folder that refuses the new file is
/// left for SQLite to report.
void createPrivateIfMissing() {
  const int fd = ::open(ledgerfile::kName, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd >= 0)
    ::close(fd);
}
} // namespace

SQLite::Database open() {
  createPrivateIfMissing();
  SQLite::Database conn(ledgerfile::kName, SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE,
                        kBusyTimeoutMs);
  conn.exec(ledgerfile::kDurableCommit);
  addDecimalSum(conn);
  return conn;
}

namespace {

struct DecimalSum {
  numbers::Decimal sum; // zero-filled by SQLite: 0
  bool any;
};
// SQLite aligns an aggregate's memory for 8 bytes only, and a Decimal needs 16: the running sum
// is copied out of that memory and back rather than used where it lies.
static_assert(std::is_trivially_copyable_v<DecimalSum>);

DecimalSum loadSum(const void *memory) {
  DecimalSum acc;
  std::memcpy(&acc, memory, sizeof acc);
  return acc;
}

/// "the amount "1e36" of line 5" (or without the line when the sum is given none).
std::string amountOfLine(sqlite3_value *amount, sqlite3_value *id) {
  const auto *text = reinterpret_cast<const char *>(sqlite3_value_text(amount));
  const auto bytes = static_cast<std::size_t>(sqlite3_value_bytes(amount));
  std::string out = "the amount \"" + std::string(text ? text : "", text ? bytes : 0) + "\"";
  if (id && sqlite3_value_type(id) != SQLITE_NULL) {
    const auto *idText = reinterpret_cast<const char *>(sqlite3_value_text(id));
    out += " of line " + std::string(idText ? idText : "");
  }
  return out;
}

void fail(sqlite3_context *ctx, const std::string &message) {
  sqlite3_result_error(ctx, message.data(), static_cast<int>(message.size()));
}

void decimalSumStep(sqlite3_context *ctx, int argc, sqlite3_value **argv) {
  const int type = sqlite3_value_type(argv[0]);
  if (type == SQLITE_NULL)
    return;
  void *memory = sqlite3_aggregate_context(ctx, sizeof(DecimalSum));
  if (!memory) {
    sqlite3_result_error_nomem(ctx);
    return;
  }
  DecimalSum acc = loadSum(memory);
  if (!acc.sum.isExact())
    return; // the step that made it so has reported it
  numbers::Decimal value;
  if (type == SQLITE_INTEGER) {
    value = numbers::Decimal::whole(sqlite3_value_int64(argv[0]));
  } else if (type == SQLITE_FLOAT) {
    value = numbers::Decimal::fromDouble(sqlite3_value_double(argv[0]));
  } else {
    const auto *text = reinterpret_cast<const char *>(sqlite3_value_text(argv[0]));
    const auto bytes = static_cast<std::size_t>(sqlite3_value_bytes(argv[0]));
    value = numbers::Decimal::parse(std::string_view(text ? text : "", text ? bytes : 0));
  }
  // A figure the exact sums cannot carry would be shown as a double ("inf", "1e+36") or lose
  // its digits: the read stops instead, naming the line.
  sqlite3_value *id = argc > 1 ? argv[1] : nullptr;
  if (!value.isExact()) {
    fail(ctx, amountOfLine(argv[0], id) + " is beyond the figures the sums hold exactly");
  } else {
    acc.any = true;
    acc.sum += value;
    if (!acc.sum.isExact())
      fail(ctx, "the sum of the amounts up to " + amountOfLine(argv[0], id) +
                    " is beyond the figures the sums hold exactly");
  }
  std::memcpy(memory, &acc, sizeof acc);
}

void decimalSumFinal(sqlite3_context *ctx) {
  const void *memory = sqlite3_aggregate_context(ctx, 0);
  const DecimalSum acc = memory ? loadSum(memory) : DecimalSum{};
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
  for (const int args : {1, 2}) {
    const int rc = sqlite3_create_function_v2(conn.getHandle(), "decimal_sum", args,
                                              SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, nullptr,
                                              decimalSumStep, decimalSumFinal, nullptr);
    if (rc != SQLITE_OK)
      throw SQLite::Exception(conn.getHandle(), rc);
  }
}

const numbers::Decimal &exactSum(const numbers::Decimal &sum) {
  if (!sum.isExact())
    throw std::runtime_error("the sum of the amounts is beyond the figures the sums hold exactly");
  return sum;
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

QString errorText(const std::exception &e) { return errorText(QString::fromUtf8(e.what())); }

QString errorText(const QString &message) { return QStringLiteral("Error due to : ") + message; }

std::string containsPattern(std::string_view text) {
  std::string p;
  p.reserve(text.size() + 2);
  p += '%';
  p += text;
  p += '%';
  return p;
}

std::string containsPattern(const QString &text) { return containsPattern(utf8(text)); }

void bindValue(SQLite::Statement &stmt, int index, const std::optional<std::string> &value) {
  if (value)
    stmt.bind(index, *value);
  else
    stmt.bind(index); // NULL
}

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

} // namespace db
