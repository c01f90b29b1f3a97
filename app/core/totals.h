#pragma once

#include "numbers.h"
#include "rows.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <array>
#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

/// The totals of gl_tran that bookinit keeps in the file: per account and date (gl_totals_day),
/// per account and month (gl_totals_month) and per date over every account (gl_totals_date),
/// kept by triggers on gl_tran and on gl_totals_day. A file made before them has none, and its
/// figures are summed from the lines as before.
namespace totals {

/// The totals' tables. Only this module names them in its SQL; a test or benchmark that reads
/// them spells them with these.
inline constexpr const char *kDayTable = "gl_totals_day";
inline constexpr const char *kMonthTable = "gl_totals_month";
inline constexpr const char *kDateTable = "gl_totals_date";
inline constexpr const char *kStaleTable = "gl_totals_stale";

/// One object that keeps the totals: its name and the statement that creates it.
struct Object {
  std::string name;
  std::string definition;
};
/// The tables of the totals (the first kLayoutTables, the stale mark last among them), then
/// the triggers on gl_tran and on the day rows, in the order bookinit makes them.
const std::vector<Object> &layout();
inline constexpr std::size_t kLayoutTables = 4;
/// The SQL of the cents of amount expression `amount` when the totals hold it exactly, else
/// NULL.
std::string centsOf(std::string_view amount);
/// The SQL of the sum over a group of the cents expression `cents` (integers or NULL, or real
/// numbers once beyond 64 bits), as the triggers add them: exact whenever it fits 64 bits, a
/// real number beyond, which the readers take for odd.
std::string groupCentsOf(std::string_view cents);
/// `text` with every `token` replaced by `with`: how the definitions' placeholders are filled.
std::string replaced(std::string text, std::string_view token, std::string_view with);

/// True when every object of the totals is in the file exactly as layout() defines it, and no
/// other object bears their names or hangs on their tables. Throws SQLite::Exception.
bool asMade(SQLite::Database &conn);
/// True when the totals may be read: asMade, no index or constraint on gl_tran can REPLACE a
/// line behind the triggers, and the totals are not marked stale (a line written over
/// another). Otherwise the readers sum the lines. Throws SQLite::Exception.
bool present(SQLite::Database &conn);
/// True when the totals' tables are there, whatever their triggers. Throws SQLite::Exception.
bool kept(SQLite::Database &conn);

/// A part of the ledger as the totals hold it: its lines and the exact sum of their amounts. Not
/// `exact` when some of them hold an amount that the totals only count (none, more than two
/// decimals, an exponent, blanks, letters, more than 16 characters), or a sum beyond 64 bits of
/// cents: the caller then sums those lines from gl_tran.
struct Sum {
  long long lines = 0;
  numbers::Decimal sum;
  bool exact = true;

  /// Adds a totals row whose columns `first` to `first + 2` are lines, cents and odd.
  void add(SQLite::Statement &row, int first);
  /// Adds totals rows folded by kFolded, whose columns `first` to `first + 2` it names.
  void addFolded(SQLite::Statement &row, int first);
  /// Adds another part.
  Sum &operator+=(const Sum &other);
  /// The sum as the database's exact sum gives it: nullopt when there is no line. (An exact
  /// part's lines all carry an amount.)
  std::optional<numbers::Decimal> value() const {
    return lines != 0 ? std::optional(sum) : std::nullopt;
  }
};

/// The aggregates that fold totals rows (columns lines, cents, odd) into one part in the query
/// itself, so that a reader steps through one row per part instead of one per date or month: the
/// lines, the exact sum of the cents of the rows that hold all their amounts (NULL for none), and
/// whether any row does not.
inline constexpr const char *kFolded =
    "sum(lines), decimal_sum(cents) FILTER (WHERE odd = 0 AND typeof(cents) = 'integer'),"
    " max(odd <> 0 OR typeof(cents) <> 'integer')";

/// The lines of account `acId` dated before `bound`, or up to and including it when `inclusive`,
/// compared as text; nullopt when the file has no totals. Throws SQLite::Exception.
std::optional<Sum> accountBefore(SQLite::Database &conn, const std::string &acId,
                                 const std::string &bound, bool inclusive);

/// True when every trigger on gl_tran is one of the totals' own. Throws SQLite::Exception.
bool onlyOwnTriggers(SQLite::Database &conn);
/// Leaves the triggers out of the statements `conn` prepares from now on, so that a delete of
/// every line can free the table's pages at once. Throws SQLite::Exception.
void suspendTriggers(SQLite::Database &conn);
/// Puts the triggers back into the statements `conn` prepares from now on. Throws
/// SQLite::Exception.
void resumeTriggers(SQLite::Database &conn);
/// Empties the totals, as an empty gl_tran has them, and takes a stale mark away. Throws
/// SQLite::Exception.
void clear(SQLite::Database &conn);

/// A write of many lines on one connection without the per-line triggers: the triggers are left
/// out of that connection's statements while the guard lives (other connections, other programs
/// included, keep theirs), and finish() then works out afresh, from the lines, the day rows the
/// write touched and their month and date rows, one grouped statement for each table. Lines
/// inserted after the guard was made are found by their ids; the caller names the rows of the
/// lines it changes or deletes with touch(), before or after the change (both for a change of
/// account or date). Write with plain INSERT, UPDATE and DELETE (no OR REPLACE), and write and
/// finish in one transaction, so that no reader sees lines the totals lack.
///
/// The triggers stay on, and finish() has nothing to do, when the file has no totals or when a
/// trigger of someone else's is on gl_tran (it must fire for each line). A guard that ends
/// without finish() (an exception) marks the totals stale, so that if its writes are committed
/// after all the readers sum the lines until bookinit fills the totals again.
class BulkWrite {
public:
  /// Throws SQLite::Exception.
  explicit BulkWrite(SQLite::Database &conn);
  ~BulkWrite();
  BulkWrite(const BulkWrite &) = delete;
  BulkWrite &operator=(const BulkWrite &) = delete;

  /// True when the triggers are left out, and finish() refreshes the totals.
  bool suspended() const { return suspended_; }
  /// Notes the day row of a line of account `acId` and date `date` (nullopt for NULL). Throws
  /// SQLite::Exception.
  void touch(const std::optional<std::string> &acId, const std::optional<std::string> &date);
  /// Refreshes the touched rows in one savepoint and turns the triggers back on. Throws
  /// SQLite::Exception; the guard then marks the totals stale as it ends.
  void finish();

private:
  SQLite::Database &conn_;
  bool suspended_ = false;
  bool finished_ = false;
  bool triggersWereOn_ = true;
  long long firstNewId_ = 0;
};

// --- The readers, the fallback to the lines built in ------------------------------------------
// Each reads the totals when present() and exact, and otherwise (no totals, stale, odd amounts)
// the lines, and gives the same figure either way. Each reads on `conn` as it finds it: run them
// inside one transaction (db::read) so that all they read is of one moment. They throw
// SQLite::Exception, and std::runtime_error for a sum beyond the exact range (db::exactSum).

/// The exact sum of the amounts of account `acId`'s lines dated before `bound`, or up to and
/// including it when `inclusive`, dates compared as text; nullopt when no such line holds an
/// amount.
std::optional<numbers::Decimal> accountSum(SQLite::Database &conn, const std::string &acId,
                                           const std::string &bound, bool inclusive);

// --- the journal's readers ---

/// The exact sum of every line's amount, lines without one counting as nothing; nullopt when
/// gl_tran holds no lines.
std::optional<numbers::Decimal> ledgerSum(SQLite::Database &conn);

/// The lines of one date, summed.
struct DateSum {
  std::optional<std::string> date; ///< nullopt for the lines without a date
  numbers::Decimal sum;            ///< exact; a line without an amount counts as nothing
};
/// Every date that holds lines, in date order (the lines without a date first), with the exact
/// sum of their amounts. Empty when gl_tran holds no lines.
std::vector<DateSum> dateSums(SQLite::Database &conn);

/// True when gl_tran's date index is in the file, so that its distinct dates can be stepped
/// through one search each rather than by reading every line. Throws SQLite::Exception.
bool datesIndexed(SQLite::Database &conn);

// --- the ledger account's readers ---
// These give the ledger's figures only where the totals hold them exactly, and nullopt otherwise:
// the ledger then reads the lines themselves, whole.

/// One day of an account's lines as the totals keep it.
struct AccountDay {
  std::string date;
  long long lines = 0;
  numbers::Decimal sum; ///< the exact sum of the day's amounts
};
/// What carries an account's running balance through a period.
struct AccountDays {
  /// The exact sum of the account's lines before the period; nullopt when there is none.
  std::optional<numbers::Decimal> before;
  std::vector<AccountDay> days; ///< the days of the period that have lines, by date
};
/// The lines of account `acId` before `start`, and those of each day from `start` to `end` (both
/// included, dates compared as text), as the totals hold them; nullopt when they cannot give
/// them exactly: no totals, totals marked stale, a line among them whose amount they only count,
/// a date they hold as other than text, or a sum beyond 64 bits of cents.
std::optional<AccountDays> accountDays(SQLite::Database &conn, const std::string &acId,
                                       const std::string &start, const std::string &end);

// --- the bank reconciliation's readers ---

// --- the statements' readers ---

/// One account's lines in one part of the ledger: `present` when the part holds a line at all,
/// `sum` nullopt when none of those lines holds an amount.
struct PartSum {
  bool present = false;
  std::optional<numbers::Decimal> sum;
};
/// The four disjoint parts a period cuts the ledger into, in date order: the undated lines, then
/// for datefrom <= dateto the lines before the period, within it and after it; for a period that
/// ends before it starts, up to dateto, between the two dates, from datefrom on.
inline constexpr std::size_t kPeriodParts = 4;
using PeriodParts = std::array<PartSum, kPeriodParts>;
/// The parts of every chart account's lines for the period `from` to `to` (dates compared as
/// text), by code, ascending as text; a code with no line in any part is left out. Without
/// `whole` the undated part and the part after the period may be left empty: only the whole
/// ledger needs them.
/// Each line is read once, from the totals' months and the days of the bounds' months, or from
/// the account index where the totals cannot give the sum.
std::map<std::string, PeriodParts> periodParts(SQLite::Database &conn, const std::string &from,
                                               const std::string &to, bool whole);

// --- the removal's readers ---
// The list of every line is read a page at a time only where the totals count each date's lines;
// nullopt otherwise, and the list is read whole.

/// One date's lines over every account, as the totals count them.
struct DateLines {
  std::optional<std::string> date; ///< nullopt for the undated lines
  long long lines = 0;
};
/// Every date that holds lines, the latest first and the undated lines last (where a descending
/// sort of the lines' dates puts NULL), each with how many lines it holds; nullopt when the
/// totals may not be read (not present()) or hold a date as other than text, which the lines'
/// own sort would place elsewhere.
std::optional<std::vector<DateLines>> datesLatestFirst(SQLite::Database &conn);

} // namespace totals
