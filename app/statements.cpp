#include "statements.h"

#include "db.h"
#include "ledgerdate.h"
#include "numbers.h"
#include "totals.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <sqlite3.h>

#include <QDate>

#include <exception>
#include <functional>
#include <map>
#include <utility>

namespace sql {
constexpr const char *chart =
    "SELECT ac_id, ac_type, statement_type FROM chartac WHERE ac_id IS NOT NULL ORDER BY id";
// The name shown for an account is the one on its latest line by date among the lines summed,
// and of several on that date the one posted last: a renamed account shows its new name from its
// first line under that name on. The latest date and the last id on it come from the account
// index (ac_id, date, amount) alone, however many lines that date holds; only that one line is
// read. Lines without a date name the account only when it has no other.
constexpr const char *nameWithin =
    "SELECT ac_name FROM gl_tran WHERE id = (SELECT max(id) FROM gl_tran WHERE ac_id = ?1"
    " AND date = (SELECT max(date) FROM gl_tran WHERE ac_id = ?1 AND date >= ?2 AND date <= ?3))";
constexpr const char *nameUpTo =
    "SELECT ac_name FROM gl_tran WHERE id = (SELECT max(id) FROM gl_tran WHERE ac_id = ?1"
    " AND date = (SELECT max(date) FROM gl_tran WHERE ac_id = ?1 AND date <= ?2))";
constexpr const char *nameAny =
    "SELECT ac_name FROM gl_tran WHERE id = (SELECT max(id) FROM gl_tran WHERE ac_id = ?1"
    " AND date IS (SELECT max(date) FROM gl_tran WHERE ac_id = ?1))";
} // namespace sql

namespace statements {

namespace {

const std::string kIncomeStatement = "Income Statement";
const std::string kBalanceSheet = "Balance Sheet";
const std::string kReceivables = "Account Receivables";
const std::string kPayables = "Account Payables";
const std::string kOtherDebtors = "Other Debtors";
const std::string kOtherCreditors = "Other Creditors";

/// The parts of the ledger as totals::periodParts() gives them.
enum Part { Undated, Early, Middle, Late, kParts };
static_assert(kParts == totals::kPeriodParts);
using Parts = totals::PeriodParts;

/// Which parts make up a range of dates, in date order, and which lines name the account.
struct Range {
  std::vector<Part> parts;
  enum class Names { Within, UpTo, Any } names;
};

struct Ranges {
  Range within; ///< datefrom <= date <= dateto
  Range upTo;   ///< date <= dateto
  Range before; ///< date < datefrom
  Range all;    ///< every line, dated or not
};

Ranges rangesFor(bool reversed) {
  using N = Range::Names;
  if (reversed)
    return {{{}, N::Within},
            {{Early}, N::UpTo},
            {{Early, Middle}, N::Any},
            {{Undated, Early, Middle, Late}, N::Any}};
  return {{{Middle}, N::Within},
          {{Early, Middle}, N::UpTo},
          {{Early}, N::Any},
          {{Undated, Early, Middle, Late}, N::Any}};
}

/// The account type and statement type of a code, from its chart row; NULL stays nullopt and
/// matches no block, as it matches no test in SQL.
struct ChartRow {
  std::optional<std::string> type;
  std::optional<std::string> statement;
};

std::optional<std::string> text(SQLite::Statement &q, int col) {
  const Cell c = db::column(q, col);
  return c ? std::optional<std::string>(std::string(*c)) : std::nullopt;
}

bool is(const std::optional<std::string> &value, const std::string &expected) {
  return value && *value == expected;
}

bool isControlType(const std::string &type) {
  return type == kReceivables || type == kPayables || type == kOtherDebtors ||
         type == kOtherCreditors;
}

/// The exact sum of `parts` over `range`; nullopt when no line of the range holds an amount.
std::optional<numbers::Decimal> rawSum(const Parts &parts, const Range &range) {
  std::optional<numbers::Decimal> sum;
  for (Part p : range.parts)
    if (parts[p].sum)
      sum = sum ? *sum + *parts[p].sum : *parts[p].sum;
  return sum;
}

bool hasLines(const Parts &parts, const Range &range) {
  for (Part p : range.parts)
    if (parts[p].present)
      return true;
  return false;
}

/// Reads the ledger once for a period and answers every block's selection from memory.
class LedgerReader {
public:
  LedgerReader(SQLite::Database &conn, const Period &period)
      : period_(period), reversed_(period.to < period.from), ranges_(rangesFor(reversed_)),
        nameWithin_(conn, sql::nameWithin), nameUpTo_(conn, sql::nameUpTo),
        nameAny_(conn, sql::nameAny) {
    readParts(conn);
    readChart(conn);
  }

  const Ranges &ranges() const { return ranges_; }

  using Test = std::function<bool(const ChartRow &)>;

  /// One figure per account whose chart row passes `test` and which has lines in `range`.
  Accounts accounts(const Test &test, const Range &range) {
    Accounts out;
    for (const auto &[code, parts] : ledger_) {
      if (!test(chartRow(code)) || !hasLines(parts, range))
        continue;
      const std::optional<numbers::Decimal> sum = rawSum(parts, range);
      out.push_back(
          {code, name(code, range.names), sum ? std::optional(round(*sum)) : std::nullopt});
    }
    return out;
  }

  /// One sum over the lines in `range` of every account whose chart row passes `test`.
  std::optional<numbers::Decimal> single(const Test &test, const Range &range) {
    std::optional<numbers::Decimal> total;
    for (const auto &[code, parts] : ledger_) {
      if (!test(chartRow(code)))
        continue;
      if (const std::optional<numbers::Decimal> sum = rawSum(parts, range))
        total = total ? *total + *sum : *sum;
    }
    return total ? std::optional(round(*total)) : std::nullopt;
  }

private:
  void readParts(SQLite::Database &conn) {
    ledger_ = totals::periodParts(conn, period_.from, period_.to, !period_.chosen);
  }

  void readChart(SQLite::Database &conn) {
    SQLite::Statement q(conn, sql::chart);
    // A code is unique in the chart; should a file hold it twice, the first row counts and the
    // lines are not counted twice.
    while (q.executeStep())
      chart_.try_emplace(q.getColumn(0).getString(), ChartRow{text(q, 1), text(q, 2)});
  }

  const ChartRow &chartRow(const std::string &code) const {
    static const ChartRow none;
    const auto it = chart_.find(code);
    return it == chart_.end() ? none : it->second;
  }

  std::string name(const std::string &code, Range::Names names) {
    SQLite::Statement &q = names == Range::Names::Within ? nameWithin_
                           : names == Range::Names::UpTo ? nameUpTo_
                                                         : nameAny_;
    q.reset();
    q.bind(1, code);
    if (names == Range::Names::Within) {
      q.bind(2, period_.from);
      q.bind(3, period_.to);
    } else if (names == Range::Names::UpTo) {
      q.bind(2, period_.to);
    }
    return q.executeStep() ? text(q, 0).value_or(std::string()) : std::string();
  }

  static numbers::Decimal round(const numbers::Decimal &v) {
    return db::exactSum(v).roundedHalfAway(2);
  }

  const Period &period_;
  bool reversed_;
  Ranges ranges_;
  SQLite::Statement nameWithin_, nameUpTo_, nameAny_;
  std::map<std::string, Parts> ledger_; // chart codes with lines, ascending as text
  std::map<std::string, ChartRow> chart_;
};

LedgerReader::Test statementIs(const std::string &statement) {
  return [statement](const ChartRow &c) { return is(c.statement, statement); };
}
LedgerReader::Test typeIs(const std::string &type) {
  return [type](const ChartRow &c) { return is(c.type, type); };
}
LedgerReader::Test balanceSheetTypeIs(const std::string &type) {
  return [type](const ChartRow &c) { return is(c.statement, kBalanceSheet) && is(c.type, type); };
}

} // namespace

std::optional<Period> chosenPeriod(std::string_view yearFrom, std::string_view monthFrom,
                                   std::string_view yearTo, std::string_view monthTo) {
  std::optional<ledgerdate::Period> months =
      ledgerdate::months(yearFrom, monthFrom, yearTo, monthTo);
  if (!months)
    return std::nullopt;
  return Period{std::move(months->start), std::move(months->end), true};
}

Period defaultPeriod(const QDate &today) {
  return {std::string(kDefaultFrom), today.toString(QStringLiteral("yyyyMMdd")).toStdString(),
          false};
}

namespace {

/// While it lives, the statements on `conn` call `tick` every kSteps steps of SQLite's engine,
/// with the number of calls so far, so that a read the user stops ends inside a long sum too.
/// A false answer interrupts the statement running, which then throws SQLite::Exception:
/// rethrow() turns that into Cancelled.
class Ticking {
public:
  static constexpr int kSteps = 100000;
  Ticking(SQLite::Database &conn, const Tick &tick) : handle_(conn.getHandle()), tick_(tick) {
    if (tick_)
      sqlite3_progress_handler(handle_, kSteps, &Ticking::called, this);
  }
  ~Ticking() {
    if (tick_)
      sqlite3_progress_handler(handle_, 0, nullptr, nullptr);
  }
  Ticking(const Ticking &) = delete;
  Ticking &operator=(const Ticking &) = delete;

  /// Rethrows the failure in flight as the cause of the interruption when there was one.
  [[noreturn]] void rethrow() const {
    if (failure_)
      std::rethrow_exception(failure_);
    if (stopped_)
      throw Cancelled();
    throw;
  }

private:
  static int called(void *self) {
    auto &t = *static_cast<Ticking *>(self);
    try {
      t.stopped_ = !t.tick_(++t.done_);
    } catch (...) {
      // Nothing may be thrown through SQLite's own frames: the failure waits for rethrow().
      t.failure_ = std::current_exception();
    }
    return t.stopped_ || t.failure_ ? 1 : 0;
  }

  sqlite3 *handle_;
  const Tick &tick_;
  std::int64_t done_ = 0;
  bool stopped_ = false;
  std::exception_ptr failure_;
};

Figures gatherFigures(SQLite::Database &conn, const Period &period) {
  LedgerReader r(conn, period);
  const Ranges &range = r.ranges();
  Figures f;

  // The trial balance of the default period takes every line, whatever its date; the earlier
  // net income is that of the lines before 19000101 then.
  TrialBalanceFigures &tb = f.trialBalance;
  const Range &tbIncome = period.chosen ? range.within : range.all;
  const Range &tbBalance = period.chosen ? range.upTo : range.all;
  tb.income = r.accounts(statementIs(kIncomeStatement), tbIncome);
  tb.balance = r.accounts(
      [](const ChartRow &c) {
        return is(c.statement, kBalanceSheet) && c.type && !isControlType(*c.type);
      },
      tbBalance);
  tb.ar = r.accounts(balanceSheetTypeIs(kReceivables), tbBalance);
  tb.ap = r.accounts(balanceSheetTypeIs(kPayables), tbBalance);
  tb.od = r.accounts(balanceSheetTypeIs(kOtherDebtors), tbBalance);
  tb.oc = r.accounts(balanceSheetTypeIs(kOtherCreditors), tbBalance);
  tb.previousNetIncome = r.single(statementIs(kIncomeStatement), range.before);

  // The income statement chooses by account type alone, over the period in both forms.
  IncomeStatementFigures &is = f.incomeStatement;
  is.income = r.accounts(typeIs("Income"), range.within);
  is.costOfGoodsSold = r.accounts(typeIs("Cost of Good Sold"), range.within);
  is.expense = r.accounts(typeIs("Expense"), range.within);

  // The balance sheet: assets, liabilities and equity by account type up to dateto, the net
  // income by statement type.
  BalanceSheetFigures &bs = f.balanceSheet;
  bs.nonCurrentAssets = r.accounts(typeIs("Non Current Assets"), range.upTo);
  bs.currentAssets = r.accounts(typeIs("Current Assets"), range.upTo);
  bs.ar = r.single(typeIs(kReceivables), range.upTo);
  bs.od = r.single(typeIs(kOtherDebtors), range.upTo);
  bs.currentLiabilities = r.accounts(typeIs("Current Liabilities"), range.upTo);
  bs.ap = r.single(typeIs(kPayables), range.upTo);
  bs.oc = r.single(typeIs(kOtherCreditors), range.upTo);
  bs.nonCurrentLiabilities = r.accounts(typeIs("Non Current Liabilities"), range.upTo);
  bs.equity = r.accounts(typeIs("Equity"), range.upTo);
  bs.netIncome = r.single(statementIs(kIncomeStatement), range.within).value_or(numbers::Decimal());
  bs.previousNetIncome =
      r.single(statementIs(kIncomeStatement), range.before).value_or(numbers::Decimal());
  return f;
}

} // namespace

Figures gather(SQLite::Database &conn, const Period &period, const Tick &tick) {
  Ticking ticking(conn, tick);
  try {
    return gatherFigures(conn, period);
  } catch (const SQLite::Exception &) {
    ticking.rethrow();
  }
}

Figures gather(const Period &period) {
  return db::read([&](SQLite::Database &conn) { return gather(conn, period); });
}

namespace {

using numbers::Decimal;

std::string amountText(const std::optional<Decimal> &amount) {
  return amount ? amount->text() : std::string();
}

/// The shown amounts are in cents, so their sums need no rounding.
std::string totalText(const Decimal &total) { return total.text(); }

Decimal orZero(const std::optional<Decimal> &amount) { return amount.value_or(Decimal()); }

const std::string kIndent = "   ";

} // namespace

void writeTrialBalance(const Period &period, const TrialBalanceFigures &f, RowSink &sink) {
  sink.clear();
  Decimal balance;
  sink.addRowAs(RowRole::Heading, {"Trial Balance ", period.from + "-" + period.to, ""});
  sink.addRow({"", "", ""});
  for (const Accounts *block : {&f.income, &f.balance}) {
    for (const AccountFigure &a : *block) {
      sink.addRow({a.code, a.name, amountText(a.amount)});
      balance += orZero(a.amount);
    }
  }
  // In the control-account blocks the accounts' amounts stand in the Name column and only the
  // sub-total in the Amount column.
  const struct {
    const char *heading;
    const char *subTotal;
    const Accounts &accounts;
  } controls[] = {{"AR", "AR Sub-Total", f.ar},
                  {"AP", "AP Sub-Total", f.ap},
                  {"OD", "OD Sub-Total", f.od},
                  {"OC", "OC Sub-Total", f.oc}};
  for (const auto &c : controls) {
    Decimal subTotal;
    sink.addRowAs(RowRole::Heading, {c.heading, "", ""});
    for (const AccountFigure &a : c.accounts) {
      sink.addRow({kIndent + a.code + " " + a.name, amountText(a.amount), ""});
      subTotal += orZero(a.amount);
      balance += orZero(a.amount);
    }
    sink.addRowAs(RowRole::SubTotal, {"", c.subTotal, totalText(subTotal)});
  }
  sink.addRow({"Net Income from", "Previous Period", amountText(f.previousNetIncome)});
  balance += orZero(f.previousNetIncome);
  sink.addRowAs(RowRole::Total, {"Bal Check:", "Mot = 0 mean TB not tally", totalText(balance)});
}

void writeIncomeStatement(const Period &period, const IncomeStatementFigures &f, RowSink &sink) {
  sink.clear();
  sink.addRowAs(RowRole::Heading, {"Income Statement", period.from + "-", period.to});
  sink.addRow({"", "", "", ""});
  Decimal revenue;
  for (const AccountFigure &a : f.income) {
    sink.addRow({a.name, amountText(a.amount), "", ""});
    revenue += orZero(a.amount);
  }
  Decimal cogs;
  for (const AccountFigure &a : f.costOfGoodsSold) {
    sink.addRow({a.name, "", amountText(a.amount), ""});
    cogs += orZero(a.amount);
  }
  const Decimal grossProfit = revenue + cogs;
  sink.addRowAs(RowRole::SubTotal, {"Gross Profit", "", "", totalText(grossProfit)});
  Decimal expense;
  for (const AccountFigure &a : f.expense) {
    sink.addRow({kIndent + a.name, "", amountText(a.amount), ""});
    expense += orZero(a.amount);
  }
  sink.addRowAs(RowRole::SubTotal, {"Total Expense", "", "", totalText(expense)});
  // Credits are negative, so a result below zero is a profit. The label follows the figure as
  // shown, so that a result that rounds to 0.0 reads "Net Loss" like an exact zero.
  const Decimal net = grossProfit + expense;
  sink.addRowAs(RowRole::Total, {net.sign() < 0 ? "Net Income" : "Net Loss", "", "", net.text()});
}

void writeBalanceSheet(const Period &period, const BalanceSheetFigures &f, RowSink &sink) {
  sink.clear();
  const std::string dashes13(13, '-');
  const std::string dashes12(12, '-');
  enum class Column { Assets, Liabilities };
  const auto row = [&sink](const std::string &label, const std::string &shown, Column col) {
    if (col == Column::Assets)
      sink.addRow({label, shown, "", ""});
    else
      sink.addRow({label, "", shown, ""});
  };
  // The heading and one row per account; returns the block's total.
  const auto block = [&](const char *heading, const Accounts &accounts, Column col) {
    sink.addRowAs(RowRole::Heading, {heading, "", "", ""});
    Decimal sum;
    for (const AccountFigure &a : accounts) {
      row(kIndent + a.name, amountText(a.amount), col);
      sum += orZero(a.amount);
    }
    return sum;
  };
  // A control-account type shows one row when it has lines, and counts 0 otherwise.
  const auto single = [&row](const char *label, const std::optional<Decimal> &sum, Column col) {
    if (sum)
      row(label, sum->text(), col);
    return orZero(sum);
  };
  const auto total = [&sink](RowRole role, const std::string &label, const Decimal &value) {
    sink.addRowAs(role, {label, "", "", totalText(value)});
  };
  const auto dashRow = [&sink](const std::string &dashes) { sink.addRow({"", "", "", dashes}); };

  sink.addRowAs(RowRole::Heading, {"Balance Sheet ", "as at " + period.to, ""});
  sink.addRow({"", "", "", ""});

  const Decimal nonCurrentAssets = block("Non-Current Assets", f.nonCurrentAssets, Column::Assets);
  total(RowRole::SubTotal, "   Sub-Total", nonCurrentAssets);
  Decimal currentAssets = block("Current Assets", f.currentAssets, Column::Assets);
  const Decimal ar = single("   Account Receivables", f.ar, Column::Assets);
  const Decimal od = single("   Other Debtors", f.od, Column::Assets);
  currentAssets += ar;
  currentAssets += od;
  total(RowRole::SubTotal, "   Sub-Total", currentAssets);
  dashRow(dashes13);
  total(RowRole::Total, "Total Assets", nonCurrentAssets + currentAssets);
  dashRow(dashes13);

  Decimal currentLiabilities =
      block("Current Liabilities", f.currentLiabilities, Column::Liabilities);
  currentLiabilities += single("   AP", f.ap, Column::Liabilities);
  currentLiabilities += single("   OC", f.oc, Column::Liabilities);
  total(RowRole::SubTotal, "   Sub-Total", currentLiabilities);
  const Decimal nonCurrentLiabilities =
      block("Non-Current Liabilities", f.nonCurrentLiabilities, Column::Liabilities);
  total(RowRole::SubTotal, "   Sub-Total", nonCurrentLiabilities);
  const Decimal totalLiabilities = nonCurrentLiabilities + currentLiabilities;
  dashRow(dashes12);
  total(RowRole::Total, "Total Liabilities", totalLiabilities);
  dashRow(dashes12);

  Decimal equity = block("(Equity)", f.equity, Column::Liabilities);
  // A sum below zero is a profit (credits are negative); zero counts as a loss.
  row(f.netIncome.sign() < 0 ? "   Net Income" : "   Net Loss", f.netIncome.text(),
      Column::Liabilities);
  equity += f.netIncome;
  row(f.previousNetIncome.sign() < 0 ? "   Previous Net Income" : "   Previous Net Loss",
      f.previousNetIncome.text(), Column::Liabilities);
  equity += f.previousNetIncome;
  dashRow(dashes12);
  total(RowRole::Total, "Total Equity", equity);
  dashRow(dashes12);
  dashRow(dashes12);
  total(RowRole::Total, "Total Equity + Total Liabilities ", equity + totalLiabilities);
  dashRow(dashes12);
}

void trialBalance(const Period &period, RowSink &sink) {
  writeTrialBalance(period, gather(period).trialBalance, sink);
}

void incomeStatement(const Period &period, RowSink &sink) {
  writeIncomeStatement(period, gather(period).incomeStatement, sink);
}

void balanceSheet(const Period &period, RowSink &sink) {
  writeBalanceSheet(period, gather(period).balanceSheet, sink);
}

} // namespace statements
