#pragma once

#include "numbers.h"
#include "rows.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

class QDate;

namespace SQLite {
class Database;
}

/// The trial balance, the income statement and the balance sheet, computed without widgets.
namespace statements {

/// The first date of the default period.
inline constexpr std::string_view kDefaultFrom = "19000101";

/// The two ledger dates that every statement of one build uses, compared as text.
struct Period {
  std::string from;    ///< datefrom
  std::string to;      ///< dateto
  bool chosen = false; ///< false for the default period, from 19000101 to today
};

/// The chosen period: from-year, from-month and "01"; to-year, to-month and "28", joined from the
/// texts as typed (nothing checks four digits or that the end lies after the start). nullopt
/// while a year is empty or a month still shows "Select".
std::optional<Period> chosenPeriod(std::string_view yearFrom, std::string_view monthFrom,
                                   std::string_view yearTo, std::string_view monthTo);
/// From 19000101 to `today` as YYYYMMDD.
Period defaultPeriod(const QDate &today);

/// One per-account row: the code and a name as written on the lines, and the exact sum of the
/// lines taken rounded to 2 places, halves away from zero, as the database's round(x, 2) rounds
/// (nullopt when none of them holds an amount).
struct AccountFigure {
  std::string code;
  std::string name;
  std::optional<numbers::Decimal> amount;
};
using Accounts = std::vector<AccountFigure>;

/// Per-account blocks come in ascending order of the code compared as text. Single sums are the
/// exact sums over every line of the block, rounded in the same way; nullopt when there is none.
struct TrialBalanceFigures {
  Accounts income;  ///< statement type "Income Statement"
  Accounts balance; ///< "Balance Sheet", other than the four control-account types
  Accounts ar, ap, od, oc;
  std::optional<numbers::Decimal> previousNetIncome; ///< income statement lines before datefrom
};

struct IncomeStatementFigures {
  Accounts income, costOfGoodsSold, expense; ///< by account type, datefrom to dateto
};

struct BalanceSheetFigures {
  Accounts nonCurrentAssets, currentAssets, currentLiabilities, nonCurrentLiabilities, equity;
  std::optional<numbers::Decimal> ar, od, ap, oc; ///< one sum per control-account type up to dateto
  numbers::Decimal netIncome;         ///< income statement lines of the period; 0 if none
  numbers::Decimal previousNetIncome; ///< income statement lines before datefrom; 0 if none
};

struct Figures {
  TrialBalanceFigures trialBalance;
  IncomeStatementFigures incomeStatement;
  BalanceSheetFigures balanceSheet;
};

/// Reads the chart and the per-account sums of the ledger once and selects every block of the
/// three statements from them. Run it inside one read transaction (db::read), so that the chart
/// and the sums are of one moment. Account types and statement types come from the chart; a
/// line whose code has no chart row takes part in no block. `tick`, when given, is called every
/// so often while the ledger is read, with the number of calls so far; when it returns false
/// the read stops and gather throws Cancelled. Throws SQLite::Exception.
Figures gather(SQLite::Database &conn, const Period &period, const Tick &tick = {});
/// The same on a new connection to brenvik.db, in one read transaction.
Figures gather(const Period &period);

/// Each writer empties `sink` and writes the whole statement. Totals are the shown amounts summed
/// in the order shown, displayed rounded to 2 places.
void writeTrialBalance(const Period &period, const TrialBalanceFigures &figures, RowSink &sink);
void writeIncomeStatement(const Period &period, const IncomeStatementFigures &figures,
                          RowSink &sink);
void writeBalanceSheet(const Period &period, const BalanceSheetFigures &figures, RowSink &sink);

/// gather() then the writer. When the read fails, `sink` is left as it was and the failure is
/// rethrown.
void trialBalance(const Period &period, RowSink &sink);
void incomeStatement(const Period &period, RowSink &sink);
void balanceSheet(const Period &period, RowSink &sink);

} // namespace statements
