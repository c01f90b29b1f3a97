#include "literal.h"

#include "db.h"
#include "numbers.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>

#include <array>
#include <stdexcept>

namespace literal {
namespace sql {
// Journal screen.
constexpr const char *picker = "SELECT id, ac_id, ac_name FROM chartac ORDER BY id";
constexpr const char *latest = "SELECT id, date, jr_no, ac_id, ac_name, description, amount"
                               " FROM gl_tran ORDER BY date DESC LIMIT 500";
constexpr const char *ofDate = "SELECT id, date, jr_no, ac_id, ac_name, description, amount"
                               " FROM gl_tran WHERE date = ? ORDER BY id DESC LIMIT 500";
constexpr const char *matching = "SELECT id, date, jr_no, ac_id, ac_name, description, amount"
                                 " FROM gl_tran WHERE date LIKE ? ORDER BY id";
constexpr const char *balance = "SELECT SUM(amount) FROM gl_tran";
constexpr const char *check = "SELECT date, ROUND(SUM(amount)) FROM gl_tran GROUP BY date";
constexpr const char *masterName = "SELECT ac_name FROM chartac WHERE ac_id = ?";
constexpr const char *insert =
    "INSERT INTO gl_tran (ac_id, ac_name, year, month, day, date, jr_no, amount, description)"
    " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)";

// Ledger account.
constexpr const char *broughtForward =
    "SELECT SUM(amount) FROM gl_tran WHERE ac_id = ? AND date < ?";
constexpr const char *ledgerLines = "SELECT id, date, jr_no, description, amount FROM gl_tran"
                                    " WHERE ac_id = ? AND date >= ? AND date <= ? ORDER BY date";

// Bank reconciliation.
constexpr const char *earlierUncleared =
    "SELECT id, date, description, amount, txt1 FROM gl_tran"
    " WHERE ac_id = ? AND date < ? AND (txt1 IS NULL OR txt1 != ?) ORDER BY id";
constexpr const char *monthLines = "SELECT id, date, description, amount, txt1 FROM gl_tran"
                                   " WHERE ac_id = ? AND date >= ? AND date <= ? ORDER BY id";
constexpr const char *accountName = "SELECT ac_name FROM chartac WHERE ac_id = ?";
constexpr const char *bookBalance = "SELECT SUM(amount) FROM gl_tran WHERE ac_id = ? AND date <= ?";
constexpr const char *outstanding =
    "SELECT date, description, amount FROM gl_tran"
    " WHERE ac_id = ? AND date <= ? AND (txt1 IS NULL OR txt1 != ?) ORDER BY id";

// Removal screen.
constexpr const char *allLines =
    "SELECT ac_id, ac_name, date, description, amount FROM gl_tran ORDER BY date DESC";

// Trial balance: one query per block, over gl_tran joined to the chart.
constexpr const char *tbIncomeChosen =
    "SELECT gl_tran.ac_id, gl_tran.ac_name, round(sum(gl_tran.amount),2) from gl_tran LEFT JOIN"
    " chartac ON gl_tran.ac_id = chartac.ac_id WHERE date >= ? AND date <=? AND"
    " chartac.statement_type = ? GROUP BY gl_tran.ac_id";
constexpr const char *tbIncomeDefault =
    "SELECT gl_tran.ac_id, gl_tran.ac_name, round(sum(gl_tran.amount),2) from gl_tran LEFT JOIN"
    " chartac ON gl_tran.ac_id = chartac.ac_id WHERE chartac.statement_type = ?"
    " GROUP BY gl_tran.ac_id";
constexpr const char *tbBalanceSheetChosen =
    "SELECT gl_tran.ac_id, gl_tran.ac_name, round(sum(gl_tran.amount),2) from gl_tran LEFT JOIN"
    " chartac ON gl_tran.ac_id = chartac.ac_id WHERE date <=? AND chartac.statement_type = ?"
    " AND chartac.ac_type NOT IN (?, ?, ?, ?) GROUP BY gl_tran.ac_id";
constexpr const char *tbBalanceSheetDefault =
    "SELECT gl_tran.ac_id, gl_tran.ac_name, round(sum(gl_tran.amount),2) from gl_tran LEFT JOIN"
    " chartac ON gl_tran.ac_id = chartac.ac_id WHERE chartac.statement_type = ?"
    " AND chartac.ac_type NOT IN (?, ?, ?, ?) GROUP BY gl_tran.ac_id";
constexpr const char *tbControlChosen =
    "SELECT gl_tran.ac_id, gl_tran.ac_name, round(sum(gl_tran.amount),2) from gl_tran LEFT JOIN"
    " chartac ON gl_tran.ac_id = chartac.ac_id WHERE date <=? AND chartac.statement_type = ?"
    " AND chartac.ac_type = ? GROUP BY gl_tran.ac_id";
constexpr const char *tbControlDefault =
    "SELECT gl_tran.ac_id, gl_tran.ac_name, round(sum(gl_tran.amount),2) from gl_tran LEFT JOIN"
    " chartac ON gl_tran.ac_id = chartac.ac_id WHERE chartac.statement_type = ?"
    " AND chartac.ac_type = ? GROUP BY gl_tran.ac_id";
constexpr const char *tbEarlierNetIncome =
    "SELECT gl_tran.ac_id, gl_tran.ac_name, round(sum(gl_tran.amount),2) from gl_tran LEFT JOIN"
    " chartac ON gl_tran.ac_id = chartac.ac_id WHERE date <? AND chartac.statement_type = ?";

// Income statement: one query per account type.
constexpr const char *isBlock =
    "SELECT gl_tran.ac_name, chartac.ac_type, round(sum(gl_tran.amount),2) FROM gl_tran LEFT"
    " JOIN chartac ON gl_tran.ac_id = chartac.ac_id WHERE chartac.ac_type = ? and date >=? and"
    " date <= ? GROUP by gl_tran.ac_id";

// Balance sheet: account blocks, single-line blocks and the two net income steps.
constexpr const char *bsBlock =
    "SELECT gl_tran.ac_name, chartac.ac_type, round(sum(gl_tran.amount),2) FROM gl_tran LEFT"
    " JOIN chartac ON gl_tran.ac_id = chartac.ac_id WHERE chartac.ac_type = ? AND date <= ?"
    " GROUP by gl_tran.ac_id";
constexpr const char *bsSingle =
    "SELECT gl_tran.ac_name, chartac.ac_type, round(sum(gl_tran.amount),2) FROM gl_tran LEFT"
    " JOIN chartac ON gl_tran.ac_id = chartac.ac_id WHERE chartac.ac_type = ? AND date <= ?";
constexpr const char *bsNetIncome =
    "SELECT gl_tran.ac_name, chartac.ac_type, round(sum(gl_tran.amount),2) FROM gl_tran LEFT"
    " JOIN chartac ON gl_tran.ac_id = chartac.ac_id WHERE chartac.statement_type = ? AND"
    " date >= ? AND date <= ? GROUP by chartac.statement_type";
constexpr const char *bsEarlierNetIncome =
    "SELECT gl_tran.ac_name, chartac.ac_type, round(sum(gl_tran.amount),2) FROM gl_tran LEFT"
    " JOIN chartac ON gl_tran.ac_id = chartac.ac_id WHERE chartac.statement_type = ? AND"
    " date < ? GROUP by chartac.statement_type";
} // namespace sql

namespace {

constexpr const char *kCleared = "x";
constexpr const char *kIncomeStatement = "Income Statement";
constexpr const char *kBalanceSheet = "Balance Sheet";
constexpr std::array<const char *, 4> kControl{"Account Receivables", "Account Payables",
                                               "Other Debtors", "Other Creditors"};

double sumOf(SQLite::Database &conn, const char *query) {
  SQLite::Statement q(conn, query);
  q.executeStep();
  return q.getColumn(0).getDouble();
}

template <typename... Args>
void rows(SQLite::Database &conn, const char *query, RowSink &out, const Args &...args) {
  SQLite::Statement q(conn, query);
  int i = 0;
  (q.bind(++i, args), ...);
  db::copyRows(q, out);
}

} // namespace

void journalOpen(RowSink &picker, RowSink &list, double &balance) {
  {
    SQLite::Database conn = db::open();
    rows(conn, sql::picker, picker);
  }
  {
    SQLite::Database conn = db::open();
    rows(conn, sql::latest, list);
  }
  SQLite::Database conn = db::open();
  balance = sumOf(conn, sql::balance);
}

long long postPairAndRefresh(const std::string &acId, const std::string &acName,
                             const std::string &master, const std::string &date, double amount,
                             RowSink &list, double &balance) {
  const std::string year = date.substr(0, 4), month = date.substr(4, 2), day = date.substr(6, 2);
  long long last = 0;
  {
    SQLite::Database conn = db::open();
    SQLite::Statement name(conn, sql::masterName);
    name.bind(1, master);
    if (!name.executeStep())
      throw std::runtime_error("Master Account not found");
    const std::string masterName = name.getColumn(0).getString();
    SQLite::Transaction tx(conn);
    SQLite::Statement ins(conn, sql::insert);
    auto write = [&](const std::string &code, const std::string &nm, double a,
                     const std::string &desc) {
      ins.bind(1, code);
      ins.bind(2, nm);
      ins.bind(3, year);
      ins.bind(4, month);
      ins.bind(5, day);
      ins.bind(6, date);
      ins.bind(7, "JV-BENCH");
      ins.bind(8, numbers::amountText(a));
      ins.bind(9, desc);
      ins.exec();
      ins.reset();
    };
    write(acId, acName, amount, "Bench posting " + masterName);
    write(master, masterName, -amount, "Bench posting " + acName);
    tx.commit();
    last = conn.getLastInsertRowid();
  }
  {
    SQLite::Database conn = db::open();
    rows(conn, sql::ofDate, list, date);
  }
  SQLite::Database conn = db::open();
  balance = sumOf(conn, sql::balance);
  return last;
}

void dateFilter(const std::string &text, RowSink &list, double &balance) {
  {
    SQLite::Database conn = db::open();
    rows(conn, sql::matching, list, db::containsPattern(text));
  }
  SQLite::Database conn = db::open();
  balance = sumOf(conn, sql::balance);
}

void unbalancedDates(RowSink &out) {
  SQLite::Database conn = db::open();
  SQLite::Statement q(conn, sql::check);
  while (q.executeStep()) {
    const double sum = q.getColumn(1).getDouble();
    if (sum != 0) {
      const std::string date = q.getColumn(0).getString();
      const std::string text = numbers::numberText(sum);
      out.addRow({Cell(date), Cell(text)});
    }
  }
}

void ledger(const std::string &acId, const std::string &from, const std::string &to, RowSink &out) {
  SQLite::Database conn = db::open();
  double running = 0;
  {
    SQLite::Statement bf(conn, sql::broughtForward);
    bf.bind(1, acId);
    bf.bind(2, from);
    bf.executeStep();
    const bool has = !bf.getColumn(0).isNull();
    running = has ? bf.getColumn(0).getDouble() : 0;
    const std::string amount = has ? bf.getColumn(0).getString() : std::string();
    const std::string bal = numbers::amountText(running);
    out.addRow({std::nullopt, std::nullopt, std::nullopt, Cell("b/f"),
                has ? Cell(amount) : std::nullopt, Cell(bal)});
  }
  SQLite::Statement q(conn, sql::ledgerLines);
  q.bind(1, acId);
  q.bind(2, from);
  q.bind(3, to);
  while (q.executeStep()) {
    const Cell amount = db::column(q, 4);
    const auto value = numbers::readDecimal(amount.value_or(""));
    if (!value)
      throw std::runtime_error("amount is no number");
    running += *value;
    const std::string bal = numbers::amountText(running);
    out.addRow({db::column(q, 0), db::column(q, 1), db::column(q, 2), db::column(q, 3), amount,
                Cell(bal)});
  }
}

void bankSearch(const std::string &acId, const std::string &year, const std::string &month,
                const std::string &bankBalance, RowSink &grid, std::string &statement) {
  const std::string start = year + month + "01", end = year + month + "28";
  {
    SQLite::Database conn = db::open();
    rows(conn, sql::earlierUncleared, grid, acId, start, kCleared);
    rows(conn, sql::monthLines, grid, acId, start, end);
  }
  SQLite::Database conn = db::open();
  SQLite::Statement name(conn, sql::accountName);
  name.bind(1, acId);
  if (!name.executeStep())
    throw std::runtime_error("A/c not found");
  const auto bank = numbers::readDecimal(bankBalance);
  if (!bank)
    throw std::runtime_error("bank balance is no number");
  statement = "Bank Reconciliation Statemet: \nMonth Ended : " + end +
              "\nBank Account : " + name.getColumn(0).getString() +
              "\n\nBalance as per Bank Statement: " + bankBalance +
              "\n\n+-: Outstanding checks \n\n";
  SQLite::Statement book(conn, sql::bookBalance);
  book.bind(1, acId);
  book.bind(2, end);
  book.executeStep();
  const double bookBalance = book.getColumn(0).getDouble();
  double adjusted = *bank;
  SQLite::Statement q(conn, sql::outstanding);
  q.bind(1, acId);
  q.bind(2, end);
  q.bind(3, kCleared);
  while (q.executeStep()) {
    const std::string amount = q.getColumn(2).getString();
    statement +=
        q.getColumn(0).getString() + " " + q.getColumn(1).getString() + " " + amount + "\n";
    adjusted += numbers::readDecimal(amount).value_or(0);
  }
  statement += "\nBook Balance: " + numbers::numberText(adjusted) +
               "\nUnreconciled Balance: " + numbers::numberText(bookBalance - adjusted) + "\n";
}

void removeList(RowSink &out) {
  SQLite::Database conn = db::open();
  rows(conn, sql::allLines, out);
}

void statements(const std::string &from, const std::string &to, bool chosen, RowSink &tb,
                RowSink &is, RowSink &bs) {
  {
    SQLite::Database conn = db::open();
    if (chosen) {
      rows(conn, sql::tbIncomeChosen, tb, from, to, kIncomeStatement);
      rows(conn, sql::tbBalanceSheetChosen, tb, to, kBalanceSheet, kControl[0], kControl[1],
           kControl[2], kControl[3]);
      for (const char *type : kControl)
        rows(conn, sql::tbControlChosen, tb, to, kBalanceSheet, type);
      rows(conn, sql::tbEarlierNetIncome, tb, from, kIncomeStatement);
    } else {
      rows(conn, sql::tbIncomeDefault, tb, kIncomeStatement);
      rows(conn, sql::tbBalanceSheetDefault, tb, kBalanceSheet, kControl[0], kControl[1],
           kControl[2], kControl[3]);
      for (const char *type : kControl)
        rows(conn, sql::tbControlDefault, tb, kBalanceSheet, type);
      rows(conn, sql::tbEarlierNetIncome, tb, std::string("19000101"), kIncomeStatement);
    }
  }
  {
    SQLite::Database conn = db::open();
    for (const char *type : {"Income", "Cost of Good Sold", "Expense"})
      rows(conn, sql::isBlock, is, type, from, to);
  }
  SQLite::Database conn = db::open();
  rows(conn, sql::bsBlock, bs, "Non Current Assets", to);
  rows(conn, sql::bsBlock, bs, "Current Assets", to);
  rows(conn, sql::bsSingle, bs, "Account Receivables", to);
  rows(conn, sql::bsSingle, bs, "Other Debtors", to);
  rows(conn, sql::bsBlock, bs, "Current Liabilities", to);
  rows(conn, sql::bsSingle, bs, "Account Payables", to);
  rows(conn, sql::bsSingle, bs, "Other Creditors", to);
  rows(conn, sql::bsBlock, bs, "Non Current Liabilities", to);
  rows(conn, sql::bsBlock, bs, "Equity", to);
  rows(conn, sql::bsNetIncome, bs, kIncomeStatement, from, to);
  rows(conn, sql::bsEarlierNetIncome, bs, kIncomeStatement, from);
}

} // namespace literal
