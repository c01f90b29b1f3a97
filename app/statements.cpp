#include "statements.h"

#include "db.h"
#include "ledgerdate.h"
#include "numbers.h"
#include "totals.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>

#include <QDate>

#include <algorithm>
#include <array>
#include <functional>
#include <map>
#include <set>
#include <utility>

namespace sql {
// The sums of every chart account's lines (or of the one account ?4) in four disjoint parts of
// the ledger, each part one range of the gl_tran_ac_date_amount index per code, so that every
// line is read once and from the index alone. The parts for datefrom <= dateto, numbered as
// Part below: undated, before the period, the period, after it; ?3 asks for the undated lines
// and those after the period, which only the whole ledger needs.
constexpr const char *ledgerParts =
    "SELECT 0, ac_id, decimal_sum(amount, id) FROM gl_tran"
    " WHERE ?3 AND ac_id IN (SELECT ac_id FROM chartac WHERE ?4 IS NULL OR ac_id = ?4)"
    " AND date IS NULL GROUP BY ac_id"
    " UNION ALL SELECT 1, ac_id, decimal_sum(amount, id) FROM gl_tran"
    " WHERE ac_id IN (SELECT ac_id FROM chartac WHERE ?4 IS NULL OR ac_id = ?4) AND date < ?1"
    " GROUP BY ac_id"
    " UNION ALL SELECT 2, ac_id, decimal_sum(amount, id) FROM gl_tran"
    " WHERE ac_id IN (SELECT ac_id FROM chartac WHERE ?4 IS NULL OR ac_id = ?4)"
    " AND date >= ?1 AND date <= ?2 GROUP BY ac_id"
    " UNION ALL SELECT 3, ac_id, decimal_sum(amount, id) FROM gl_tran"
    " WHERE ?3 AND ac_id IN (SELECT ac_id FROM chartac WHERE ?4 IS NULL OR ac_id = ?4)"
    " AND date > ?2 GROUP BY ac_id";
// The same parts for a period that ends before it starts: up to dateto, between the two dates,
// from datefrom on.
constexpr const char *ledgerPartsReversed =
    "SELECT 0, ac_id, decimal_sum(amount, id) FROM gl_tran"
    " WHERE ?3 AND ac_id IN (SELECT ac_id FROM chartac WHERE ?4 IS NULL OR ac_id = ?4)"
    " AND date IS NULL GROUP BY ac_id"
    " UNION ALL SELECT 1, ac_id, decimal_sum(amount, id) FROM gl_tran"
    " WHERE ac_id IN (SELECT ac_id FROM chartac WHERE ?4 IS NULL OR ac_id = ?4) AND date <= ?2"
    " GROUP BY ac_id"
    " UNION ALL SELECT 2, ac_id, decimal_sum(amount, id) FROM gl_tran"
    " WHERE ac_id IN (SELECT ac_id FROM chartac WHERE ?4 IS NULL OR ac_id = ?4)"
    " AND date > ?2 AND date < ?1 GROUP BY ac_id"
    " UNION ALL SELECT 3, ac_id, decimal_sum(amount, id) FROM gl_tran"
    " WHERE ?3 AND ac_id IN (SELECT ac_id FROM chartac WHERE ?4 IS NULL OR ac_id = ?4)"
    " AND date >= ?1 GROUP BY ac_id";
// The same parts from the totals: every month that lies wholly in one part as one row, and the
// months of datefrom and dateto (their first six characters), which a bound may split, as their
// dates. A month other than a bound's lies on the side of that bound its own text lies on.
// ?3 is true for a period that ends before it starts.
constexpr const char *totalsParts =
    "SELECT ac_id, CASE WHEN NOT dated THEN 0"
    " WHEN ?3 THEN (CASE WHEN month <= ?2 THEN 1 WHEN month < ?1 THEN 2 ELSE 3 END)"
    " ELSE (CASE WHEN month < ?1 THEN 1 WHEN month <= ?2 THEN 2 ELSE 3 END) END,"
    " lines, cents, odd FROM gl_totals_month WHERE ac_id IN (SELECT ac_id FROM chartac)"
    " AND NOT (dated AND month IN (substr(?1, 1, 6), substr(?2, 1, 6)))"
    " UNION ALL SELECT ac_id,"
    " CASE WHEN ?3 THEN (CASE WHEN date <= ?2 THEN 1 WHEN date < ?1 THEN 2 ELSE 3 END)"
    " ELSE (CASE WHEN date < ?1 THEN 1 WHEN date <= ?2 THEN 2 ELSE 3 END) END,"
    " lines, cents, odd FROM gl_totals_day WHERE dated = 1"
    " AND month IN (substr(?1, 1, 6), substr(?2, 1, 6)) AND accounted = 1"
    " AND ac_id IN (SELECT ac_id FROM chartac)";
constexpr const char *chart =
    "SELECT ac_id, ac_type, statement_type FROM chartac WHERE ac_id IS NOT NULL ORDER BY id";
// The name shown for an account is the one on its latest line by date among the lines summed,
// and of several on that date the one posted last: a renamed account shows its new name from its
// first line under that name on. The latest date and the last id on it come from the
// gl_tran_ac_date_amount index alone, however many lines that date holds; only that one line is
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

enum Part { Undated, Early, Middle, Late, kParts };

/// The sum of one account's lines in one part; present when the part holds a line at all, the
/// sum nullopt when none of those lines holds an amount.
struct PartSum {
  bool present = false;
  std::optional<numbers::Decimal> sum;
};
using Parts = std::array<PartSum, kParts>;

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
    if (totals::present(conn))
      readPartsFromTotals(conn);
    else
      readPartsFromLines(conn, nullptr);
  }

  /// Every chart account's parts from its lines, or account `code`'s alone (a code the file
  /// holds as a blob is bound as one).
  void readPartsFromLines(SQLite::Database &conn, const std::string *code, bool blob = false) {
    SQLite::Statement q(conn, reversed_ ? sql::ledgerPartsReversed : sql::ledgerParts);
    q.bind(1, period_.from);
    q.bind(2, period_.to);
    q.bind(3, period_.chosen ? 0 : 1);
    if (code && blob)
      q.bind(4, code->data(), static_cast<int>(code->size()));
    else if (code)
      q.bind(4, *code);
    while (q.executeStep()) {
      const auto part = static_cast<std::size_t>(q.getColumn(0).getInt());
      PartSum &p = ledger_[q.getColumn(1).getString()][part];
      p.present = true;
      p.sum = db::decimal(q, 2);
    }
  }

  /// The parts from the totals; an account with an amount they do not hold is read from its
  /// lines instead.
  void readPartsFromTotals(SQLite::Database &conn) {
    std::map<std::string, std::array<totals::Sum, kParts>> kept;
    std::set<std::string> blobs;
    SQLite::Statement q(conn, sql::totalsParts);
    q.bind(1, period_.from);
    q.bind(2, period_.to);
    q.bind(3, reversed_ ? 1 : 0);
    while (q.executeStep()) {
      const std::string code = q.getColumn(0).getString();
      if (q.getColumn(0).isBlob())
        blobs.insert(code);
      kept[code][static_cast<std::size_t>(q.getColumn(1).getInt())].add(q, 2);
    }
    for (const auto &[code, parts] : kept) {
      if (!std::all_of(parts.begin(), parts.end(), [](const totals::Sum &p) { return p.exact; })) {
        readPartsFromLines(conn, &code, blobs.count(code) != 0);
        continue;
      }
      for (std::size_t i = 0; i < kParts; ++i)
        if (parts[i].lines > 0)
          ledger_[code][i] = PartSum{true, parts[i].value()};
    }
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

Figures gather(SQLite::Database &conn, const Period &period) {
  SQLite::Transaction snapshot(conn); // the chart and the sums as of one moment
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

  snapshot.commit();
  return f;
}

Figures gather(const Period &period) {
  SQLite::Database conn = db::open();
  return gather(conn, period);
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
