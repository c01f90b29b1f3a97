// The totals kept in the file against the lines they sum. The same changes (postings,
// corrections and deletions by the program, and inserts, updates and deletes by another client
// with awkward amounts, dates and codes) go to a file with the totals and to a copy made before
// them; after each round the totals must be what a fresh fill from the lines gives, and every
// figure read from them (balance caption, unbalanced dates, statements, ledger, book balance)
// what the exact sums over the lines give. Then a removal of every line and a re-run of bookinit,
// which gives the older copy its totals.
#include "totals.h"

#include "db.h"
#include "financereport.h"
#include "journal.h"
#include "ledgeraccount.h"
#include "reconciliation.h"
#include "recorder.h"
#include "remove.h"
#include "schema.h"
#include "ui.h"
#include "workdir.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>
#include <gtest/gtest.h>

#include <QDate>
#include <QDir>
#include <QFile>

#include <functional>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

/// The bank reconciliation's book balance, read on a connection of its own.
numbers::Decimal bookBalance(const std::string &acId, const std::string &end) {
  return db::read([&](SQLite::Database &conn) { return bankrecon::bookBalance(conn, acId, end); });
}

using Rows = std::vector<std::vector<std::string>>;

void append(Rows &to, const Rows &rows) { to.insert(to.end(), rows.begin(), rows.end()); }

/// The journal's balance caption, read as its screen reads it.
std::string journalCaption() {
  return db::read(
      [](SQLite::Database &conn) { return journal::balanceCaption(journal::balance(conn)); });
}
/// The journal's unbalanced dates into `out`; false for a ledger without lines.
bool journalUnbalanced(RowSink &out) {
  return db::read([&](SQLite::Database &conn) { return journal::unbalancedDates(conn, out); });
}

/// Every figure the totals serve, read through the program's data functions in the working
/// directory.
Rows figures() {
  Rows out;
  out.push_back({journalCaption()});
  VectorSink unbalanced;
  out.push_back({journalUnbalanced(unbalanced) ? "has lines" : "no lines"});
  append(out, unbalanced.texts());

  const std::vector<statements::Period> periods = {
      *statements::chosenPeriod("2024", "01", "2024", "12"),
      *statements::chosenPeriod("2024", "03", "2024", "03"),
      *statements::chosenPeriod("2024", "06", "2023", "03"), // ends before it starts
      *statements::chosenPeriod("24", "01", "2024", "06"),   // a year typed with two digits
      statements::defaultPeriod(QDate(2024, 6, 15)),         // today in mid-month
      statements::defaultPeriod(QDate(2026, 12, 24)),
  };
  for (const statements::Period &p : periods) {
    VectorSink tb, is, bs;
    statements::trialBalance(p, tb);
    statements::incomeStatement(p, is);
    statements::balanceSheet(p, bs);
    for (const VectorSink *s : {&tb, &is, &bs})
      append(out, s->texts());
  }

  const std::vector<ledger::Period> spans = {
      {"20240101", "20241228"}, {"20240301", "20240328"}, {"20230101", "20251228"}};
  for (const char *code : {"1100", "1200", "4000", "6300", "9999"}) {
    for (const ledger::Period &p : spans) {
      VectorSink rows;
      try {
        db::read([&](SQLite::Database &conn) { ledger::accountLedger(conn, code, p, rows); });
      } catch (const std::runtime_error &e) {
        rows.addRow({"stopped", e.what()}); // an amount that is no number ends the listing
      }
      append(out, rows.texts());
    }
    for (const char *end : {"20230128", "20240228", "20240628", "20241228", "2024"})
      out.push_back({code, end, bookBalance(code, end).text()});
  }
  return out;
}

/// The totals as the file holds them, leaving out rows whose lines are all gone.
Rows keptTotals(SQLite::Database &db) {
  Rows out;
  for (const std::string &q :
       {"SELECT dated, month, date, accounted, ac_id, lines, typeof(cents), cents,"
        " odd FROM " +
            std::string(totals::kDayTable) + " WHERE lines <> 0 ORDER BY 1, 2, 3, 4, 5",
        "SELECT ac_id, dated, month, lines, typeof(cents), cents, odd"
        " FROM " +
            std::string(totals::kMonthTable) + " WHERE lines <> 0 ORDER BY 1, 2, 3",
        "SELECT dated, date, lines, typeof(cents), cents, odd FROM " +
            std::string(totals::kDateTable) + " WHERE lines <> 0 ORDER BY 1, 2"}) {
    SQLite::Statement s(db, q);
    while (s.executeStep()) {
      std::vector<std::string> row{q};
      for (int i = 0; i < s.getColumnCount(); ++i)
        row.push_back(s.getColumn(i).getString());
      out.push_back(std::move(row));
    }
  }
  return out;
}

Rows keptTotals() {
  SQLite::Database db("brenvik.db", SQLite::OPEN_READONLY);
  return keptTotals(db);
}

/// The totals that bookinit fills from the lines of a copy of the file without them.
Rows freshTotals() {
  QFile::remove(QStringLiteral("fresh.db"));
  if (!QFile::copy(QStringLiteral("brenvik.db"), QStringLiteral("fresh.db")))
    throw std::runtime_error("cannot copy brenvik.db");
  Rows out;
  {
    SQLite::Database db("fresh.db", SQLite::OPEN_READWRITE);
    schema::dropTotals(db);
    schema::createTotals(db);
    out = keptTotals(db);
  }
  QFile::remove(QStringLiteral("fresh.db"));
  return out;
}

bool hasTotals() {
  SQLite::Database db("brenvik.db", SQLite::OPEN_READONLY);
  return totals::present(db);
}

/// Amount texts that another program may write: those the totals hold in cents and those they
/// leave to the exact sum.
const std::vector<std::optional<std::string>> kOddAmounts = {"100",
                                                             "12.50",
                                                             "7.",
                                                             ".5",
                                                             "-0",
                                                             "",
                                                             "0.004",
                                                             "12abc",
                                                             "abc",
                                                             "1e2",
                                                             "+5",
                                                             " 5",
                                                             "1.2.3",
                                                             "-",
                                                             "--1",
                                                             "12345678901234567",
                                                             "1234567890123456",
                                                             std::nullopt};
const std::vector<std::optional<std::string>> kOddDates = {
    std::nullopt, "",         "2024",     "202403",   "20240300", "20240331",
    "2024-03-05", "20240615", "20240616", "20240101", "20231228"};
const std::vector<std::optional<std::string>> kCodes = {
    "1100", "1200", "1400", "2000", "3000", "4000", "5000", "6300", "2200", "9999", std::nullopt};

/// Random changes to the ledger in the working directory; the same generator state makes the
/// same changes to any copy of the same file.
class Changes {
public:
  explicit Changes(unsigned seed) : rng_(seed) {}

  void post(int n) {
    for (int i = 0; i < n; ++i) {
      const int kind = pick(10);
      if (kind < 6)
        db::write([&](SQLite::Database &conn) {
          journal::postPair(conn, line(), amount(), pick(2) ? "1200" : "1100");
        });
      else if (kind < 8)
        db::write([&](SQLite::Database &conn) { journal::postLine(conn, withAmount(line())); });
      else
        insertRaw();
    }
  }

  /// Line `id` as the journal's form loads it from the list.
  static journal::ShownLine shown(long long id) {
    SQLite::Database db("brenvik.db", SQLite::OPEN_READONLY);
    SQLite::Statement q(db, "SELECT date, jr_no, ac_id, ac_name, description, amount FROM gl_tran"
                            " WHERE id = ?");
    q.bind(1, static_cast<int64_t>(id));
    if (!q.executeStep())
      return {};
    const auto text = [&q](int i) {
      return q.getColumn(i).isNull() ? std::nullopt
                                     : std::optional<std::string>(q.getColumn(i).getString());
    };
    return {.date = text(0),
            .jrNo = text(1),
            .acId = text(2),
            .acName = text(3),
            .description = text(4),
            .amount = text(5)};
  }

  void correct(int n) {
    for (int i = 0; i < n; ++i) {
      const std::optional<long long> id = someLine();
      if (!id)
        return;
      switch (pick(6)) {
      case 0:
      case 1: {
        const journal::ShownLine was = shown(*id);
        db::write([&](SQLite::Database &conn) {
          journal::updateLine(conn, *id, withAmount(line()), was);
        });
        break;
      }
      case 2: set("amount", anyAmount(), *id); break;
      case 3: set("date", anyDate(), *id); break;
      case 4: set("ac_id", pickOf(kCodes), *id); break;
      default: set("txt1", "x", *id); // the bank's tick, which the totals do not follow
      }
    }
  }

  void remove(int n) {
    for (int i = 0; i < n; ++i)
      if (const std::optional<long long> id = someLine()) {
        const journal::ShownLine was = shown(*id);
        db::write([&](SQLite::Database &conn) { journal::deleteLine(conn, *id, was); });
      }
    // Another program's delete of many lines at once.
    SQLite::Database db("brenvik.db", SQLite::OPEN_READWRITE);
    SQLite::Statement q(db, "DELETE FROM gl_tran WHERE id % 9 = ?");
    q.bind(1, pick(9));
    q.exec();
  }

private:
  int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }
  template <typename T> T pickOf(const std::vector<T> &from) {
    return from[static_cast<std::size_t>(pick(static_cast<int>(from.size())))];
  }

  /// A ledger date as the journal writes it, now and then one of the edges the readers split.
  std::string date() {
    if (pick(8) == 0)
      return pick(2) ? "20240615" : "20240301";
    return std::to_string(2023 + pick(3)) + two(1 + pick(12)) + two(1 + pick(28));
  }
  std::optional<std::string> anyDate() { return pick(3) ? date() : pickOf(kOddDates); }
  static std::string two(int v) { return (v < 10 ? "0" : "") + std::to_string(v); }

  double amount() { return (pick(2) ? 1 : -1) * (1 + pick(900000)) / 100.0; }
  std::optional<std::string> anyAmount() {
    return pick(3) ? std::optional(numbers::amountText(amount())) : pickOf(kOddAmounts);
  }

  journal::Line line() {
    const std::string d = date();
    const std::string code = *pickOf(std::vector<std::optional<std::string>>(
        kCodes.begin(), kCodes.end() - 1)); // the program always writes a code
    return {.acId = code,
            .acName = "Name " + code,
            .year = d.substr(0, 4),
            .month = d.substr(4, 2),
            .day = d.substr(6, 2),
            .jrNo = "J",
            .amount = "",
            .description = "Line"};
  }
  journal::Line withAmount(journal::Line l) {
    l.amount = numbers::amountText(amount());
    return l;
  }

  void insertRaw() {
    SQLite::Database db("brenvik.db", SQLite::OPEN_READWRITE);
    SQLite::Statement q(db, "INSERT INTO gl_tran (ac_id, ac_name, date, amount) VALUES (?, 'Raw',"
                            " ?, ?)");
    bind(q, 1, pickOf(kCodes));
    bind(q, 2, anyDate());
    bind(q, 3, anyAmount());
    q.exec();
  }

  std::optional<long long> someLine() {
    SQLite::Database db("brenvik.db", SQLite::OPEN_READONLY);
    const long long n = db.execAndGet("SELECT count(*) FROM gl_tran").getInt64();
    if (n == 0)
      return std::nullopt;
    SQLite::Statement q(db, "SELECT id FROM gl_tran ORDER BY id LIMIT 1 OFFSET ?");
    q.bind(1, static_cast<int64_t>(pick(static_cast<int>(n))));
    q.executeStep();
    return q.getColumn(0).getInt64();
  }

  static void bind(SQLite::Statement &q, int i, const std::optional<std::string> &v) {
    if (v)
      q.bind(i, *v);
    else
      q.bind(i);
  }
  /// Another program's update of one column of line `id`.
  static void set(const std::string &column, const std::optional<std::string> &value,
                  long long id) {
    SQLite::Database db("brenvik.db", SQLite::OPEN_READWRITE);
    SQLite::Statement q(db, "UPDATE gl_tran SET " + column + " = ? WHERE id = ?");
    bind(q, 1, value);
    q.bind(2, static_cast<int64_t>(id));
    q.exec();
  }

  std::mt19937 rng_;
};

class Totals : public ::testing::Test {
protected:
  Totals() {
    for (const char *f : {"kept", "older"}) {
      QDir().mkpath(QString::fromLatin1(f));
      QFile::copy(QStringLiteral("brenvik.db"), QString::fromLatin1(f) + "/brenvik.db");
      QDir().mkpath(QString::fromLatin1(f) + "/images");
    }
    in("older", [] {
      SQLite::Database db("brenvik.db", SQLite::OPEN_READWRITE);
      schema::dropTotals(db);
    });
  }

  template <typename Fn> static void in(const char *folder, Fn &&fn) {
    const QString back = QDir::currentPath();
    QDir::setCurrent(QString::fromLatin1(folder));
    try {
      fn();
    } catch (...) {
      QDir::setCurrent(back);
      throw;
    }
    QDir::setCurrent(back);
  }

  /// The same changes to both files.
  template <typename Change> void change(unsigned seed, Change &&what) {
    for (const char *f : {"kept", "older"})
      in(f, [&] {
        Changes c(seed);
        what(c);
      });
  }

  /// The totals are what a fresh fill gives, and every figure is the same as over the lines.
  void expectAgreement(const char *when) {
    SCOPED_TRACE(when);
    in("kept", [&] {
      ASSERT_TRUE(hasTotals());
      EXPECT_EQ(keptTotals(), freshTotals());
    });
    expectSameFigures();
  }

  /// Every figure of the file with the totals is the same as that of the file without them.
  static void expectSameFigures() {
    Rows kept, older;
    in("kept", [&] { kept = figures(); });
    in("older", [&] { older = figures(); });
    ASSERT_EQ(kept.size(), older.size());
    for (std::size_t r = 0; r < kept.size(); ++r)
      EXPECT_EQ(kept[r], older[r]) << "row " << r;
  }

  /// bookinit's re-run, which stops at the chart.
  static void rerunBookinit(const char *folder) {
    in(folder, [] {
      SQLite::Database db("brenvik.db", SQLite::OPEN_READWRITE);
      EXPECT_THROW(schema::initialise(db, "123"), SQLite::Exception) << "the chart is there";
    });
  }

  void removeEveryLine(const char *folder) {
    in(folder, [] {
      DialogRecorder boxes;
      ui::Window window;
      new removeClass(window.get());
      boxes.answerConfirm(true);
      ui::click(window.get(), QStringLiteral("btn_remove"));
      boxes.expectOne(QStringLiteral("Confirm"), QStringLiteral("Are you sure to remove?"));
      EXPECT_EQ(sqlValue("SELECT count(*) FROM gl_tran"), "0");
    });
  }

  TempWorkdir dir;
};

TEST_F(Totals, KeepTheFiguresOfTheLinesThroughEveryChange) {
  for (unsigned seed : {1u, 2u, 3u}) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    change(seed, [](Changes &c) { c.post(120); });
    expectAgreement("after postings");
    change(seed + 10, [](Changes &c) { c.correct(60); });
    expectAgreement("after corrections");
    change(seed + 20, [](Changes &c) { c.remove(25); });
    expectAgreement("after deletions");
  }
  in("older", [] { EXPECT_FALSE(hasTotals()); });
  in("kept", [] {
    EXPECT_GT(std::stoi(sqlValue("SELECT count(*) FROM gl_tran")), 200);
    EXPECT_GT(std::stoi(sqlValue("SELECT sum(odd) FROM " + std::string(totals::kDateTable))), 0)
        << "some lines are left to the exact sum";
  });

  for (const char *f : {"kept", "older"})
    removeEveryLine(f);
  in("kept", [] { EXPECT_TRUE(keptTotals().empty()); });
  expectAgreement("after the removal");
  change(7, [](Changes &c) { c.post(40); });
  expectAgreement("after postings that follow the removal");

  // bookinit again: the older file gets its totals; the other keeps its own.
  for (const char *f : {"kept", "older"})
    rerunBookinit(f);
  in("older", [] {
    ASSERT_TRUE(hasTotals());
    EXPECT_EQ(keptTotals(), freshTotals());
  });
  Rows kept, older;
  in("kept", [&] { kept = figures(); });
  in("older", [&] { older = figures(); });
  EXPECT_EQ(kept, older);
  change(8, [](Changes &c) {
    c.post(30);
    c.correct(20);
    c.remove(10);
  });
  in("older", [] { EXPECT_EQ(keptTotals(), freshTotals()); });
}

// Each amount text alone beside a plain line: the totals hold it in cents or leave it to the
// exact sum, and the figures are the exact sums either way.
TEST_F(Totals, AmountTextsTheyHoldAndThoseTheyLeaveToTheLines) {
  const struct {
    std::optional<std::string> amount;
    bool held;
    long long cents; // when held
  } cases[] = {
      {"12.5", true, 1250},
      {"-42.75", true, -4275},
      {"100", true, 10000},
      {"12.50", true, 1250},
      {"007.5", true, 750},
      {"7.", true, 700},
      {".5", true, 50},
      {"-.5", true, -50},
      {"-0", true, 0},
      {"", true, 0},  // the database reads no number as 0
      {"-", true, 0}, // likewise
      {"1234567890123456", true, 123456789012345600},
      {"0.004", false, 0},
      {"1.005", false, 0},
      {"12abc", false, 0}, // the database reads 12
      {"abc", false, 0},
      {"1e2", false, 0},
      {"+5", false, 0},
      {" 5", false, 0},
      {"5 ", false, 0},
      {"1.2.3", false, 0},
      {"--1", false, 0},
      {"5-", false, 0},
      {"12345678901234567", false, 0}, // 17 characters: beyond the cents the totals add up
      {std::nullopt, false, 0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.amount ? "\"" + *c.amount + "\"" : std::string("NULL"));
    for (const char *f : {"kept", "older"}) {
      in(f, [&] {
        sqlExec("DELETE FROM gl_tran");
        SQLite::Database db("brenvik.db", SQLite::OPEN_READWRITE);
        SQLite::Statement q(db, "INSERT INTO gl_tran (ac_id, ac_name, date, amount) VALUES"
                                " ('1100', 'Cash on Hand', '20240305', ?),"
                                " ('1100', 'Cash on Hand', '20240305', '10.0')");
        if (c.amount)
          q.bind(1, *c.amount);
        q.exec();
      });
    }
    in("kept", [&] {
      EXPECT_EQ(
          sqlRows("SELECT lines, cents, odd FROM " + std::string(totals::kDayTable) +
                  " WHERE lines <> 0"),
          (SqlRows{{"2", std::to_string(1000 + (c.held ? c.cents : 0)), c.held ? "0" : "1"}}));
    });
    expectAgreement("one awkward amount");
  }
  // A blob is no text the totals hold, nor a text with a NUL in it ("5", NUL, "ab2c.c"), which
  // the database reads as 5.
  for (const char *amount : {"x'31322e35'", "CAST(x'3500616232632e63' AS TEXT)"}) {
    SCOPED_TRACE(amount);
    for (const char *f : {"kept", "older"})
      in(f, [&] {
        sqlExec(std::string("DELETE FROM gl_tran; INSERT INTO gl_tran (ac_id, date, amount)"
                            " VALUES ('1100', '20240305', ") +
                amount + ")");
      });
    in("kept",
       [] { EXPECT_EQ(sqlValue("SELECT sum(odd) FROM " + std::string(totals::kDateTable)), "1"); });
    expectAgreement("a blob amount");
  }
}

// The figures come from the totals, not from the lines: a hand-changed total shows in each, in
// a whole month and in the month that today's date splits.
TEST_F(Totals, TheReadersReadTheTotals) {
  in("kept", [] {
    sqlExec("INSERT INTO gl_tran (ac_id, ac_name, date, amount) VALUES"
            " ('1100', 'Cash on Hand', '20240110', '500.0'),"
            " ('3000', 'Owners Capital', '20240110', '-500.0'),"
            " ('1100', 'Cash on Hand', '20240612', '20.0'),"
            " ('4000', 'Sales Income', '20240612', '-20.0')");
    const statements::Period midJune = statements::defaultPeriod(QDate(2024, 6, 15));
    const auto cashInTrialBalance = [&] {
      VectorSink tb;
      statements::trialBalance(midJune, tb);
      for (const auto &row : tb.texts())
        if (row[0] == "1100")
          return row[2];
      return std::string("none");
    };
    const auto bf = [] {
      VectorSink l;
      db::read([&](SQLite::Database &conn) {
        ledger::accountLedger(conn, "1100", {"20240601", "20240628"}, l);
      });
      return l.texts().at(0).at(4);
    };
    const auto unbalanced = [] {
      VectorSink out;
      journalUnbalanced(out);
      return out.texts();
    };
    ASSERT_EQ(journalCaption(), "Balance: [0.0]");
    ASSERT_EQ(bookBalance("1100", "20240228").text(), "500.0");
    ASSERT_EQ(bf(), "500.0");
    ASSERT_EQ(cashInTrialBalance(), "520.0");
    ASSERT_TRUE(unbalanced().empty());

    // 100.00 more in January and 10.00 more on 12 June under Cash on Hand, in the day rows and
    // through their triggers in the month and date rows.
    sqlExec("UPDATE " + std::string(totals::kDayTable) +
            " SET cents = cents + 10000 WHERE ac_id = '1100'"
            " AND date = '20240110'; UPDATE " +
            std::string(totals::kDayTable) +
            " SET cents = cents + 1000"
            " WHERE ac_id = '1100' AND date = '20240612'");
    EXPECT_EQ(journalCaption(), "Balance: [110.0]");
    EXPECT_EQ(bookBalance("1100", "20240228").text(), "600.0");
    EXPECT_EQ(bf(), "600.0");
    EXPECT_EQ(cashInTrialBalance(), "630.0");
    EXPECT_EQ(unbalanced(), (Rows{{"20240110", "100.0"}, {"20240612", "10.0"}}));
  });
}

// With a trigger of someone else's on gl_tran the removal goes line by line, that trigger fires
// for each, and the totals follow.
TEST_F(Totals, ARemovalWithAnotherTriggerKeepsThemToo) {
  in("kept", [] {
    sqlExec("CREATE TABLE removed_log (id); CREATE TRIGGER log_removed AFTER DELETE ON gl_tran"
            " BEGIN INSERT INTO removed_log VALUES (old.id); END");
  });
  change(5, [](Changes &c) { c.post(30); });
  std::string lines;
  in("kept", [&] { lines = sqlValue("SELECT count(*) FROM gl_tran"); });
  for (const char *f : {"kept", "older"})
    removeEveryLine(f);
  in("kept", [&] {
    EXPECT_EQ(sqlValue("SELECT count(*) FROM removed_log"), lines);
    EXPECT_TRUE(keptTotals().empty());
  });
  expectAgreement("after the removal");
}

} // namespace

namespace {

// Lines posted after the removal's list was read stay, and the totals follow each line deleted.
TEST_F(Totals, ARemovalThatSparesNewerLinesKeepsThemExact) {
  change(9, [](Changes &c) { c.post(60); });
  for (const char *f : {"kept", "older"}) {
    in(f, [] {
      DialogRecorder boxes;
      ui::Window window;
      new removeClass(window.get()); // the list is read here
      const std::string listedUpTo = sqlValue("SELECT max(id) FROM gl_tran");
      Changes(31).post(20);
      const std::string newer = sqlValue("SELECT count(*) FROM gl_tran WHERE id > " + listedUpTo);
      ASSERT_NE(newer, "0");
      boxes.answerConfirm(true);
      ui::click(window.get(), QStringLiteral("btn_remove"));
      const std::vector<Box> shown = boxes.take();
      ASSERT_EQ(shown.size(), 2u);
      EXPECT_EQ(shown[0].text, QStringLiteral("Are you sure to remove?"));
      EXPECT_EQ(shown[1].text,
                QString::fromStdString(newer) +
                    QStringLiteral(" lines posted since the list was read were kept."));
      EXPECT_EQ(sqlValue("SELECT count(*) FROM gl_tran"), newer);
    });
  }
  expectAgreement("after a removal that spared the newer lines");
}

// Another program's write of a line over another of its id deletes that line without its
// delete trigger. The totals are then marked stale and the figures come from the lines, until a
// re-run of bookinit fills the totals afresh or a removal of every line empties them.
TEST_F(Totals, ALineWrittenOverAnotherMarksThemStale) {
  change(11, [](Changes &c) { c.post(40); });
  for (const char *overwrite : {"INSERT OR REPLACE INTO gl_tran (id, ac_id, date, amount)"
                                " SELECT min(id), '4000', '20240612', '-77.25' FROM gl_tran",
                                "REPLACE INTO gl_tran (id, ac_id, date, amount)"
                                " SELECT max(id), '9999', '20240301', '12.5' FROM gl_tran",
                                "UPDATE OR REPLACE gl_tran SET id = (SELECT min(id) FROM gl_tran)"
                                " WHERE id = (SELECT max(id) FROM gl_tran)",
                                // The id by its other names.
                                "UPDATE OR REPLACE gl_tran SET rowid = (SELECT min(id)"
                                " FROM gl_tran) WHERE id = (SELECT max(id) FROM gl_tran)",
                                "UPDATE OR REPLACE gl_tran SET oid = (SELECT min(id)"
                                " FROM gl_tran) WHERE id = (SELECT max(id) FROM gl_tran)",
                                "UPDATE OR REPLACE gl_tran SET _rowid_ = (SELECT min(id)"
                                " FROM gl_tran) WHERE id = (SELECT max(id) FROM gl_tran)",
                                "INSERT OR REPLACE INTO gl_tran (rowid, ac_id, date, amount)"
                                " SELECT min(id), '1100', '20240301', '3.5' FROM gl_tran",
                                "INSERT OR IGNORE INTO gl_tran (id, ac_id, date, amount)"
                                " SELECT min(id), '4000', '20240612', '-1' FROM gl_tran"}) {
    SCOPED_TRACE(overwrite);
    for (const char *f : {"kept", "older"})
      in(f, [&] { sqlExec(overwrite); });
    in("kept", [] { EXPECT_FALSE(hasTotals()); });
    expectSameFigures();
    rerunBookinit("kept");
    expectAgreement("after bookinit");
  }

  // A plain insert over a line fails, and its mark goes with it.
  in("kept", [] {
    EXPECT_THROW(sqlExec("INSERT INTO gl_tran (id, amount) SELECT min(id), '1' FROM gl_tran"),
                 std::exception);
    EXPECT_TRUE(hasTotals());
  });

  for (const char *f : {"kept", "older"})
    in(f, [] {
      sqlExec("INSERT OR REPLACE INTO gl_tran (id, ac_id, date, amount)"
              " SELECT min(id), '1100', '20240110', '5.0' FROM gl_tran");
    });
  for (const char *f : {"kept", "older"})
    removeEveryLine(f);
  in("kept", [] { EXPECT_TRUE(keptTotals().empty()); });
  expectAgreement("after the removal");
  change(12, [](Changes &c) { c.post(20); });
  expectAgreement("after postings that follow the removal");
}

// A file whose totals an earlier version made lacks the guards and the stale mark: its totals
// are not read, since a line written over another would leave them wrong, and a re-run of
// bookinit makes them afresh with the guards.
TEST_F(Totals, TotalsWithoutTheGuardsAreNotReadUntilBookinitMakesThemAgain) {
  in("kept", [] {
    sqlExec("DROP TRIGGER gl_tran_totals_replace; DROP TRIGGER gl_tran_totals_renumber;"
            " DROP TABLE " +
            std::string(totals::kStaleTable));
  });
  change(13, [](Changes &c) {
    c.post(30);
    c.correct(10);
  });
  in("kept", [] { EXPECT_FALSE(hasTotals()); });
  expectSameFigures();
  rerunBookinit("kept");
  in("kept", [] {
    EXPECT_EQ(sqlValue("SELECT count(*) FROM sqlite_master WHERE name IN ('" +
                       std::string(totals::kStaleTable) +
                       "',"
                       " 'gl_tran_totals_replace', 'gl_tran_totals_renumber')"),
              "3");
  });
  expectAgreement("with the guards");
}

// A file that is not as bookinit made it is summed from its lines: a totals trigger that keeps
// its name but not its statements, a guard dropped or in an older form, and a unique index
// through which a REPLACE deletes a line behind every trigger. Each change is followed by the
// write it would miss; the figures stay those of the lines, and a re-run of bookinit makes the
// triggers right again (a unique index it leaves, and the lines go on being summed).
TEST_F(Totals, AFileNotAsBookinitMadeItIsSummedFromItsLines) {
  const struct {
    const char *what;
    std::string change; // on the file with the totals
    const char *write;  // on both files
    bool onBoth;        // the change alters what a write does, so both files get it
    bool bookinitMends;
  } cases[] = {
      {"an insert trigger that does nothing",
       "DROP TRIGGER gl_tran_totals_insert; CREATE TRIGGER gl_tran_totals_insert AFTER INSERT"
       " ON gl_tran BEGIN SELECT 1; END",
       "INSERT INTO gl_tran (ac_id, date, jr_no, amount) VALUES ('1100', '20240612', 'J9',"
       " '100.0')",
       false, true},
      {"no replace guard", "DROP TRIGGER gl_tran_totals_replace",
       "INSERT OR REPLACE INTO gl_tran (id, ac_id, date, amount) SELECT min(id), '4000',"
       " '20240612', '-7.25' FROM gl_tran",
       false, true},
      {"no renumber guard", "DROP TRIGGER gl_tran_totals_renumber",
       "UPDATE OR REPLACE gl_tran SET id = (SELECT min(id) FROM gl_tran) WHERE id = (SELECT"
       " max(id) FROM gl_tran)",
       false, true},
      {"the renumber guard that names the id only",
       "DROP TRIGGER gl_tran_totals_renumber; CREATE TRIGGER gl_tran_totals_renumber BEFORE"
       " UPDATE OF id ON gl_tran WHEN new.id IS NOT old.id AND EXISTS (SELECT 1 FROM gl_tran"
       " WHERE id = new.id) BEGIN INSERT OR IGNORE INTO " +
           std::string(totals::kStaleTable) + " VALUES (1); END",
       "UPDATE OR REPLACE gl_tran SET rowid = (SELECT min(id) FROM gl_tran) WHERE id = (SELECT"
       " max(id) FROM gl_tran)",
       false, true},
      {"a unique index on jr_no", "CREATE UNIQUE INDEX gl_tran_jr_no ON gl_tran(jr_no)",
       "INSERT OR REPLACE INTO gl_tran (ac_id, date, jr_no, amount) VALUES ('1100', '20240612',"
       " 'J3', '7.5')",
       true, false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    for (const char *f : {"kept", "older"})
      in(f, [&] {
        sqlExec("DELETE FROM gl_tran; INSERT INTO gl_tran (ac_id, date, jr_no, amount) VALUES"
                " ('1100', '20240110', 'J1', '500.0'), ('3000', '20240110', 'J2', '-500.0'),"
                " ('1100', '20240612', 'J3', '20.0'), ('4000', '20240612', 'J4', '-20.0')");
      });
    rerunBookinit("kept");
    in("kept", [&] { sqlExec(c.change); });
    if (c.onBoth)
      in("older", [&] { sqlExec(c.change); });
    for (const char *f : {"kept", "older"})
      in(f, [&] { sqlExec(c.write); });
    in("kept", [] { EXPECT_FALSE(hasTotals()); });
    expectSameFigures();

    rerunBookinit("kept");
    in("kept", [&] { EXPECT_EQ(hasTotals(), c.bookinitMends); });
    expectSameFigures();
    if (c.onBoth)
      for (const char *f : {"kept", "older"})
        in(f, [] { sqlExec("DROP INDEX gl_tran_jr_no"); });
  }
}

// Writes the triggers never saw (another client with triggers turned off, or a trigger dropped
// and made again around a write) leave totals that look as bookinit made them. bookinit's check
// recomputes them from the lines, makes them again and says so; a second check finds them right.
TEST_F(Totals, TheCheckRepairsWritesBehindTheTriggers) {
  change(21, [](Changes &c) { c.post(40); });
  const struct {
    const char *what;
    std::function<void()> write; // on the file with the totals; the same lines go to the other
    const char *lines;
  } cases[] = {
      {"triggers turned off",
       [] {
         SQLite::Database db("brenvik.db", SQLite::OPEN_READWRITE);
         totals::suspendTriggers(db);
         db.exec("INSERT INTO gl_tran (ac_id, date, amount) VALUES ('1100', '20240612', '12.74');"
                 " UPDATE gl_tran SET amount = '0.1' WHERE id = (SELECT min(id) FROM gl_tran)");
       },
       "INSERT INTO gl_tran (ac_id, date, amount) VALUES ('1100', '20240612', '12.74');"
       " UPDATE gl_tran SET amount = '0.1' WHERE id = (SELECT min(id) FROM gl_tran)"},
      {"a trigger dropped and made again",
       [] {
         const std::string insert =
             sqlValue("SELECT sql FROM sqlite_master WHERE name = 'gl_tran_totals_insert'");
         sqlExec("DROP TRIGGER gl_tran_totals_insert; INSERT INTO gl_tran (ac_id, date, amount)"
                 " VALUES ('1200', '20240301', '-40.0'); " +
                 insert);
       },
       "INSERT INTO gl_tran (ac_id, date, amount) VALUES ('1200', '20240301', '-40.0')"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    in("kept", c.write);
    in("older", [&] { sqlExec(c.lines); });
    Rows kept, older;
    in("kept", [&] {
      ASSERT_TRUE(hasTotals()) << "nothing in the file tells";
      kept = figures();
    });
    in("older", [&] { older = figures(); });
    EXPECT_NE(kept, older) << "the totals are wrong before the check";

    in("kept", [] {
      SQLite::Database db("brenvik.db", SQLite::OPEN_READWRITE);
      EXPECT_EQ(schema::checkTotals(db), schema::TotalsCheck::Repaired);
      EXPECT_EQ(schema::checkTotals(db), schema::TotalsCheck::Matched);
    });
    expectAgreement("after the check");
  }
  // Totals marked stale, or without their guards, are made again by the check too.
  in("kept", [] {
    sqlExec("INSERT OR REPLACE INTO gl_tran (id, ac_id, date, amount) SELECT min(id), '4000',"
            " '20240612', '-1.0' FROM gl_tran");
    SQLite::Database db("brenvik.db", SQLite::OPEN_READWRITE);
    EXPECT_EQ(schema::checkTotals(db), schema::TotalsCheck::Remade);
    db.exec("DROP TRIGGER gl_tran_totals_renumber");
    EXPECT_EQ(schema::checkTotals(db), schema::TotalsCheck::Remade);
    EXPECT_EQ(schema::checkTotals(db), schema::TotalsCheck::Matched);
  });
  in("older", [] {
    sqlExec("INSERT OR REPLACE INTO gl_tran (id, ac_id, date, amount) SELECT min(id), '4000',"
            " '20240612', '-1.0' FROM gl_tran");
  });
  expectAgreement("after the stale totals were made again");
}

// A hand-edited amount the exact sums cannot carry stops every reader with a message that
// quotes it and names its line, from the totals and from the lines alike: never a figure of
// "inf" or an exponent, never a crash.
TEST_F(Totals, AnAmountBeyondTheExactSumsStopsEveryReaderNamingItsLine) {
  const auto stops = [](const char *reader, const std::function<void()> &read,
                        const std::string &amount) {
    SCOPED_TRACE(reader);
    try {
      read();
      ADD_FAILURE() << "no failure";
    } catch (const std::exception &e) {
      EXPECT_NE(std::string(e.what()).find("the amount \"" + amount + "\" of line 77 is "),
                std::string::npos)
          << e.what();
    }
  };
  for (const char *amount :
       {"1e36", "1e-31", "1234567890123456789012345678901234567", "1e+36", "1e400"}) {
    for (const char *f : {"kept", "older"}) {
      SCOPED_TRACE(std::string(f) + " " + amount);
      in(f, [&] {
        sqlExec(
            std::string("DELETE FROM gl_tran; INSERT INTO gl_tran (id, ac_id, date, amount)"
                        " VALUES (76, '1200', '20240301', '10.0'), (77, '1200', '20240305', '") +
            amount + "')");
        stops(
            "balance", [] { db::read([](SQLite::Database &conn) { journal::balance(conn); }); },
            amount);
        stops(
            "unbalanced dates",
            [] {
              VectorSink out;
              journalUnbalanced(out);
            },
            amount);
        stops(
            "trial balance",
            [] {
              VectorSink out;
              statements::trialBalance(*statements::chosenPeriod("2024", "01", "2024", "12"), out);
            },
            amount);
        stops(
            "ledger",
            [] {
              VectorSink out;
              db::read([&](SQLite::Database &conn) {
                ledger::accountLedger(conn, "1200", {"20240301", "20240328"}, out);
              });
            },
            amount);
        stops(
            "brought forward",
            [] {
              VectorSink out;
              db::read([&](SQLite::Database &conn) {
                ledger::accountLedger(conn, "1200", {"20240401", "20240428"}, out);
              });
            },
            amount);
        stops(
            "book balance", [] { bookBalance("1200", "20240331"); }, amount);
        stops(
            "bank statement",
            [] {
              bankrecon::StatementInput input;
              input.bankBalance = "10.0";
              input.outstanding = db::read([](SQLite::Database &conn) {
                return bankrecon::outstandingLines(conn, "1200", "20240331");
              });
              bankrecon::StringSink text;
              bankrecon::writeStatement(input, text);
            },
            amount);
      });
    }
  }
}

} // namespace

namespace {

/// A bulk write of lines of every kind of key: new ones, one changed in amount, account and
/// date, and one deleted. `touch` names the rows of the lines changed or deleted.
void bulkLines(SQLite::Database &db, const std::function<void(const char *, const char *)> &touch) {
  db.exec("INSERT INTO gl_tran (ac_id, ac_name, date, amount) VALUES"
          " ('1200', 'Cash at Bank', '20240612', '-120.5'), ('6300', 'Utility Bills', '20240612',"
          " '120.5'), ('1200', 'Cash at Bank', '20240613', '0.004'), (NULL, NULL, '20240613', '7'),"
          " ('4000', 'Sales Income', NULL, '-3.25'), ('9999', 'Raw', '20240301', NULL)");
  const std::string changed = db.execAndGet("SELECT min(id) FROM gl_tran").getString();
  const std::string deleted =
      db.execAndGet("SELECT min(id) FROM gl_tran WHERE id > " + changed).getString();
  for (const std::string &id : {changed, deleted}) {
    SQLite::Statement q(db, "SELECT ac_id, date FROM gl_tran WHERE id = " + id);
    q.executeStep();
    const auto text = [&q](int i) {
      return q.getColumn(i).isNull() ? nullptr : q.getColumn(i).getText();
    };
    touch(text(0), text(1));
  }
  touch("1100", "20240229");
  db.exec("UPDATE gl_tran SET ac_id = '1100', date = '20240229', amount = '55.55' WHERE id = " +
          changed);
  db.exec("DELETE FROM gl_tran WHERE id = " + deleted);
}

// The bulk connection writes without its triggers and then works the touched rows out afresh;
// another program's connection keeps its triggers all the while.
TEST_F(Totals, ABulkWriteSuspendsOnlyItsOwnConnectionsTriggers) {
  change(41, [](Changes &c) { c.post(40); });
  const char *other = "INSERT INTO gl_tran (ac_id, date, amount) VALUES ('2000', '20240612',"
                      " '-9.5')";
  in("older", [&] {
    SQLite::Database db("brenvik.db", SQLite::OPEN_READWRITE);
    db.exec(other);
    bulkLines(db, [](const char *, const char *) {});
  });
  in("kept", [&] {
    SQLite::Database bulk("brenvik.db", SQLite::OPEN_READWRITE);
    totals::BulkWrite guard(bulk);
    ASSERT_TRUE(guard.suspended());
    sqlExec(other); // another connection, while the bulk one is suspended
    EXPECT_EQ(keptTotals(), freshTotals()) << "the other program's line is counted";

    SQLite::Transaction tx(bulk, SQLite::TransactionBehavior::IMMEDIATE);
    const Rows before = keptTotals(bulk);
    bulkLines(bulk, [&guard](const char *ac, const char *date) {
      guard.touch(ac ? std::optional<std::string>(ac) : std::nullopt,
                  date ? std::optional<std::string>(date) : std::nullopt);
    });
    EXPECT_EQ(keptTotals(bulk), before) << "no trigger fired on the bulk connection";
    guard.finish();
    tx.commit();
  });
  expectAgreement("after the bulk write");

  // The triggers are back on the bulk connection once it has finished.
  change(42, [](Changes &c) {
    c.post(10);
    c.remove(3);
  });
  expectAgreement("after later changes");
}

// A bulk write that ends without finishing marks the totals stale, so that committed lines are
// summed from gl_tran; and with a trigger of someone else's on gl_tran nothing is suspended.
TEST_F(Totals, ABulkWriteThatCannotFinishOrMustKeepTheTriggersStaysExact) {
  change(43, [](Changes &c) { c.post(30); });
  for (const char *f : {"kept", "older"})
    in(f, [] {
      SQLite::Database db("brenvik.db", SQLite::OPEN_READWRITE);
      bulkLines(db, [](const char *, const char *) {});
    });
  in("kept", [] {
    SQLite::Database bulk("brenvik.db", SQLite::OPEN_READWRITE);
    {
      totals::BulkWrite guard(bulk);
      ASSERT_TRUE(guard.suspended());
      bulk.exec("DELETE FROM gl_tran WHERE date = '20240612'");
    }
    EXPECT_FALSE(hasTotals());
  });
  in("older", [] { sqlExec("DELETE FROM gl_tran WHERE date = '20240612'"); });
  expectSameFigures();
  rerunBookinit("kept");
  expectAgreement("after bookinit");

  in("kept", [] {
    sqlExec("CREATE TABLE removed_log (id); CREATE TRIGGER log_removed AFTER DELETE ON gl_tran"
            " BEGIN INSERT INTO removed_log VALUES (old.id); END");
    const std::string lines = sqlValue("SELECT count(*) FROM gl_tran WHERE date = '20240613'");
    SQLite::Database bulk("brenvik.db", SQLite::OPEN_READWRITE);
    totals::BulkWrite guard(bulk);
    EXPECT_FALSE(guard.suspended());
    bulk.exec("DELETE FROM gl_tran WHERE date = '20240613'");
    guard.finish();
    EXPECT_EQ(sqlValue("SELECT count(*) FROM removed_log"), lines);
  });
  in("older", [] { sqlExec("DELETE FROM gl_tran WHERE date = '20240613'"); });
  expectAgreement("with another trigger on the lines");
}

} // namespace
