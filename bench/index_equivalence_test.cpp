// The gl_tran indexes change no result, only speed: on the same generated ledger, a file with
// them and a file without them give identical rows for the statements, the ledger account, the
// bank reconciliation and the journal's lists. Nor do the totals: the same ledger with lines of
// hand-written nonsense amounts added gives the same rows with its totals and without them,
// where every figure is summed from the lines.
//
// The sums shown unrounded (the ledger's brought-forward amount, the bank's book balance and the
// unreconciled balance) are exact decimal sums, whatever order the database visits the lines
// in, so they too must be the same text as every other cell.

#include "db.h"
#include "financereport.h"
#include "journal.h"
#include "ledger_generator.h"
#include "ledgeraccount.h"
#include "numbers.h"
#include "reconciliation.h"
#include "schema.h"
#include "totals.h"

#include <SQLiteCpp/Database.h>
#include <gtest/gtest.h>

#include <QDate>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using Rows = std::vector<std::vector<std::string>>;

/// What one read returns: its rows, and the cells that hold a sum shown unrounded (which the
/// two files must also place alike).
struct Read {
  Rows rows;
  std::vector<std::pair<std::size_t, std::size_t>> unrounded;
};

/// Amounts another program may have written by hand, none of them what the journal writes:
/// texts the database reads only in part or as 0, a blob, NULL, more places or digits than the
/// totals hold, and a long figure written with trailing zeros. None is beyond the exact sums.
const std::vector<const char *> kNonsenseAmounts = {"12abc",
                                                    " 5",
                                                    "7.",
                                                    ".5",
                                                    "-",
                                                    "",
                                                    "abc",
                                                    "1e2",
                                                    "+5",
                                                    "0.004",
                                                    "1.005",
                                                    "-.5",
                                                    "00.10",
                                                    "7.2500",
                                                    "5 ",
                                                    "--1",
                                                    "1.2.3",
                                                    "12345678901234567",
                                                    "-1234567890123456",
                                                    "100001234567890123463.250",
                                                    "-100001234567890123463.25",
                                                    "0x10",
                                                    "1,5",
                                                    "3e-2"};

/// Where they go: accounts and dates inside and around the periods read below, undated too.
const std::vector<std::pair<const char *, const char *>> kNonsenseSpots = {
    {"1200", "20251215"}, {"4000", "20250301"}, {"1450", "20200415"}, {"2100", "20190101"},
    {"1200", "20160105"}, {"4000", "20251228"}, {"1200", "2025"},     {"1450", ""},
    {"4000", "20200301"}, {"1200", "20251001"}, {"2100", "20211231"}};

void addNonsenseLines(const fs::path &file) {
  SQLite::Database db(file.string(), SQLite::OPEN_READWRITE);
  SQLite::Statement q(db, "INSERT INTO gl_tran (ac_id, ac_name, date, jr_no, amount, description)"
                          " VALUES (?, 'By hand', nullif(?, 'NULL'), 'H', ?, 'Hand-written')");
  for (std::size_t i = 0; i < kNonsenseAmounts.size() * 3; ++i) {
    const auto &[code, date] = kNonsenseSpots[(i * 7) % kNonsenseSpots.size()];
    q.bind(1, code);
    q.bind(2, i % 10 == 9 ? "NULL" : date);
    q.bind(3, kNonsenseAmounts[i % kNonsenseAmounts.size()]);
    q.exec();
    q.reset();
  }
  db.exec("INSERT INTO gl_tran (ac_id, date, amount) VALUES ('1200', '20251215', NULL),"
          " ('4000', '20250301', x'31322e3735'), ('1450', '20200415', '-0')");
}

class IndexEquivalence : public ::testing::TestWithParam<const char *> {
protected:
  static void SetUpTestSuite() {
    root_ = new fs::path(fs::temp_directory_path() /
                         ("brenvik-index-equivalence-" + std::to_string(::getpid())));
    for (const char *folder :
         {"indexed", "plain", "kept", "summed", "kept-beyond", "summed-beyond"})
      fs::create_directories(*root_ / folder);
    for (bool indexes : {true, false}) {
      gen::Options o;
      o.lines = 30000;
      o.seed = 3;
      o.indexes = indexes;
      o.dbPath = (*root_ / (indexes ? "indexed" : "plain") / "brenvik.db").string();
      gen::generate(o);
    }
    // The nonsense ledger: the indexed file with the lines added, kept by the totals in one
    // copy and summed from the lines in the other.
    // The same with one amount beyond the exact sums among large exact ones, whose sum a
    // double cannot carry to the cent: every read that meets it stops, naming its line.
    for (const char *folder : {"kept", "summed", "kept-beyond", "summed-beyond"}) {
      const fs::path file = *root_ / folder / "brenvik.db";
      fs::copy_file(*root_ / "indexed" / "brenvik.db", file);
      addNonsenseLines(file);
      SQLite::Database db(file.string(), SQLite::OPEN_READWRITE);
      if (std::string(folder).find("beyond") != std::string::npos)
        db.exec("INSERT INTO gl_tran (ac_id, date, amount) VALUES ('2100', '20200415', '1e20'),"
                " ('2100', '20250301', '1e-31'), ('2100', '20251228', '-1e20')");
      if (std::string(folder).rfind("summed", 0) == 0)
        schema::dropTotals(db);
    }
  }
  static void TearDownTestSuite() {
    fs::remove_all(*root_);
    delete root_;
  }

  // Runs `read` with each file as the working directory's brenvik.db; the rows must be equal.
  // A read that stops (an amount that is no number ends the ledger's listing) gives its message
  // as its one row.
  static void expectSame(const std::function<Read()> &read) {
    const std::string files = GetParam();
    const auto readIn = [&read](const char *folder) {
      const fs::path previous = fs::current_path();
      fs::current_path(*root_ / folder);
      Read r;
      try {
        r = read();
      } catch (const std::exception &e) {
        r = Read{{{"stopped", e.what()}}, {}};
      }
      fs::current_path(previous);
      return r;
    };
    Read indexed = readIn(files == "indexes"    ? "indexed"
                          : files == "nonsense" ? "kept"
                                                : "kept-beyond");
    Read plain = readIn(files == "indexes"    ? "plain"
                        : files == "nonsense" ? "summed"
                                              : "summed-beyond");
    EXPECT_FALSE(indexed.rows.empty());
    ASSERT_EQ(indexed.rows.size(), plain.rows.size());
    ASSERT_EQ(indexed.unrounded, plain.unrounded);
    for (std::size_t r = 0; r < indexed.rows.size(); ++r)
      EXPECT_EQ(indexed.rows[r], plain.rows[r]) << "row " << r;
  }

  static int indexCount(const char *variant) {
    SQLite::Database db((*root_ / variant / "brenvik.db").string(), SQLite::OPEN_READONLY);
    return db
        .execAndGet("SELECT count(*) FROM sqlite_master WHERE type = 'index'"
                    " AND tbl_name = 'gl_tran' AND sql IS NOT NULL")
        .getInt();
  }

  static fs::path *root_;
};
fs::path *IndexEquivalence::root_ = nullptr;

Rows texts(const VectorSink &sink) { return sink.texts(); }

TEST_F(IndexEquivalence, TheFilesDifferInTheirIndexesOrTheirTotalsOnly) {
  EXPECT_GE(indexCount("indexed"), 2);
  EXPECT_EQ(indexCount("plain"), 0);
  for (const char *folder : {"kept", "summed", "kept-beyond", "summed-beyond"}) {
    SQLite::Database db((*root_ / folder / "brenvik.db").string(), SQLite::OPEN_READONLY);
    EXPECT_EQ(totals::present(db), std::string(folder).rfind("kept", 0) == 0) << folder;
    EXPECT_GT(db.execAndGet("SELECT count(*) FROM gl_tran WHERE jr_no = 'H'").getInt(), 50);
  }
}

INSTANTIATE_TEST_SUITE_P(Files, IndexEquivalence,
                         ::testing::Values("indexes", "nonsense", "beyond"),
                         [](const ::testing::TestParamInfo<const char *> &param) {
                           return std::string(param.param);
                         });

TEST_P(IndexEquivalence, Statements) {
  const std::vector<statements::Period> periods = {
      *statements::chosenPeriod("2025", "01", "2025", "12"),
      *statements::chosenPeriod("2019", "04", "2021", "03"),
      *statements::chosenPeriod("2022", "06", "2020", "02"), // ends before it starts
      statements::defaultPeriod(QDate(2026, 12, 24)),
      statements::defaultPeriod(QDate(2020, 7, 15)), // later lines outside it
  };
  for (const statements::Period &p : periods) {
    SCOPED_TRACE(p.from + "-" + p.to);
    expectSame([&] {
      VectorSink tb, is, bs;
      statements::trialBalance(p, tb);
      statements::incomeStatement(p, is);
      statements::balanceSheet(p, bs);
      Rows all = texts(tb);
      for (const Rows &r : {texts(is), texts(bs)})
        all.insert(all.end(), r.begin(), r.end());
      return Read{all, {}};
    });
  }
}

TEST_P(IndexEquivalence, LedgerAccount) {
  const std::vector<ledger::Period> periods = {{"20250101", "20251228"},
                                               {"20160101", "20251228"},
                                               {"20200301", "20200528"},
                                               {"20230101", "20220128"},
                                               {"20260101", "20261228"}}; // all brought forward
  for (const char *code : {"1200", "4000", "1450", "2100", "9999"}) {
    for (const ledger::Period &p : periods) {
      SCOPED_TRACE(std::string(code) + " " + p.start + "-" + p.end);
      expectSame([&] {
        VectorSink out;
        db::read([&](SQLite::Database &conn) { ledger::accountLedger(conn, code, p, out); });
        return Read{texts(out), {{0, 4}}}; // the brought-forward amount
      });
    }
  }
}

TEST_P(IndexEquivalence, BankReconciliation) {
  for (const auto &yearMonth : std::vector<std::pair<const char *, const char *>>{
           {"2025", "12"}, {"2025", "10"}, {"2019", "02"}, {"2016", "01"}, {"2026", "01"}}) {
    // Named, not bound: the clang that clang-tidy runs cannot capture a structured binding.
    const char *year = yearMonth.first;
    const char *month = yearMonth.second;
    SCOPED_TRACE(std::string(year) + month);
    expectSame([&] {
      VectorSink grid;
      bankrecon::StatementInput in;
      in.monthEnd = bankrecon::monthEnd(year, month);
      db::read([&](SQLite::Database &conn) {
        bankrecon::bankLines(conn, "1200", bankrecon::monthStart(year, month), in.monthEnd, grid,
                             &in.outstanding);
        in.accountName = bankrecon::accountName(conn, "1200").value_or("");
        in.bookBalance = bankrecon::bookBalance(conn, "1200", in.monthEnd);
      });
      in.bankBalance = "1000.00";
      bankrecon::StringSink statement;
      Read r{texts(grid), {}};
      r.rows.push_back({in.bookBalance.text()});
      r.unrounded.push_back({r.rows.size() - 1, 0});
      try {
        bankrecon::writeStatement(in, statement);
      } catch (const std::exception &e) {
        r.rows.push_back({"stopped", e.what()}); // an outstanding amount that is no number
      }
      std::istringstream lines(statement.text);
      for (std::string line; std::getline(lines, line);) {
        const std::string unreconciled = "Unreconciled Balance: ";
        if (line.rfind(unreconciled, 0) == 0) {
          r.rows.push_back({unreconciled, line.substr(unreconciled.size())});
          r.unrounded.push_back({r.rows.size() - 1, 1});
        } else {
          r.rows.push_back({line});
        }
      }
      return r;
    });
  }
}

TEST_P(IndexEquivalence, JournalLists) {
  expectSame([] {
    VectorSink latest, unbalanced, matching, ofDate;
    const std::string caption = db::read([&](SQLite::Database &conn) {
      journal::latestLines(conn, latest);
      journal::unbalancedDates(conn, unbalanced);
      journal::linesMatchingDate(conn, "202503", matching);
      journal::linesOfDate(conn, "20251228", ofDate);
      return journal::balanceCaption(journal::balance(conn));
    });
    Rows all = texts(latest);
    for (const Rows &r : {texts(unbalanced), texts(matching), texts(ofDate)})
      all.insert(all.end(), r.begin(), r.end());
    all.push_back({caption});
    return Read{all, {}};
  });
}

} // namespace
