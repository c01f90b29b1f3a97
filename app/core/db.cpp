#include "db.h"

#include "ledgerfile.h"

#include <sqlite3.h>

#include <cstring>
#include <memory>
#include <stdexcept>
#include <type_traits>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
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

/// Another connection's lock is tried for again every millisecond, for about kBusyTimeoutMs in
/// all. SQLite's own timeout sleeps up to 100 ms between tries: a Search waiting on another
/// program that commits pair after pair tried at moments its commits held the file, a few dozen
/// times, and failed with "database is locked" while the file was free for a moment between
/// every two commits.
int retryEveryMillisecond(void *, int tries) {
  if (tries >= kBusyTimeoutMs)
    return 0;
  ::usleep(1000);
  return 1;
}

void waitForLocks(sqlite3 *handle) { sqlite3_busy_handler(handle, retryEveryMillisecond, nullptr); }
} // namespace

SQLite::Database open() {
  createPrivateIfMissing();
  // A connection serves one thread at a time (each thread keeps its own), so SQLite need not
  // lock it on every call: a tenth of a long read's time went to that lock.
  SQLite::Database conn(ledgerfile::kName,
                        SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE | SQLite::OPEN_NOMUTEX,
                        kBusyTimeoutMs);
  waitForLocks(conn.getHandle());
  conn.exec(ledgerfile::kDurableCommit);
  addDecimalSum(conn);
  return conn;
}

/// A connection kept between operations, with what it was opened on and how the file stood
/// when its last operation ended.
struct detail::Lease::Kept {
  SQLite::Database conn;
  bool keepable = false; ///< opened on the file the path named just before
  struct stat file {};   ///< the file at the path, as the last operation left it
};

namespace {

/// The connections of this thread that no operation holds, the latest done last. Each nested
/// operation holds one more; a few cover them all.
constexpr std::size_t kKept = 4;
std::vector<std::unique_ptr<detail::Lease::Kept>> &keptConnections() {
  // Room for all of them from the start: giving one back never allocates.
  thread_local std::vector<std::unique_ptr<detail::Lease::Kept>> kept = [] {
    std::vector<std::unique_ptr<detail::Lease::Kept>> v;
    v.reserve(kKept);
    return v;
  }();
  return kept;
}

bool sameFile(const struct stat &a, const struct stat &b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}
bool sameTime(const timespec &a, const timespec &b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

/// Whether `kept` may serve an operation on the file brenvik.db names now (`now`): the same file,
/// untouched since (size, modification and change times), through the VFS a new connection
/// would take, and still at the path SQLite keeps for its journal, so that a renamed folder or
/// file gets a connection of the new path.
bool stillServes(sqlite3 *handle, const struct stat &kept, const struct stat &now) {
  if (!sameFile(kept, now) || kept.st_size != now.st_size || !sameTime(kept.st_mtim, now.st_mtim) ||
      !sameTime(kept.st_ctim, now.st_ctim))
    return false;
  // A new connection takes the default VFS of the moment (a test may have put its own first).
  sqlite3_vfs *vfs = nullptr;
  if (sqlite3_file_control(handle, "main", SQLITE_FCNTL_VFS_POINTER, &vfs) != SQLITE_OK ||
      vfs != sqlite3_vfs_find(nullptr))
    return false;
  const char *path = sqlite3_db_filename(handle, "main");
  struct stat there {};
  return path && ::stat(path, &there) == 0 && sameFile(there, now);
}

/// Puts back what an operation may change on its connection, as open() made it; false when
/// something of the operation is left that the next one must not meet, so that the connection
/// is closed instead.
bool resetForNext(sqlite3 *handle) {
  if (!sqlite3_get_autocommit(handle) || sqlite3_next_stmt(handle, nullptr) != nullptr)
    return false;
  // A TEMP table, view or trigger lives in the temporary database, which a connection opens only
  // for them; attached databases come after it.
  if (sqlite3_db_filename(handle, "temp") != nullptr || sqlite3_db_name(handle, 2) != nullptr)
    return false;
  int on = 0;
  if (sqlite3_db_config(handle, SQLITE_DBCONFIG_ENABLE_TRIGGER, 1, &on) != SQLITE_OK || on != 1)
    return false;
  sqlite3_progress_handler(handle, 0, nullptr, nullptr);
  waitForLocks(handle);
  sqlite3_set_last_insert_rowid(handle, 0);
  return true;
}

} // namespace

detail::Lease::Lease() {
  auto &kept = keptConnections();
  struct stat now {};
  const bool exists = ::stat(ledgerfile::kName, &now) == 0;
  // Those that no longer serve are closed now rather than holding a replaced file open.
  for (auto it = kept.begin(); it != kept.end();) {
    if (exists && stillServes((*it)->conn.getHandle(), (*it)->file, now))
      ++it;
    else
      it = kept.erase(it);
  }
  if (!kept.empty()) {
    kept_ = std::move(kept.back());
    kept.pop_back();
    return;
  }
  createPrivateIfMissing();
  struct stat before {};
  const bool known = ::stat(ledgerfile::kName, &before) == 0;
  kept_ = std::make_unique<Kept>(Kept{open(), false, {}});
  struct stat after {};
  kept_->keepable = known && ::stat(ledgerfile::kName, &after) == 0 && sameFile(before, after);
  kept_->file = after;
}

detail::Lease::~Lease() {
  auto &kept = keptConnections();
  if (!succeeded_ || !kept_->keepable || kept.size() >= kKept ||
      !resetForNext(kept_->conn.getHandle()))
    return;
  struct stat now {};
  if (::stat(ledgerfile::kName, &now) != 0 || !sameFile(now, kept_->file))
    return;
  kept_->file = now;
  kept.push_back(std::move(kept_));
}

SQLite::Database &detail::Lease::conn() { return kept_->conn; }

void releaseConnections() { keptConnections().clear(); }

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
