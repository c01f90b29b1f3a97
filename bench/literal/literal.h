#pragma once

#include "rows.h"

#include <string>

/// The queries as first written from the screens' rules, before any index or rewrite: the
/// baseline the benchmarks compare the program's own data functions with. Each operation opens
/// its own connection to brenvik.db, as the screens do, and writes the rows it reads into sinks.
namespace literal {

/// Journal screen opening: the account picker, the latest 500 lines, the balance.
void journalOpen(RowSink &picker, RowSink &list, double &balance);
/// A posting pair on `date` against `master` and the refresh: that date's lines and the
/// balance. Returns the id of the second line written (both are removed by the caller).
long long postPairAndRefresh(const std::string &acId, const std::string &acName,
                             const std::string &master, const std::string &date, double amount,
                             RowSink &list, double &balance);
/// The date filter: every line whose date contains `text`, then the balance again.
void dateFilter(const std::string &text, RowSink &list, double &balance);
/// The unbalanced-date check: {date, rounded sum} of every date that does not round to zero.
void unbalancedDates(RowSink &out);
/// The ledger of one account: b/f row, then the period's lines with the running balance.
void ledger(const std::string &acId, const std::string &from, const std::string &to, RowSink &out);
/// Bank reconciliation Search: the grid, the name, the book balance and the statement text.
void bankSearch(const std::string &acId, const std::string &year, const std::string &month,
                const std::string &bankBalance, RowSink &grid, std::string &statement);
/// The removal screen's list: every line, latest date first.
void removeList(RowSink &out);

/// The three statements' queries for a period: chosen (`from`..`to`) or the default period
/// (from 19000101 to `to`, today), each statement on its own connection.
void statements(const std::string &from, const std::string &to, bool chosen, RowSink &tb,
                RowSink &is, RowSink &bs);

} // namespace literal
