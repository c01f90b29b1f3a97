#pragma once

#include "columns.h"
#include "ledgerdate.h"
#include "rows.h"

#include <SQLiteCpp/Database.h>

#include <array>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

/// The ledger of one account over a period, and the lines of every account by date.
namespace ledger {

/// A period of whole months as ledger dates, both ends included.
using Period = ledgerdate::Period;

/// The ledger's columns, in the order its rows hold them.
enum Col : std::size_t { Id, Date, JrNo, Description, Amount, Balance };
/// The lines' columns, then the running balance, which no column of gl_tran holds.
inline constexpr std::array<ListColumn, 6> kColumns{{
    {.sql = "id", .id = "id", .heading = "ID", .width = 50},
    {.sql = "date", .id = "date", .heading = "Date", .width = 85},
    {.sql = "jr_no", .id = "jr_no", .heading = "Jr No", .width = 65},
    {.sql = "description", .id = "description", .heading = "Description", .width = 280},
    {.sql = "amount", .id = "amount", .heading = "Amount", .width = 105},
    {.sql = "", .id = "bal", .heading = "Balance", .width = 105},
}};

/// The period joined from the texts as typed, or nullopt while a year is empty or a month still
/// shows "Select". The years are not checked: any text is taken.
std::optional<Period> period(const std::string &year, const std::string &month,
                             const std::string &yearTo, const std::string &monthTo);

/// Writes the ledger of account `acCode` into `sink`, six cells a row (kColumns): first the "b/f"
/// row, whose amount is the exact sum of every line dated before the period (empty when none
/// holds an amount), then each line of the period by date and, within a date, by id. The balance
/// runs exactly from the brought-forward sum and is shown rounded to 2 places. The sink is
/// cleared after the brought-forward sum is read, so a failure of that read leaves it as it was.
/// Throws SQLite::Exception on a database failure, and std::runtime_error on a line whose amount
/// does not read as a number or lies beyond the figures the sums hold exactly (the
/// brought-forward sum included); the rows written before the failure stay in the sink.
void accountLedger(SQLite::Database &conn, const std::string &acCode, const Period &period,
                   RowSink &sink);

/// The same rows as accountLedger(), read a page at a time: the lines of the days a page spans,
/// each day's opening balance carried from the brought-forward sum by the totals' day sums, both
/// read on `conn`. Each page is read afterwards on a connection of its own. nullptr when the
/// totals cannot carry the balance exactly (none kept, marked stale, a line of the period or
/// before it whose amount they only count, or a balance beyond the exact sums): accountLedger()
/// then reads every line. Throws SQLite::Exception.
std::unique_ptr<PagedRows> accountPages(SQLite::Database &conn, const std::string &acCode,
                                        const Period &period);

/// Appends the lines of every account whose date contains `text` (LIKE rules), by id, five
/// cells a row (kColumns up to the balance). Throws SQLite::Exception.
void linesByDate(SQLite::Database &conn, std::string_view text, RowSink &sink);

} // namespace ledger
