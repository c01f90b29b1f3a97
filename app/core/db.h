#pragma once

#include "numbers.h"
#include "rows.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>

#include <QString>

#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

namespace db {

/// How long an operation waits for another program's lock before it fails.
inline constexpr int kBusyTimeoutMs = 3000;

/// A new read-write connection to brenvik.db in the working directory; a missing file is
/// created empty and readable by its owner only (every query then reports the missing table).
/// Every commit on it is on the disk before the commit returns, a power cut right after
/// included. Its SQL knows decimal_sum(). Throws SQLite::Exception.
SQLite::Database open();

/// Adds to `conn` the aggregate decimal_sum(x) and decimal_sum(x, id): the exact sum of the
/// values as numbers::Decimal reads them, NULLs skipped, as text in number form ("0.3"); NULL
/// when there is no value. A value or a sum that the exact sums cannot carry (1e36, 1e-31, 37
/// digits, 1e400) fails the statement with a message that quotes the amount and names line
/// `id`. Throws SQLite::Exception.
void addDecimalSum(SQLite::Database &conn);

/// `sum` itself when exact. A sum that has gone beyond the exact range (digits that span more
/// than 36 places, only ever from hand-edited amounts) would show as a double, an exponent or
/// "inf": it throws std::runtime_error instead.
const numbers::Decimal &exactSum(const numbers::Decimal &sum);

/// Column `i` of the current row as an exact number: decimal_sum's text read exactly, an integer
/// as it is, a real number as inexact; nullopt for NULL.
std::optional<numbers::Decimal> decimal(SQLite::Statement &stmt, int i);

/// "Error due to : " followed by the failure's message.
QString errorText(const std::exception &e);
QString errorText(const QString &message);

/// The LIKE pattern of a contains-search: the text with a "%" on each side. "%" and "_" typed
/// by the user stay wildcards.
std::string containsPattern(std::string_view text);
std::string containsPattern(const QString &text);

/// UTF-8 bytes of a field's text, as bound to the database and as the books speak.
inline std::string utf8(const QString &s) { return s.toStdString(); }
/// The text of UTF-8 bytes from the database or the books, for a widget: utf8's inverse.
inline QString fromUtf8(std::string_view s) {
  return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

/// Closes the connections this thread keeps for its next reads and writes, so that nothing of
/// this thread holds brenvik.db open; the next operation opens the file afresh.
void releaseConnections();

namespace detail {

/// The connection of one read or write. It comes from those this thread keeps once an operation
/// is done with them, when the one on top is still on the file brenvik.db in the working
/// directory names now, at the same path, and nothing has written that file since; otherwise
/// (and while another operation of this thread holds the kept one) it is a new one from open().
/// SQLite then reads the schema once, not for each operation. After succeeded() the connection
/// goes back to be kept, with the settings an operation may change (triggers, progress handler,
/// busy timeout) as open() makes them, unless something of the operation is left on it (a
/// transaction, a statement, temporary or attached databases): it is closed then, as it is when
/// the operation failed. Throws SQLite::Exception.
class Lease {
public:
  Lease();
  ~Lease();
  Lease(const Lease &) = delete;
  Lease &operator=(const Lease &) = delete;

  SQLite::Database &conn();
  /// The operation is done and committed: the connection may serve the next one.
  void succeeded() noexcept { succeeded_ = true; }

  struct Kept;

private:
  std::unique_ptr<Kept> kept_;
  bool succeeded_ = false;
};

template <typename Work>
decltype(auto) inTransaction(SQLite::TransactionBehavior behavior, Work &&work) {
  Lease lease;
  SQLite::Database &conn = lease.conn();
  SQLite::Transaction tx(conn, behavior);
  if constexpr (std::is_void_v<std::invoke_result_t<Work &, SQLite::Database &>>) {
    work(conn);
    tx.commit();
    lease.succeeded();
  } else {
    auto result = work(conn);
    tx.commit();
    lease.succeeded();
    return result;
  }
}
} // namespace detail

/// One read of the ledger: `work` runs on a connection of its own (detail::Lease) inside one read
/// transaction, so that all it reads comes from one snapshot, however many statements it takes
/// and whatever another program commits meanwhile. Returns what `work` returns. Throws what
/// `work` throws, and SQLite::Exception.
template <typename Work> decltype(auto) read(Work &&work) {
  return detail::inTransaction(SQLite::TransactionBehavior::DEFERRED, std::forward<Work>(work));
}

/// One change of the ledger: `work` runs on a connection of its own (detail::Lease) inside one
/// IMMEDIATE transaction (the write lock taken before the first read, so that what it checks
/// still holds when it writes), committed when `work` returns and rolled back when it throws.
template <typename Work> decltype(auto) write(Work &&work) {
  return detail::inTransaction(SQLite::TransactionBehavior::IMMEDIATE, std::forward<Work>(work));
}

/// Binds the text, or NULL for nullopt.
void bindValue(SQLite::Statement &stmt, int index, const std::optional<std::string> &value);

/// Steps `stmt` to its end and writes each result row into `sink`, NULL as nullopt. Rows
/// written before a failure stay in the sink; the failure is rethrown.
void copyRows(SQLite::Statement &stmt, RowSink &sink);

/// The text of column `i` of the current row, or nullopt for NULL.
Cell column(SQLite::Statement &stmt, int i);

} // namespace db
