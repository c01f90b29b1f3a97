#pragma once

// Matching a bank statement against the book lines of its bank account, and writing what the
// bookkeeper accepted: the ticks, the pairs posted for what the books lack, and the record of
// every imported line.

#include "bankfile.h"

#include <SQLiteCpp/Database.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace reconcile {

/// How many days a book line may lie before or after the bank's date and still match.
inline constexpr int kDefaultWindowDays = 7;

/// A line of the bank account in the books that the bank has not cleared yet.
struct BookLine {
  std::int64_t id = 0;
  std::string date; ///< ledger date YYYYMMDD, as stored
  std::string jrNo;
  std::string description;
  std::string amount; ///< as stored
};

enum class State {
  Matched,         ///< one book line is the best
  Ambiguous,       ///< two or more book lines are equally good: the bookkeeper picks
  NoBookLine,      ///< the books lack it: it may be posted
  AlreadyImported, ///< an earlier import ticked or posted it
  NotBooked,       ///< the bank has not booked it yet (pending): shown, never matched
  AlreadyTicked,   ///< no unticked book line, but a ticked one of it (ticked by hand): left
};

struct LineMatch {
  State state = State::NoBookLine;
  std::optional<std::size_t> book;     ///< index into the book lines, when Matched
  std::vector<std::size_t> candidates; ///< the equally good book lines, when Ambiguous
};

/// The identity of each statement line across imports: the bank's reference (FITID,
/// AcctSvcrRef, ...) where the file gives one; for a CSV line, and a line without a reference,
/// its date, amount, description and its place among the equal lines before it.
std::vector<std::string> importKeys(const bankfile::Statement &statement);

/// Matches each statement line against the book lines: the same exact amount, dated within
/// `windowDays` days, one book line for one statement line. The nearest date wins, then a book
/// line whose description or Jr No holds the statement line's reference or cheque number. Equal
/// statement lines share equally good book lines out in id order; a statement line left with two
/// or more equally good candidates is Ambiguous and takes none. `imported[i]` marks line i as
/// AlreadyImported (it matches nothing then). Pure: reads nothing else.
std::vector<LineMatch> match(const bankfile::Statement &statement,
                             const std::vector<BookLine> &book, const std::vector<bool> &imported,
                             int windowDays = kDefaultWindowDays);

/// Turns each NoBookLine of `matches` that a ticked book line would match (the same rules, one
/// ticked line for one statement line) into AlreadyTicked: the bookkeeper ticked it by hand
/// before the import, and posting it would book it twice.
void markAlreadyTicked(const bankfile::Statement &statement, const std::vector<BookLine> &ticked,
                       std::vector<LineMatch> &matches, int windowDays = kDefaultWindowDays);

/// The ledger date of a statement date "YYYY-MM-DD". The ledger's days run to the 28th, so a
/// later day of the month becomes the 28th: the line then falls in the month it belongs to.
std::string ledgerDateOf(std::string_view statementDate);

/// The number of days from `from` to `to`, each a ledger date YYYYMMDD or a statement date
/// YYYY-MM-DD; nullopt when either does not read as a calendar date.
std::optional<int> daysBetween(std::string_view from, std::string_view to);

/// The ledger date `days` days after (before, when negative) `date`; nullopt when `date` does
/// not read.
std::optional<std::string> shifted(std::string_view date, int days);

/// The statement's first day: the date of its earliest line (statement dates, as read); empty
/// when it has no lines.
std::string firstDate(const bankfile::Statement &statement);
/// The statement's last day: its closing date, else the date of its latest line.
std::string endDate(const bankfile::Statement &statement);

// ---- Reading the books ----

/// The account's name in the chart (a NULL name as the empty text); nullopt when no account has
/// the code. Throws SQLite::Exception.
std::optional<std::string> accountName(SQLite::Database &conn, std::string_view acId);

/// The account's lines not ticked as cleared, dated from `from` to `to` (ledger dates, both
/// included), in id order. Throws SQLite::Exception.
std::vector<BookLine> untickedLines(SQLite::Database &conn, std::string_view acId,
                                    std::string_view from, std::string_view to);

/// The account's lines ticked as cleared, dated from `from` to `to`, in id order. Throws
/// SQLite::Exception.
std::vector<BookLine> tickedLines(SQLite::Database &conn, std::string_view acId,
                                  std::string_view from, std::string_view to);

// ---- Writing what was accepted ----

/// What the bookkeeper accepted for one statement line.
struct Choice {
  std::size_t line = 0;         ///< index into the statement's lines
  std::optional<BookLine> tick; ///< the book line to tick, as it was read
  std::string postTo;           ///< or the code of the other account of a pair to post
};

struct ApplyInput {
  std::string acId; ///< the bank account in the books
  const bankfile::Statement *statement = nullptr;
  std::vector<std::string> keys; ///< importKeys(*statement)
  std::string fileName;
  std::optional<std::string> csvMapping; ///< remembered for the account when given
  std::vector<Choice> choices;
  std::string importedAt; ///< the time recorded with the lines
};

enum class ApplyResult {
  Applied,
  ChangedElsewhere, ///< a book line was ticked, changed or deleted, a statement line imported,
                    ///< or an account removed since the review: nothing written
  AccountMissing,   ///< the bank account is not in the chart: nothing written
};

/// Writes, in one IMMEDIATE transaction on `conn`: each tick (only while the line is still
/// unticked and holds the date and amount read), each pair (the bank line first when it is the
/// debit; the statement's date, description and amount; the bank line ticked), a bank_import row
/// for each of them, and the CSV mapping. All or nothing. The pairs go through
/// totals::BulkWrite, the totals refreshed in the same transaction. Throws SQLite::Exception.
ApplyResult apply(SQLite::Database &conn, const ApplyInput &in);

} // namespace reconcile
