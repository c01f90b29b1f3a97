#pragma once

#include "columns.h"
#include "guarded.h"
#include "ledgerdate.h"
#include "numbers.h"
#include "rows.h"

#include <SQLiteCpp/Database.h>

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

/// The journal's bookkeeping: its postings, corrections and deletions, its lists, its balance and
/// its unbalanced dates. Every function works on the connection it is given, bound parameters
/// only; the caller runs it in one transaction (db::read, db::write). They throw
/// SQLite::Exception (or std::exception) on a database failure.
namespace journal {

/// The most lines the transaction list shows.
inline constexpr int kListLimit = 500;

/// The columns a transaction line is written with; `amount` is already in amount form.
struct Line {
  std::string acId;
  std::string acName;
  std::string year;
  std::string month;
  std::string day;
  std::string jrNo;
  std::string amount;
  std::string description;

  /// The ledger date: year, month and day joined.
  std::string date() const { return ledgerdate::join(year, month, day); }
};

/// The transaction list's columns, in the order every list of lines reads them.
enum LineColumn { LineId, LineDate, LineJrNo, LineAcId, LineAcName, LineDescription, LineAmount };
inline constexpr std::array<ListColumn, 7> kLineColumns{{
    {.sql = "id", .id = "id", .heading = "ID", .width = 55},
    {.sql = "date", .id = "date", .heading = "Date", .width = 75},
    {.sql = "jr_no", .id = "jr_no", .heading = "Jr No", .width = 60},
    {.sql = "ac_id", .id = "ac_id", .heading = "A/c Code", .width = 70},
    {.sql = "ac_name", .id = "ac_name", .heading = "A/c Name", .width = 140},
    {.sql = "description", .id = "description", .heading = "Description", .width = 255},
    {.sql = "amount", .id = "amount", .heading = "Amount", .width = 95},
}};
static_assert(kLineColumns.size() == LineAmount + 1);

/// The unbalanced dates' columns: a date and its sum, worked out rather than selected.
enum UnbalancedColumn { UnbalancedDate, UnbalancedAmount };
inline constexpr std::array<ListColumn, 2> kUnbalancedColumns{{
    {.sql = "date", .id = "date", .heading = "Date", .width = 105},
    {.sql = "", .id = "amount", .heading = "Amount", .width = 105},
}};
static_assert(kUnbalancedColumns.size() == UnbalancedAmount + 1);

/// Writes one line; returns its id.
long long postLine(SQLite::Database &conn, const Line &line);

enum class PairResult { Posted, MasterMissing, ZeroAmount };

/// Writes a posting pair: a line for the account of `line` with `amount` rounded to the
/// hundredth, and a line for the master account with the opposite amount; the debit line gets
/// the smaller id. `line.amount` is ignored, and each line's description is `line.description`,
/// a blank and the other side's account name. Nothing is written when the master code is not in
/// the chart or the rounded amount is zero. Run it in one write transaction (db::write), so that
/// the pair is committed whole and the master account read is still there when it is written.
PairResult postPair(SQLite::Database &conn, const Line &line, double amount,
                    const std::string &masterCode);

/// A line's texts as the transaction list showed them (nullopt for NULL).
struct ShownLine {
  std::optional<std::string> date, jrNo, acId, acName, description, amount;
};

/// Rewrites every form column of line `id`, but only while the line still holds exactly the
/// texts of `shown`; the test is part of the one UPDATE, so no other write can come between.
/// Missing when no such line exists, Changed (nothing written) when it differs from `shown`.
/// Run it in one write transaction (db::write).
Guarded updateLine(SQLite::Database &conn, long long id, const Line &line, const ShownLine &shown);
/// Deletes line `id`, guarded as updateLine is.
Guarded deleteLine(SQLite::Database &conn, long long id, const ShownLine &shown);

/// The key the transaction list is filled by: year, month and day texts joined.
std::string listKey(std::string_view year, std::string_view month, std::string_view day);
/// The list key of a form with no date in it.
inline constexpr std::string_view kNoDateKey = "SelectSelect";

/// The lines of kLineColumns. The 500 lines with the latest dates, newest date first, newest
/// line first within a date.
void latestLines(SQLite::Database &conn, RowSink &sink);
/// At most 500 lines whose date equals `date`, highest id first.
void linesOfDate(SQLite::Database &conn, std::string_view date, RowSink &sink);
/// Every line whose date contains `text` (LIKE rules, "%" and "_" stay wildcards), id order.
void linesMatchingDate(SQLite::Database &conn, std::string_view text, RowSink &sink);
/// Up to this many matching lines the date filter reads them through the date index; above
/// it, it reads the whole table once. Both give the same rows.
inline constexpr long long kNarrowFilterLines = 50000;
/// What the transaction list shows for `key`: the latest lines for kNoDateKey, else that date's.
void transactionList(SQLite::Database &conn, std::string_view key, RowSink &sink);
/// The largest line id of the ledger (nullopt for none): the widest ID there is, for the width
/// of the ID column.
std::optional<long long> largestId(SQLite::Database &conn);

/// The exact sum of every line's amount; nullopt when gl_tran holds no lines.
std::optional<numbers::Decimal> balance(SQLite::Database &conn);
/// "Balance: [total]" with the total rounded as an amount is (Decimal::roundedAmount);
/// "Balance: [0]" for no lines.
std::string balanceCaption(const std::optional<numbers::Decimal> &total);

/// The dates whose exactly summed amounts, rounded to a whole number (halves away from zero),
/// are not zero, in date order, as kUnbalancedColumns: {date, sum with one decimal}. False, with
/// nothing written, when gl_tran holds no lines.
bool unbalancedDates(SQLite::Database &conn, RowSink &sink);

/// The master account code of a Master Account choice ("Cash at Bank | 1200" -> "1200");
/// nullopt for "Select".
std::optional<std::string> masterCode(std::string_view choice);

/// The Master Account choices in order, "Select" first.
std::vector<std::string> masterChoices();

} // namespace journal
