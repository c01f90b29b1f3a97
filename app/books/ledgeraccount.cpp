#include "ledgeraccount.h"

#include "db.h"
#include "numbers.h"
#include "totals.h"

#include <SQLiteCpp/Statement.h>

#include <algorithm>
#include <span>
#include <stdexcept>
#include <utility>
#include <vector>

namespace ledger {

namespace {

/// The columns gl_tran holds: every one but the running balance.
constexpr std::span<const ListColumn> kLineColumns = std::span(kColumns).first<Balance>();

} // namespace

namespace sql {
// The period as one range of the account-and-date index.
const std::string periodLines = "SELECT " + selectList(kLineColumns) +
                                " FROM gl_tran WHERE ac_id = ? AND date >= ? AND date <= ?"
                                " ORDER BY date, id";
// The contains-test runs over the small date index rather than the whole table, and only the
// matching lines are read in full; on a file without the index it scans the table.
const std::string linesByDate = "SELECT " + selectList(kLineColumns) +
                                " FROM gl_tran WHERE id IN (SELECT id FROM gl_tran WHERE date"
                                " LIKE ?) ORDER BY id";
// One day's lines, by id as the ledger lists them.
const std::string dayLines =
    "SELECT " + selectList(kLineColumns) + " FROM gl_tran WHERE ac_id = ? AND date = ? ORDER BY id";
} // namespace sql

namespace {

/// The line's amount as the balance adds it; throws, as the whole read does, when it is none.
numbers::Decimal lineAmount(SQLite::Statement &lines, const Cell &amount) {
  if (!amount || !numbers::readDecimal(*amount))
    throw std::runtime_error(amount ? "the amount \"" + std::string(*amount) + "\" of line " +
                                          lines.getColumn(Id).getString() + " is not a number"
                                    : "line " + lines.getColumn(Id).getString() + " has no amount");
  return numbers::Decimal::parse(*amount);
}

/// The ledger of one account and period, read a day at a time.
class LedgerPages final : public PagedRows {
public:
  struct Day {
    std::string date;
    std::size_t lines = 0;
    numbers::Decimal opening; ///< the balance before the day's first line, unrounded
  };

  LedgerPages(std::string acCode, std::optional<std::string> bfAmount, numbers::Decimal bf,
              std::vector<Day> days)
      : acCode_(std::move(acCode)), bfAmount_(std::move(bfAmount)),
        bfShown_(bf.roundedAmount().text()), days_(std::move(days)) {
    std::size_t row = 1; // the b/f row first
    starts_.reserve(days_.size());
    for (const Day &d : days_) {
      starts_.push_back(row);
      row += d.lines;
    }
    rows_ = row;
  }

  std::size_t rowCount() const override { return rows_; }

  void read(std::size_t first, std::size_t count, RowSink &sink) const override {
    const std::size_t end = std::min(rows_, first + count);
    if (first >= end)
      return;
    if (first == 0) {
      sink.addRow({std::nullopt, std::nullopt, std::nullopt, "b/f", bfAmount_, bfShown_});
      ++first;
    }
    if (first >= end)
      return;
    // A page is one read: the thread's kept connection, its schema read once, not per page.
    db::read([&](SQLite::Database &conn) {
      SQLite::Statement lines(conn, sql::dayLines);
      auto day = static_cast<std::size_t>(std::upper_bound(starts_.begin(), starts_.end(), first) -
                                          starts_.begin() - 1);
      // Each day is read from its first line, so that the balance runs from its opening.
      for (; day < days_.size() && starts_[day] < end; ++day) {
        const Day &d = days_[day];
        numbers::Decimal balance = d.opening;
        std::size_t row = starts_[day];
        lines.reset();
        lines.bind(1, acCode_);
        lines.bind(2, d.date);
        while (row < end && lines.executeStep()) {
          const Cell amount = db::column(lines, Amount);
          balance += lineAmount(lines, amount);
          if (row++ < first)
            continue;
          const std::string shown = db::exactSum(balance).roundedAmount().text();
          sink.addRow({db::column(lines, Id), db::column(lines, Date), db::column(lines, JrNo),
                       db::column(lines, Description), amount, shown});
        }
      }
    });
  }

private:
  std::string acCode_;
  std::optional<std::string> bfAmount_;
  std::string bfShown_;
  std::vector<Day> days_;
  std::vector<std::size_t> starts_; ///< the first row of each day
  std::size_t rows_ = 1;
};

} // namespace

std::unique_ptr<PagedRows> accountPages(SQLite::Database &conn, const std::string &acCode,
                                        const Period &period) {
  const std::optional<totals::AccountDays> kept =
      totals::accountDays(conn, acCode, period.start, period.end);
  if (!kept)
    return nullptr;
  numbers::Decimal balance = db::exactSum(kept->before.value_or(numbers::Decimal()));
  const numbers::Decimal bf = balance;
  std::vector<LedgerPages::Day> days;
  days.reserve(kept->days.size());
  for (const totals::AccountDay &d : kept->days) {
    days.push_back(
        {.date = d.date, .lines = static_cast<std::size_t>(d.lines), .opening = balance});
    balance += d.sum;
    if (!balance.isExact())
      return nullptr;
  }
  return std::make_unique<LedgerPages>(
      acCode, kept->before ? std::optional(kept->before->text()) : std::nullopt, bf,
      std::move(days));
}

std::optional<Period> period(const std::string &year, const std::string &month,
                             const std::string &yearTo, const std::string &monthTo) {
  return ledgerdate::months(year, month, yearTo, monthTo);
}

void accountLedger(SQLite::Database &conn, const std::string &acCode, const Period &period,
                   RowSink &sink) {
  // Without lines (or amounts) there is no b/f amount.
  const std::optional<numbers::Decimal> sum = totals::accountSum(conn, acCode, period.start, false);
  numbers::Decimal balance = db::exactSum(sum.value_or(numbers::Decimal()));
  std::optional<std::string> bfAmount;
  if (sum)
    bfAmount = sum->text();

  sink.clear();
  std::string shown = balance.roundedAmount().text();
  sink.addRow({std::nullopt, std::nullopt, std::nullopt, "b/f", bfAmount, shown});

  SQLite::Statement lines(conn, sql::periodLines);
  lines.bind(1, acCode);
  lines.bind(2, period.start);
  lines.bind(3, period.end);
  while (lines.executeStep()) {
    const Cell amount = db::column(lines, Amount);
    const numbers::Decimal value = lineAmount(lines, amount);
    balance += value; // carried exact; only the shown one is rounded
    if (!value.isExact() || !balance.isExact())
      throw std::runtime_error("the amount \"" + std::string(*amount) + "\" of line " +
                               lines.getColumn(Id).getString() +
                               " is beyond the figures the sums hold exactly");
    shown = balance.roundedAmount().text();
    sink.addRow({db::column(lines, Id), db::column(lines, Date), db::column(lines, JrNo),
                 db::column(lines, Description), amount, shown});
  }
}

void linesByDate(SQLite::Database &conn, std::string_view text, RowSink &sink) {
  SQLite::Statement q(conn, sql::linesByDate);
  q.bind(1, db::containsPattern(text));
  db::copyRows(q, sink);
}

} // namespace ledger
