// Matching a statement against the books, and its Apply on a seeded ledger.
#include "reconcile.h"

#include "crashpoint.h"
#include "db.h"
#include "imports.h"
#include "schema.h"
#include "totals.h"
#include "workdir.h"

#include <SQLiteCpp/Database.h>
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using bankfile::Statement;
using bankfile::StatementLine;
using reconcile::BookLine;
using reconcile::State;

StatementLine line(const std::string &date, const std::string &amount,
                   const std::string &reference = {}, const std::string &description = {}) {
  StatementLine l;
  l.date = date;
  l.amount = numbers::Decimal::parse(amount);
  l.reference = reference;
  l.description = description;
  return l;
}

Statement statementOf(std::vector<StatementLine> lines,
                      bankfile::Format format = bankfile::Format::Ofx) {
  Statement s;
  s.format = format;
  s.lines = std::move(lines);
  return s;
}

/// What a match came to, in a form a table can state: "matched 12", "ambiguous 12 13", "none",
/// "imported", "not booked".
std::string outcome(const reconcile::LineMatch &m, const std::vector<BookLine> &book) {
  switch (m.state) {
  case State::Matched: return "matched " + std::to_string(book[*m.book].id);
  case State::Ambiguous: {
    std::string s = "ambiguous";
    for (std::size_t c : m.candidates)
      s += " " + std::to_string(book[c].id);
    return s;
  }
  case State::NoBookLine: return "none";
  case State::AlreadyImported: return "imported";
  case State::NotBooked: return "not booked";
  case State::AlreadyTicked: return "ticked already";
  }
  return "?";
}

struct MatchCase {
  const char *name;
  std::vector<StatementLine> statement;
  std::vector<BookLine> book;
  std::vector<std::string> expected; ///< one outcome per statement line
  int window = reconcile::kDefaultWindowDays;
  std::vector<bool> imported = {};
};

StatementLine cheque(const std::string &date, const std::string &amount, const std::string &no) {
  StatementLine l = line(date, amount);
  l.checkNumber = no;
  return l;
}
StatementLine pending(const std::string &date, const std::string &amount) {
  StatementLine l = line(date, amount);
  l.booked = false;
  return l;
}

TEST(Match, TableOfCases) {
  const std::vector<MatchCase> cases = {
      {"exact",
       {line("2024-12-03", "-100.0")},
       {{5, "20241203", "", "Rent", "-100.0"}},
       {"matched 5"}},
      {"equal values written differently",
       {line("2024-12-03", "1.50")},
       {{5, "20241203", "", "", "1.5"}},
       {"matched 5"}},
      {"a cent off",
       {line("2024-12-03", "-100.01")},
       {{5, "20241203", "", "", "-100.0"}},
       {"none"}},
      {"within the window",
       {line("2024-12-03", "50")},
       {{5, "20241126", "", "", "50.0"}},
       {"matched 5"}},
      {"beyond the window",
       {line("2024-12-03", "50")},
       {{5, "20241125", "", "", "50.0"}},
       {"none"}},
      {"a wider window reaches it",
       {line("2024-12-03", "50")},
       {{5, "20241125", "", "", "50.0"}},
       {"matched 5"},
       10},
      {"across a month end",
       {line("2024-12-31", "50")},
       {{5, "20250103", "", "", "50.0"}},
       {"matched 5"}},
      {"the nearest date wins",
       {line("2024-12-05", "-20")},
       {{5, "20241201", "", "", "-20.0"}, {6, "20241204", "", "", "-20.0"}},
       {"matched 6"}},
      {"then the reference in the description",
       {line("2024-12-05", "-20", "TRX-881")},
       {{5, "20241205", "", "Transfer", "-20.0"}, {6, "20241205", "", "Fee TRX-881", "-20.0"}},
       {"matched 6"}},
      {"or the cheque number in the Jr No",
       {cheque("2024-12-05", "-20", "1042")},
       {{5, "20241205", "PV1041", "", "-20.0"}, {6, "20241205", "PV1042", "", "-20.0"}},
       {"matched 6"}},
      {"two equal candidates",
       {line("2024-12-05", "-20")},
       {{5, "20241204", "", "", "-20.0"}, {6, "20241206", "", "", "-20.0"}},
       {"ambiguous 5 6"}},
      {"two equal charges for two equal book lines",
       {line("2024-12-05", "-2.5"), line("2024-12-05", "-2.5")},
       {{5, "20241205", "", "", "-2.5"}, {6, "20241205", "", "", "-2.5"}},
       {"matched 5", "matched 6"}},
      {"one book line for one statement line: the nearer takes it",
       {line("2024-12-09", "75"), line("2024-12-05", "75")},
       {{5, "20241205", "", "", "75.0"}},
       {"none", "matched 5"}},
      {"already imported",
       {line("2024-12-05", "75")},
       {{5, "20241205", "", "", "75.0"}},
       {"imported"},
       7,
       {true}},
      {"not booked by the bank",
       {pending("2024-12-05", "75")},
       {{5, "20241205", "", "", "75.0"}},
       {"not booked"}},
      {"a book line with a broken date or amount matches nothing",
       {line("2024-12-05", "75"), line("2024-12-06", "80")},
       {{5, "2024125", "", "", "75.0"}, {6, "20241206", "", "", "eighty"}},
       {"none", "none"}},
  };
  for (const MatchCase &c : cases) {
    SCOPED_TRACE(c.name);
    const Statement s = statementOf(c.statement);
    const std::vector<reconcile::LineMatch> got = reconcile::match(s, c.book, c.imported, c.window);
    ASSERT_EQ(got.size(), c.expected.size());
    for (std::size_t i = 0; i < got.size(); ++i)
      EXPECT_EQ(outcome(got[i], c.book), c.expected[i]) << "statement line " << i;
  }
}

TEST(ImportKeys, BankReferenceElseDateAmountDescriptionAndPlace) {
  const Statement ofx = statementOf(
      {line("2024-12-01", "1", "A1"), line("2024-12-01", "1", "A1"), line("2024-12-01", "1")});
  EXPECT_EQ(reconcile::importKeys(ofx),
            (std::vector<std::string>{"A1", "A1|1", "csv:2024-12-01|1.0||0"}));

  // Two equal charges on a day are two lines; a later export that overlaps this one (here it
  // starts a day later) gives the shared lines the same keys.
  const Statement first =
      statementOf({line("2024-12-01", "-2.5", "", "Fee"), line("2024-12-02", "-2.50", "", "Fee"),
                   line("2024-12-02", "-2.5", "", "Fee")},
                  bankfile::Format::Csv);
  const Statement overlap =
      statementOf({line("2024-12-02", "-2.5", "", "Fee"), line("2024-12-02", "-2.5", "", "Fee"),
                   line("2024-12-03", "-2.5", "", "Fee")},
                  bankfile::Format::Csv);
  const std::vector<std::string> a = reconcile::importKeys(first),
                                 b = reconcile::importKeys(overlap);
  EXPECT_NE(a[1], a[2]);
  EXPECT_EQ(a[1], b[0]);
  EXPECT_EQ(a[2], b[1]);
  EXPECT_NE(b[2], a[0]);
}

TEST(LedgerDate, DaysPastThe28thFallOnThe28th) {
  EXPECT_EQ(reconcile::ledgerDateOf("2024-12-03"), "20241203");
  EXPECT_EQ(reconcile::ledgerDateOf("2024-12-31"), "20241228");
  EXPECT_EQ(reconcile::shifted("20250103", -7), "20241227");
  EXPECT_EQ(reconcile::daysBetween("2024-02-27", "20240302"), 4);
  EXPECT_EQ(reconcile::daysBetween("2024-02-30", "20240302"), std::nullopt);
}

// ---- On a seeded ledger ----

/// Posts one line of the bank account (1200) or another; its id.
std::int64_t post(const std::string &acId, const std::string &date, const std::string &amount,
                  const std::string &description, const char *tick = nullptr) {
  SQLite::Database conn = db::open();
  SQLite::Statement q(conn, "INSERT INTO gl_tran (ac_id, ac_name, year, month, day, date, jr_no,"
                            " amount, description, txt1) VALUES (?, 'Cash at Bank', ?, ?, ?, ?,"
                            " '', ?, ?, ?)");
  q.bind(1, acId);
  q.bind(2, date.substr(0, 4));
  q.bind(3, date.substr(4, 2));
  q.bind(4, date.substr(6, 2));
  q.bind(5, date);
  q.bind(6, amount);
  q.bind(7, description);
  if (tick)
    q.bind(8, tick);
  q.exec();
  return conn.getLastInsertRowid();
}

/// Everything an Apply may write.
std::string ledgerState(const std::string &file = "brenvik.db") {
  SQLite::Database conn(file, SQLite::OPEN_READONLY);
  std::string out;
  for (const char *query :
       {"SELECT id, ac_id, ac_name, date, jr_no, amount, description, txt1 FROM gl_tran",
        "SELECT ac_id, bank_ref, date, amount, ticked_id, posted_id, file_name FROM bank_import",
        "SELECT ac_id, mapping FROM bank_csv_mapping"}) {
    SQLite::Statement q(conn, query);
    while (q.executeStep()) {
      for (int i = 0; i < q.getColumnCount(); ++i)
        out += (q.getColumn(i).isNull() ? std::string("NULL") : q.getColumn(i).getString()) + "|";
      out += "\n";
    }
    out += "--\n";
  }
  return out;
}

/// A December statement of 1200 against its book lines: what the review would offer.
struct Review {
  Statement statement;
  std::vector<BookLine> book;
  std::vector<reconcile::LineMatch> matches;
  reconcile::ApplyInput input;
};

/// Matches `st` against the unticked lines of 1200 and accepts every match; lines without a
/// book line are posted against `postTo`.
Review review(Statement st, const std::string &postTo = "6400") {
  Review r;
  r.statement = std::move(st);
  SQLite::Database conn = db::open();
  r.book = reconcile::untickedLines(conn, "1200", "20241101", "20250107");
  r.input.acId = "1200";
  r.input.keys = reconcile::importKeys(r.statement);
  r.matches =
      reconcile::match(r.statement, r.book, imports::alreadyImported(conn, "1200", r.input.keys));
  r.input.fileName = "december.ofx";
  r.input.importedAt = "2025-01-02 09:00:00";
  for (std::size_t i = 0; i < r.matches.size(); ++i) {
    if (r.matches[i].state == State::Matched)
      r.input.choices.push_back({i, r.book[*r.matches[i].book], {}});
    else if (r.matches[i].state == State::NoBookLine)
      r.input.choices.push_back({i, std::nullopt, postTo});
  }
  return r;
}

reconcile::ApplyResult applyReview(Review &r) {
  r.input.statement = &r.statement;
  SQLite::Database conn = db::open();
  return reconcile::apply(conn, r.input);
}

Statement december() {
  Statement s = statementOf({line("2024-12-04", "-4380", "F1", "PAYMENT PB-2003"),
                             line("2024-12-11", "-455.6", "F2", "ELECTRICITY"),
                             line("2024-12-31", "-12.5", "F3", "Service charge")});
  s.account = "0012-3456";
  s.currency = "MYR";
  s.fileHash = "ab12";
  return s;
}

class Ledger : public ::testing::Test {
protected:
  TempWorkdir dir;
  std::int64_t payment = post("1200", "20241203", "-4380.0", "Payment PB-2003 Account Payables");
  std::int64_t power = post("1200", "20241210", "-455.6", "Electricity and water Utility Bills");
  std::int64_t cleared = post("1200", "20241204", "-4380.0", "Cleared long ago", "x");
  std::int64_t otherAccount = post("1100", "20241211", "-455.6", "Petty cash");
};

TEST_F(Ledger, OnlyUntickedLinesOfTheAccountAreCandidates) {
  const Review r = review(december());
  std::vector<std::int64_t> ids;
  for (const BookLine &b : r.book)
    ids.push_back(b.id);
  EXPECT_EQ(ids, (std::vector<std::int64_t>{payment, power}));
  EXPECT_EQ(outcome(r.matches[0], r.book), "matched " + std::to_string(payment));
  EXPECT_EQ(outcome(r.matches[1], r.book), "matched " + std::to_string(power));
  EXPECT_EQ(outcome(r.matches[2], r.book), "none");
}

TEST_F(Ledger, ALineTickedByHandIsNotOfferedForPosting) {
  // A second payment of 4380.00 on the statement: the books have it, ticked by hand.
  Statement st = december();
  st.lines.push_back(line("2024-12-05", "-4380", "F4", "PAYMENT"));
  st.lines.push_back(line("2024-12-05", "-4380", "F5", "PAYMENT"));
  Review r = review(st);
  SQLite::Database conn = db::open();
  reconcile::markAlreadyTicked(
      r.statement, reconcile::tickedLines(conn, "1200", "20241101", "20250107"), r.matches);
  std::vector<std::string> got;
  for (const reconcile::LineMatch &m : r.matches)
    got.push_back(outcome(m, r.book));
  EXPECT_EQ(got,
            (std::vector<std::string>{"matched 1", "matched 2", "none", "ticked already", "none"}));
}

TEST_F(Ledger, ApplyTicksPostsAndRecordsAndASecondImportChangesNothing) {
  Review r = review(december());
  r.input.csvMapping = "mapping text";
  ASSERT_EQ(applyReview(r), reconcile::ApplyResult::Applied);

  EXPECT_EQ(sqlValue("SELECT group_concat(id) FROM gl_tran WHERE ac_id = '1200' AND txt1 = 'x'"
                     " AND id <> " +
                     std::to_string(cleared)),
            std::to_string(payment) + "," + std::to_string(power) + ",6");
  // The charge is a pair: the expense is the debit and comes first; the bank's line is ticked,
  // dated the 28th (the ledger's last day of a month), and each description names the other side.
  EXPECT_EQ(sqlRows("SELECT id, ac_id, ac_name, year, month, day, date, jr_no, amount,"
                    " description, txt1 FROM gl_tran WHERE id > 4"),
            (SqlRows{{"5", "6400", "Office Expense", "2024", "12", "28", "20241228", "", "12.5",
                      "Service charge Cash at Bank", "<NULL>"},
                     {"6", "1200", "Cash at Bank", "2024", "12", "28", "20241228", "", "-12.5",
                      "Service charge Office Expense", "x"}}));
  EXPECT_EQ(sqlRows("SELECT bank_ref, amount, statement_account, currency, file_name, file_hash,"
                    " ticked_id, posted_id FROM bank_import ORDER BY id"),
            (SqlRows{{"F1", "-4380.0", "0012-3456", "MYR", "december.ofx", "ab12",
                      std::to_string(payment), "<NULL>"},
                     {"F2", "-455.6", "0012-3456", "MYR", "december.ofx", "ab12",
                      std::to_string(power), "<NULL>"},
                     {"F3", "-12.5", "0012-3456", "MYR", "december.ofx", "ab12", "<NULL>", "6"}}));
  EXPECT_EQ(sqlValue("SELECT mapping FROM bank_csv_mapping WHERE ac_id = '1200'"), "mapping text");
  {
    SQLite::Database conn = db::open();
    EXPECT_EQ(imports::lastIdentity(conn, "1200").account, "0012-3456");
    EXPECT_EQ(imports::lastIdentity(conn, "1200").currency, "MYR");
    EXPECT_EQ(imports::rememberedMapping(conn, "1200"), "mapping text");
  }

  const std::string after = ledgerState();
  Review again = review(december());
  for (const reconcile::LineMatch &m : again.matches)
    EXPECT_EQ(m.state, State::AlreadyImported);
  EXPECT_TRUE(again.input.choices.empty());
  ASSERT_EQ(applyReview(again), reconcile::ApplyResult::Applied);
  EXPECT_EQ(ledgerState(), after);
}

TEST(Apply, ALineChangedOrImportedElsewhereStopsTheApplyWithNothingWritten) {
  const std::vector<std::pair<const char *, std::string>> meanwhile = {
      {"ticked on the screen", "UPDATE gl_tran SET txt1 = 'x' WHERE id = 2"},
      {"amount corrected", "UPDATE gl_tran SET amount = '-455.0' WHERE id = 2"},
      {"deleted", "DELETE FROM gl_tran WHERE id = 2"},
      {"imported by another window",
       "INSERT INTO bank_import (ac_id, bank_ref) VALUES ('1200', 'F3')"},
      {"the other account removed", "DELETE FROM chartac WHERE ac_id = '6400'"},
  };
  for (const auto &[what, change] : meanwhile) {
    SCOPED_TRACE(what);
    TempWorkdir fresh;
    post("1200", "20241203", "-4380.0", "Payment");
    post("1200", "20241210", "-455.6", "Electricity");
    Review r = review(december());
    ASSERT_EQ(r.input.choices.size(), 3u);
    sqlExec(change);
    const std::string before = ledgerState();
    EXPECT_EQ(applyReview(r), reconcile::ApplyResult::ChangedElsewhere);
    EXPECT_EQ(ledgerState(), before);
  }
}

TEST_F(Ledger, ApplyKilledAtEveryWriteLeavesAllOrNothing) {
  Review r = review(december());
  r.input.csvMapping = "m";
  r.input.statement = &r.statement;
  const std::string before = ledgerState();
  std::vector<crashpoint::Image> images;
  crashpoint::start(dir.path(), [&](std::size_t, const crashpoint::Event &) {
    images.push_back(crashpoint::killImage());
    images.push_back(crashpoint::powerCutImage());
  });
  {
    SQLite::Database conn = db::open();
    EXPECT_EQ(reconcile::apply(conn, r.input), reconcile::ApplyResult::Applied);
  }
  images.push_back(crashpoint::powerCutImage());
  crashpoint::stop();
  const std::string after = ledgerState();
  ASSERT_NE(before, after);
  ASSERT_GT(images.size(), 4u);
  int sawBefore = 0, sawAfter = 0;
  for (std::size_t k = 0; k < images.size(); ++k) {
    SCOPED_TRACE("image " + std::to_string(k));
    QTemporaryDir d;
    crashpoint::writeImage(images[k], d.path());
    const std::string file = d.filePath(QStringLiteral("brenvik.db")).toStdString();
    {
      // Opening read-write rolls a hot journal back, as the program's next start would.
      SQLite::Database conn(file, SQLite::OPEN_READWRITE);
      EXPECT_EQ(conn.execAndGet("PRAGMA integrity_check").getString(), "ok");
    }
    const std::string state = ledgerState(file);
    sawBefore += state == before;
    sawAfter += state == after;
    EXPECT_TRUE(state == before || state == after) << state;
  }
  EXPECT_GT(sawBefore, 0);
  // Once Apply has returned, a power cut keeps all of it.
  EXPECT_EQ(ledgerState(), after);
  EXPECT_GT(sawAfter, 0);
}

// The pairs are written with the per-line triggers left out and their totals worked out afresh
// before the commit: after an Apply the totals are what a fill from the lines gives, and an Apply
// that stops after a pair is written leaves the lines and the totals as they were, with no stale
// mark.
TEST_F(Ledger, ApplyKeepsTheTotalsOfTheLinesAndAHalfWayStopLeavesBothAsTheyWere) {
  const auto totalsState = [] {
    std::string out;
    for (const char *t : {totals::kDayTable, totals::kMonthTable, totals::kDateTable})
      for (const std::vector<std::string> &row : sqlRows(std::string("SELECT * FROM ") + t))
        for (const std::string &cell : row)
          out += cell + "|";
    return out;
  };
  const auto expectExact = [] {
    SQLite::Database conn = db::open();
    EXPECT_TRUE(totals::present(conn)) << "no stale mark";
    EXPECT_EQ(schema::checkTotals(conn), schema::TotalsCheck::Matched);
  };
  // Pairs on new dates, in another month and in another year, and on the bank's own dates.
  Statement st = december();
  st.lines.push_back(line("2025-01-03", "1200.5", "F4", "DEPOSIT"));
  st.lines.push_back(line("2024-11-29", "-7.25", "F5", "FEE"));
  st.lines.push_back(line("2024-12-11", "-3", "F6", "STAMP"));

  // Pairs first, then a tick of a line whose amount was corrected since the review.
  {
    Review r = review(st);
    ASSERT_EQ(r.input.choices.size(), 6u);
    std::rotate(r.input.choices.begin(), r.input.choices.begin() + 2, r.input.choices.end());
    ASSERT_TRUE(r.input.choices.back().tick);
    const std::string kept = totalsState();
    sqlExec("UPDATE gl_tran SET amount = '-455.0' WHERE id = " + std::to_string(power));
    const std::string lines = ledgerState(), changed = totalsState();
    EXPECT_NE(changed, kept);
    EXPECT_EQ(applyReview(r), reconcile::ApplyResult::ChangedElsewhere);
    EXPECT_EQ(ledgerState(), lines);
    EXPECT_EQ(totalsState(), changed);
    expectExact();
    sqlExec("UPDATE gl_tran SET amount = '-455.6' WHERE id = " + std::to_string(power));
  }
  // A failure after pairs are written (here a choice past the statement's lines).
  {
    Review r = review(st);
    r.input.choices.push_back({st.lines.size(), std::nullopt, "6400"});
    const std::string lines = ledgerState(), kept = totalsState();
    EXPECT_THROW(applyReview(r), std::out_of_range);
    EXPECT_EQ(ledgerState(), lines);
    EXPECT_EQ(totalsState(), kept);
    expectExact();
  }
  // The whole import.
  Review r = review(st);
  const std::string kept = totalsState();
  ASSERT_EQ(applyReview(r), reconcile::ApplyResult::Applied);
  EXPECT_EQ(sqlValue("SELECT count(*) FROM gl_tran"), "12");
  EXPECT_NE(totalsState(), kept);
  expectExact();
}

} // namespace
