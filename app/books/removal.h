#pragma once

#include "columns.h"
#include "rows.h"

#include <SQLiteCpp/Database.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

/// The removal of every ledger line: the list of what goes, and the delete of exactly that.
namespace removal {

/// The list's columns, in the order its rows hold them.
enum Col : std::size_t { AcId, AcName, Date, Description, Amount };
inline constexpr std::array<ListColumn, 5> kColumns{{
    {.sql = "ac_id", .id = "ac_id", .heading = "Account Code", .width = 120},
    {.sql = "ac_name", .id = "ac_name", .heading = "Name", .width = 240},
    {.sql = "date", .id = "date", .heading = "Date", .width = 100},
    {.sql = "description", .id = "description", .heading = "Description", .width = 400},
    {.sql = "amount", .id = "amount", .heading = "Amount", .width = 140},
}};

/// The list as the grid reads it, a page at a time, and the largest line id it holds.
struct Pages {
  std::unique_ptr<PagedRows> rows; ///< nullptr when the totals cannot be relied on
  std::optional<long long> upTo;   ///< nullopt for an empty ledger
};

/// Every line of `conn` up to its largest id, the latest date first and within a date by id,
/// undated lines last, read afterwards a page at a time on a connection of its own from the
/// dates' line counts the totals keep. `rows` is nullptr when the totals cannot be relied on (none
/// kept, marked stale): allLines() then reads the list whole. Throws SQLite::Exception.
Pages listPages(SQLite::Database &conn);

/// Every line into `sink`, kColumns a row, as listPages() lists them; the largest id among them,
/// nullopt for none. Rows written before a failure stay
/// in the sink. Throws SQLite::Exception.
std::optional<long long> allLines(SQLite::Database &conn, RowSink &sink);

/// How many lines the ledger holds. Throws SQLite::Exception.
std::int64_t lineCount(SQLite::Database &conn);

/// Deletes exactly the lines listed, those up to id `upTo` (nothing when nullopt), on `conn`
/// inside its IMMEDIATE transaction (db::write): one statement, all or nothing. The totals follow,
/// emptied at once when every line goes. Returns how many lines stay because they were posted
/// after the list was read. Throws SQLite::Exception.
std::int64_t removeListed(SQLite::Database &conn, std::optional<long long> upTo);

} // namespace removal
