#include "reconcile.h"

#include "db.h"
#include "numbers.h"
#include "totals.h"

#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <map>
#include <tuple>
#include <unordered_map>

namespace sql {
// The partial index of the lines without a tick serves this range.
constexpr const char *untickedLines =
    "SELECT id, date, jr_no, description, amount FROM gl_tran"
    " WHERE ac_id = ? AND date >= ? AND date <= ? AND txt1 IS NOT 'x' ORDER BY id";
constexpr const char *tickedLines =
    "SELECT id, date, jr_no, description, amount FROM gl_tran"
    " WHERE ac_id = ? AND date >= ? AND date <= ? AND txt1 IS 'x' ORDER BY id";
constexpr const char *accountName =
    "SELECT ac_name FROM chartac WHERE ac_id = ? ORDER BY id LIMIT 1";
// The tick's own rule: only a line still unticked, and only while it holds what was read.
constexpr const char *tick = "UPDATE gl_tran SET txt1 = 'x' WHERE id = ? AND ac_id IS ?"
                             " AND date IS ? AND amount IS ? AND txt1 IS NOT 'x'";
constexpr const char *insertLine =
    "INSERT INTO gl_tran (ac_id, ac_name, year, month, day, date, jr_no, amount, description,"
    " txt1) VALUES (?, ?, ?, ?, ?, ?, '', ?, ?, ?)";
constexpr const char *importedBefore =
    "SELECT EXISTS (SELECT 1 FROM bank_import WHERE ac_id = ? AND bank_ref = ?)";
constexpr const char *recordImport =
    "INSERT INTO bank_import (ac_id, bank_ref, date, amount, description, counterparty,"
    " statement_account, currency, file_name, file_hash, ticked_id, posted_id, imported_at)"
    " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";
constexpr const char *rememberedMapping =
    "SELECT mapping FROM bank_csv_mapping WHERE ac_id = ? ORDER BY id DESC LIMIT 1";
constexpr const char *forgetMapping = "DELETE FROM bank_csv_mapping WHERE ac_id = ?";
constexpr const char *rememberMapping =
    "INSERT INTO bank_csv_mapping (ac_id, mapping, saved_at) VALUES (?, ?, ?)";
} // namespace sql

namespace reconcile {

namespace {

/// Days since the epoch of "YYYYMMDD" or "YYYY-MM-DD".
std::optional<int> dayNumber(std::string_view d) {
  std::string digits;
  if (d.size() == 10 && d[4] == '-' && d[7] == '-')
    digits =
        std::string(d.substr(0, 4)) + std::string(d.substr(5, 2)) + std::string(d.substr(8, 2));
  else if (d.size() == 8)
    digits = std::string(d);
  else
    return std::nullopt;
  if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return std::nullopt;
  using namespace std::chrono;
  const year_month_day ymd{year(std::stoi(digits.substr(0, 4))),
                           month(static_cast<unsigned>(std::stoi(digits.substr(4, 2)))),
                           day(static_cast<unsigned>(std::stoi(digits.substr(6, 2))))};
  if (!ymd.ok())
    return std::nullopt;
  return static_cast<int>(sys_days(ymd).time_since_epoch().count());
}

/// The exact amount as a key that equal values share (1.5 and 1.50); nullopt for a text that is
/// not a number or not held exactly.
std::optional<std::string> amountKey(std::string_view text) {
  if (!numbers::readDecimal(text))
    return std::nullopt;
  const numbers::Decimal d = numbers::Decimal::parse(text);
  if (!d.isExact())
    return std::nullopt;
  return d.text();
}
std::optional<std::string> amountKey(const numbers::Decimal &d) {
  if (!d.isExact())
    return std::nullopt;
  return d.text();
}

bool holds(const std::string &field, const std::string &what) {
  return !what.empty() && field.find(what) != std::string::npos;
}

bool refersTo(const BookLine &book, const bankfile::StatementLine &line) {
  return holds(book.description, line.reference) || holds(book.jrNo, line.reference) ||
         holds(book.description, line.checkNumber) || holds(book.jrNo, line.checkNumber);
}

/// How good a book line is for a statement line: the distance in days, then whether it names
/// the statement's reference. Smaller is better.
using Score = std::pair<int, int>;

struct Candidate {
  std::size_t book;
  Score score;
};

} // namespace

std::vector<std::string> importKeys(const bankfile::Statement &statement) {
  std::vector<std::string> keys;
  keys.reserve(statement.lines.size());
  std::map<std::string, int> seen;
  for (const bankfile::StatementLine &line : statement.lines) {
    if (statement.format != bankfile::Format::Csv && !line.reference.empty()) {
      // A bank that repeats a reference within one file still sent two lines.
      const int place = seen["ref:" + line.reference]++;
      keys.push_back(place == 0 ? line.reference : line.reference + "|" + std::to_string(place));
      continue;
    }
    // Two equal charges on one day are two lines: the place among equal lines tells them apart,
    // and a later export that overlaps this one numbers them the same way.
    std::string key = "csv:" + line.date + "|" + line.amount.text() + "|" + line.description;
    const int place = seen[key]++;
    keys.push_back(key + "|" + std::to_string(place));
  }
  return keys;
}

std::vector<LineMatch> match(const bankfile::Statement &statement,
                             const std::vector<BookLine> &book, const std::vector<bool> &imported,
                             int windowDays) {
  const std::size_t n = statement.lines.size();
  std::vector<LineMatch> result(n);

  std::unordered_map<std::string, std::vector<std::size_t>> byAmount;
  std::vector<int> bookDay(book.size(), 0);
  for (std::size_t b = 0; b < book.size(); ++b) {
    const std::optional<int> day = dayNumber(book[b].date);
    const std::optional<std::string> key = amountKey(book[b].amount);
    if (!day || !key)
      continue;
    bookDay[b] = *day;
    byAmount[*key].push_back(b);
  }

  std::vector<std::vector<Candidate>> candidates(n);
  std::vector<std::size_t> order;
  for (std::size_t i = 0; i < n; ++i) {
    const bankfile::StatementLine &line = statement.lines[i];
    if (i < imported.size() && imported[i]) {
      result[i].state = State::AlreadyImported;
      continue;
    }
    if (!line.booked) {
      result[i].state = State::NotBooked;
      continue;
    }
    const std::optional<int> day = dayNumber(line.date);
    const std::optional<std::string> key = amountKey(line.amount);
    if (!day || !key)
      continue;
    const auto found = byAmount.find(*key);
    if (found == byAmount.end())
      continue;
    for (const std::size_t b : found->second) {
      const int distance = std::abs(bookDay[b] - *day);
      if (distance <= windowDays)
        candidates[i].push_back({b, {distance, refersTo(book[b], line) ? 0 : 1}});
    }
    if (!candidates[i].empty())
      order.push_back(i);
  }

  // The statement lines with the closest candidates choose first.
  const auto best = [&](std::size_t i) {
    return std::min_element(
               candidates[i].begin(), candidates[i].end(),
               [](const Candidate &a, const Candidate &b) { return a.score < b.score; })
        ->score;
  };
  std::vector<Score> bestScore(n);
  for (const std::size_t i : order)
    bestScore[i] = best(i);
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return bestScore[a] < bestScore[b]; });

  // Statement lines that no candidate can tell apart: the same date, amount and references.
  using Twin = std::tuple<std::string, std::string, std::string, std::string>;
  std::map<Twin, std::vector<std::size_t>> twins;
  for (const std::size_t i : order) {
    const bankfile::StatementLine &l = statement.lines[i];
    twins[{l.date, l.amount.text(), l.reference, l.checkNumber}].push_back(i);
  }

  std::vector<bool> taken(book.size(), false), decided(n, false);
  for (const std::size_t i : order) {
    if (decided[i])
      continue;
    decided[i] = true;
    std::optional<Score> top;
    std::vector<std::size_t> tied;
    for (const Candidate &c : candidates[i]) {
      if (taken[c.book])
        continue;
      if (!top || c.score < *top) {
        top = c.score;
        tied.clear();
      }
      if (c.score == *top)
        tied.push_back(c.book);
    }
    if (tied.empty())
      continue;
    std::sort(tied.begin(), tied.end(),
              [&](std::size_t a, std::size_t b) { return book[a].id < book[b].id; });
    if (tied.size() == 1) {
      result[i].state = State::Matched;
      result[i].book = tied.front();
      taken[tied.front()] = true;
      continue;
    }
    // As many equal statement lines as equally good book lines: which pairs with which does not
    // matter, so they are paired in order.
    const bankfile::StatementLine &l = statement.lines[i];
    std::vector<std::size_t> group;
    for (const std::size_t j : twins[{l.date, l.amount.text(), l.reference, l.checkNumber}])
      if (j == i || !decided[j])
        group.push_back(j);
    if (group.size() >= tied.size()) {
      for (std::size_t k = 0; k < tied.size(); ++k) {
        result[group[k]].state = State::Matched;
        result[group[k]].book = tied[k];
        decided[group[k]] = true;
        taken[tied[k]] = true;
      }
      continue;
    }
    result[i].state = State::Ambiguous;
    result[i].candidates = std::move(tied);
  }
  return result;
}

void markAlreadyTicked(const bankfile::Statement &statement, const std::vector<BookLine> &ticked,
                       std::vector<LineMatch> &matches, int windowDays) {
  bankfile::Statement left;
  std::vector<std::size_t> at;
  for (std::size_t i = 0; i < matches.size() && i < statement.lines.size(); ++i)
    if (matches[i].state == State::NoBookLine) {
      left.lines.push_back(statement.lines[i]);
      at.push_back(i);
    }
  const std::vector<LineMatch> found = match(left, ticked, {}, windowDays);
  for (std::size_t k = 0; k < found.size(); ++k)
    if (found[k].state == State::Matched || found[k].state == State::Ambiguous)
      matches[at[k]] = {State::AlreadyTicked, std::nullopt, {}};
}

std::string ledgerDateOf(std::string_view statementDate) {
  if (statementDate.size() != 10)
    return std::string(statementDate);
  std::string day(statementDate.substr(8, 2));
  if (day > "28")
    day = "28";
  return std::string(statementDate.substr(0, 4)) + std::string(statementDate.substr(5, 2)) + day;
}

std::optional<int> daysBetween(std::string_view from, std::string_view to) {
  const std::optional<int> a = dayNumber(from), b = dayNumber(to);
  if (!a || !b)
    return std::nullopt;
  return *b - *a;
}

std::optional<std::string> shifted(std::string_view date, int days) {
  const std::optional<int> d = dayNumber(date);
  if (!d)
    return std::nullopt;
  using namespace std::chrono;
  const year_month_day ymd{sys_days(sys_days::duration(*d + days))};
  char out[16];
  std::snprintf(out, sizeof out, "%04d%02u%02u", static_cast<int>(ymd.year()),
                static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()));
  return std::string(out);
}

std::string firstDate(const bankfile::Statement &statement) {
  std::string first;
  for (const bankfile::StatementLine &l : statement.lines)
    if (first.empty() || l.date < first)
      first = l.date;
  return first;
}

std::string endDate(const bankfile::Statement &statement) {
  if (!statement.closingDate.empty())
    return statement.closingDate;
  std::string last;
  for (const bankfile::StatementLine &l : statement.lines)
    last = std::max(last, l.date);
  return last;
}

namespace {
std::vector<BookLine> linesOf(SQLite::Database &conn, const char *query, std::string_view acId,
                              std::string_view from, std::string_view to) {
  SQLite::Statement q(conn, query);
  q.bind(1, std::string(acId));
  q.bind(2, std::string(from));
  q.bind(3, std::string(to));
  std::vector<BookLine> lines;
  const auto text = [&](int i) {
    const Cell c = db::column(q, i);
    return c ? std::string(*c) : std::string();
  };
  while (q.executeStep())
    lines.push_back({.id = q.getColumn(0).getInt64(),
                     .date = text(1),
                     .jrNo = text(2),
                     .description = text(3),
                     .amount = text(4)});
  return lines;
}
} // namespace

std::vector<BookLine> untickedLines(SQLite::Database &conn, std::string_view acId,
                                    std::string_view from, std::string_view to) {
  return linesOf(conn, sql::untickedLines, acId, from, to);
}

std::vector<BookLine> tickedLines(SQLite::Database &conn, std::string_view acId,
                                  std::string_view from, std::string_view to) {
  return linesOf(conn, sql::tickedLines, acId, from, to);
}

std::optional<std::string> accountName(SQLite::Database &conn, std::string_view acId) {
  SQLite::Statement q(conn, sql::accountName);
  q.bind(1, std::string(acId));
  if (!q.executeStep())
    return std::nullopt;
  return q.getColumn(0).isNull() ? std::string() : q.getColumn(0).getString();
}

namespace {

/// Writes one line of a pair; its id.
std::int64_t insertLine(SQLite::Statement &q, SQLite::Database &conn, const std::string &acId,
                        const std::string &acName, const std::string &date,
                        const std::string &amount, const std::string &description, bool ticked) {
  q.bind(1, acId);
  q.bind(2, acName);
  q.bind(3, date.substr(0, 4));
  q.bind(4, date.substr(4, 2));
  q.bind(5, date.substr(6, 2));
  q.bind(6, date);
  q.bind(7, amount);
  q.bind(8, description);
  if (ticked)
    q.bind(9, "x");
  else
    q.bind(9);
  q.exec();
  q.reset();
  q.clearBindings();
  return conn.getLastInsertRowid();
}

} // namespace

ApplyResult apply(SQLite::Database &conn, const ApplyInput &in) {
  const bankfile::Statement &st = *in.statement;
  // The write lock first, so that nothing can come between the checks and the writes.
  SQLite::Transaction tx(conn, SQLite::TransactionBehavior::IMMEDIATE);
  const std::optional<std::string> bankName = accountName(conn, in.acId);
  if (!bankName)
    return ApplyResult::AccountMissing;
  // The pairs go in without the per-line triggers, and their day, month and date rows are
  // worked out once before the commit. A tick changes txt1 alone, which the totals do not hold,
  // so no line needs touch(). Any return or throw before finish() leaves the transaction to
  // roll back, the guard's stale mark with it.
  totals::BulkWrite bulk(conn);

  SQLite::Statement tick(conn, sql::tick);
  SQLite::Statement insert(conn, sql::insertLine);
  SQLite::Statement before(conn, sql::importedBefore);
  SQLite::Statement record(conn, sql::recordImport);
  std::map<std::string, std::optional<std::string>> names;
  for (const Choice &choice : in.choices) {
    const bankfile::StatementLine &line = st.lines.at(choice.line);
    const std::string &key = in.keys.at(choice.line);
    before.bind(1, in.acId);
    before.bind(2, key);
    before.executeStep();
    const bool seen = before.getColumn(0).getInt() != 0;
    before.reset();
    if (seen)
      return ApplyResult::ChangedElsewhere;

    std::optional<std::string> tickedId, postedId;
    if (choice.tick) {
      tick.bind(1, static_cast<int64_t>(choice.tick->id));
      tick.bind(2, in.acId);
      tick.bind(3, choice.tick->date);
      tick.bind(4, choice.tick->amount);
      const int changed = tick.exec();
      tick.reset();
      if (changed != 1)
        return ApplyResult::ChangedElsewhere;
      tickedId = std::to_string(choice.tick->id);
    } else if (!choice.postTo.empty()) {
      auto found = names.find(choice.postTo);
      if (found == names.end())
        found = names.emplace(choice.postTo, accountName(conn, choice.postTo)).first;
      if (!found->second)
        return ApplyResult::ChangedElsewhere;
      const numbers::Decimal amount = line.amount.roundedAmount();
      const std::string date = ledgerDateOf(line.date);
      const std::string description =
          !line.description.empty() ? line.description : line.counterparty;
      const std::string bankLine = amount.text(), otherLine = (-amount).text();
      // The debit side goes first, as the journal posts a pair.
      std::int64_t bankId = 0;
      if (amount.sign() > 0) {
        bankId = insertLine(insert, conn, in.acId, *bankName, date, bankLine,
                            description + ' ' + *found->second, true);
        insertLine(insert, conn, choice.postTo, *found->second, date, otherLine,
                   description + ' ' + *bankName, false);
      } else {
        insertLine(insert, conn, choice.postTo, *found->second, date, otherLine,
                   description + ' ' + *bankName, false);
        bankId = insertLine(insert, conn, in.acId, *bankName, date, bankLine,
                            description + ' ' + *found->second, true);
      }
      postedId = std::to_string(bankId);
    } else {
      continue;
    }
    record.bind(1, in.acId);
    record.bind(2, key);
    record.bind(3, line.date);
    record.bind(4, line.amount.text());
    record.bind(5, line.description);
    record.bind(6, line.counterparty);
    record.bind(7, st.account);
    record.bind(8, st.currency);
    record.bind(9, in.fileName);
    record.bind(10, st.fileHash);
    db::bindValue(record, 11, tickedId);
    db::bindValue(record, 12, postedId);
    record.bind(13, in.importedAt);
    record.exec();
    record.reset();
  }
  bool remembered = false;
  if (in.csvMapping) {
    SQLite::Statement last(conn, sql::rememberedMapping);
    last.bind(1, in.acId);
    remembered = last.executeStep() && !last.getColumn(0).isNull() &&
                 last.getColumn(0).getString() == *in.csvMapping;
  }
  if (in.csvMapping && !remembered) {
    SQLite::Statement forget(conn, sql::forgetMapping);
    forget.bind(1, in.acId);
    forget.exec();
    SQLite::Statement remember(conn, sql::rememberMapping);
    remember.bind(1, in.acId);
    remember.bind(2, *in.csvMapping);
    remember.bind(3, in.importedAt);
    remember.exec();
  }
  bulk.finish();
  tx.commit();
  return ApplyResult::Applied;
}

} // namespace reconcile
