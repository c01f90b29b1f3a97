#pragma once

#include "columns.h"
#include "ledgerdate.h"
#include "numbers.h"
#include "rows.h"

#include <SQLiteCpp/Database.h>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

/// The reconciliation of one account against the bank's statement, without widgets. Every read
/// and write takes the connection it works on; the caller runs it in one transaction.
namespace bankrecon {

/// The tick mark of a line cleared by the bank; every other value of txt1 means not cleared.
inline constexpr std::string_view kCleared = "x";

/// Ledger dates of the month's first and last day (YYYYMM01, YYYYMM28), from the texts as typed.
using ledgerdate::monthEnd;
using ledgerdate::monthStart;

/// The bank grid's columns (chartac_Table), in the order shown: the line's id, date,
/// description, amount and its tick.
enum BankColumn : std::uint8_t { ColId, ColDate, ColDescription, ColAmount, ColTick };
inline constexpr std::array<ListColumn, 5> kBankColumns{{
    {.sql = "id", .id = "id", .heading = "ID", .width = 60},
    {.sql = "date", .id = "date", .heading = "Date", .width = 80},
    {.sql = "description", .id = "description", .heading = "Description", .width = 260},
    {.sql = "amount", .id = "amount", .heading = "Amount", .width = 90},
    {.sql = "txt1", .id = "txt1", .heading = "Tick", .width = 50},
}};
static_assert(kBankColumns.size() == ColTick + 1);

/// A line of the statement: an account line not yet cleared. NULL texts read as empty.
struct OutstandingLine {
  std::int64_t id = 0;
  std::string date;
  std::string description;
  std::string amount; ///< as stored
};

/// The bank grid (kBankColumns) of the account's lines: first those dated before `start` that
/// are not cleared (NULL mark included), then every line from `start` to `end` inclusive; each
/// group in ascending id. When `outstanding` is given, the listed lines that are not cleared are
/// appended to it in ascending id: the statement's outstanding lines. Rows read before a failure
/// stay in `sink`. `onOutstanding`, when given with `outstanding`, is told of each such line as
/// it is read, in no particular order (the lines before `start` first). Throws
/// SQLite::Exception.
using OutstandingObserver = std::function<void(const OutstandingLine &)>;
void bankLines(SQLite::Database &conn, std::string_view acId, std::string_view start,
               std::string_view end, RowSink &sink,
               std::vector<OutstandingLine> *outstanding = nullptr,
               const OutstandingObserver &onOutstanding = {});

/// The account's name in the chart; nullopt when no account has the code (a NULL name reads as
/// the empty text). Throws SQLite::Exception.
std::optional<std::string> accountName(SQLite::Database &conn, std::string_view acId);

/// The exact sum of the account's amounts dated up to and including `end`; 0 when there are
/// none. Throws SQLite::Exception, and std::runtime_error for a sum beyond the exact range.
numbers::Decimal bookBalance(SQLite::Database &conn, std::string_view acId, std::string_view end);

/// The account's lines dated up to and including `end` that are not cleared, in ascending id.
/// Throws SQLite::Exception.
std::vector<OutstandingLine> outstandingLines(SQLite::Database &conn, std::string_view acId,
                                              std::string_view end);

/// What a Search reads for its statement, each part noted once it is read, so that what came
/// before a failure is kept.
struct SearchRead {
  bool listed = false; ///< the bank grid was read (and the outstanding lines with it)
  bool named = false;  ///< the chart was read: accountName tells whether the account is there
  std::optional<std::string> accountName;
  std::optional<numbers::Decimal> bookBalance;
  std::optional<std::vector<OutstandingLine>> outstanding;
};

/// A Search on `conn`: empties `sink`, writes the bank grid into it (bankLines) with the
/// statement's outstanding lines, then reads the account's name and, when the chart has it, the
/// book balance up to `end`, noting each in `out` as it is read. Run inside one transaction
/// (db::read), the lines and the balance are of one moment, whatever another program posts
/// meanwhile. `onOutstanding` is told of the outstanding lines as bankLines tells them. Throws as
/// the readers do.
void search(SQLite::Database &conn, std::string_view acId, std::string_view start,
            std::string_view end, RowSink &sink, SearchRead &out,
            const OutstandingObserver &onOutstanding = {});

/// What the statement needs when the bank grid could not be read: the account's name and, when
/// the chart has it, the book balance and the outstanding lines up to `end`, noted in `out` as
/// search() notes them. Throws as the readers do.
void searchStatement(SQLite::Database &conn, std::string_view acId, std::string_view end,
                     SearchRead &out);

/// A double-click on line `id`: the empty text when the grid showed it cleared, "x" otherwise,
/// written only while the line still holds what the grid showed (cleared or not); false, with
/// nothing written, when it no longer does. Run it in one IMMEDIATE transaction (db::write).
/// Throws std::runtime_error when there is no such line and SQLite::Exception on a database
/// failure.
bool setTick(SQLite::Database &conn, std::int64_t id, bool shownCleared);

/// After line `row` of a bank grid read by bankLines for the month from `start` was ticked
/// (`cleared`) or unticked: the grid and the statement's outstanding lines (ascending id) as a
/// fresh bankLines would list them, from what they held and without reading the ledger. An
/// earlier line that is now cleared leaves the grid; any other keeps its row with the new mark.
void markTick(RecordTable &grid, std::vector<OutstandingLine> &outstanding, std::size_t row,
              std::string_view start, bool cleared);

/// The Bank Statement Balance text as an exact number. Throws std::invalid_argument, naming the
/// text, when it does not read as a decimal number.
numbers::Decimal readBankBalance(std::string_view text);

/// What the reconciliation statement is made of.
struct StatementInput {
  std::string monthEnd; ///< YYYYMM28
  std::string accountName;
  std::string bankBalance; ///< the Bank Statement Balance exactly as typed
  numbers::Decimal bookBalance;
  std::vector<OutstandingLine> outstanding;
};

/// Where a statement's text goes as it is written: a string, or the statement area on screen.
class TextSink {
public:
  virtual ~TextSink() = default;
  /// Removes everything written so far.
  virtual void clear() = 0;
  /// Appends UTF-8 text.
  virtual void write(std::string_view text) = 0;
};

/// A text sink that keeps the text in a string, for tests, benchmarks and the tick's rewrite.
class StringSink final : public TextSink {
public:
  void clear() override { text.clear(); }
  void write(std::string_view more) override { text += more; }
  std::string text;
};

/// Appends to `out` the statement's line for an outstanding line, its line break included.
void appendStatementLine(std::string &out, const OutstandingLine &line);

/// The head of the statement (its first eight lines, each ending in a line break).
std::string statementHead(const StatementInput &in);

/// The whole statement into `out`, emptied first: the head, one line per outstanding line, then
/// the adjusted bank balance (the bank's balance plus the outstanding amounts) and the
/// unreconciled balance (book minus adjusted), both exact and unrounded, as number text.
/// Throws std::invalid_argument when the bank balance or a line's amount does not read as a
/// number; `out` then holds what was written before that point.
void writeStatement(const StatementInput &in, TextSink &out);

/// The part of a text shown line by line that differs from the text to show next: lines
/// [firstLine, firstLine + oldLines) of `shown`, its bytes [begin, oldEnd), become the bytes
/// [begin, newEnd) of `next`; what comes before and after is the same in both. Every part starts
/// at a line's start and ends just after a line break (or is empty), so a text area can change
/// those lines alone.
struct ChangedLines {
  std::size_t firstLine = 0;
  std::size_t oldLines = 0;
  std::size_t begin = 0;
  std::size_t oldEnd = 0;
  std::size_t newEnd = 0;
};

/// Where `next` differs from `shown` (see ChangedLines); nullopt unless both end in a line break.
std::optional<ChangedLines> changedLines(std::string_view shown, std::string_view next);

} // namespace bankrecon
