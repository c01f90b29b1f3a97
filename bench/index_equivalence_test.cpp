// The gl_tran indexes change no result, only speed: on the same generated ledger, a file with
// them and a file without them give identical rows for the statements, the ledger account, the
// bank reconciliation and the journal's lists.
//
// One exception is measured, not assumed away: a sum that is shown unrounded (the ledger's
// brought-forward amount, the bank's book balance and the unreconciled balance) is a floating
// sum whose last bits depend on the order the database visits the lines, and an index changes
// that order. Those cells are compared as numbers, to a few units in the last place; every
// other cell must be the same text.

#include "account.h"
#include "bankrecon.h"
#include "financereport.h"
#include "ledger.h"
#include "ledger_generator.h"
#include "numbers.h"

#include <SQLiteCpp/Database.h>

#include <gtest/gtest.h>

#include <QDate>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Rows = std::vector<std::vector<std::string>>;

/// What one read returns: its rows, and the cells that hold a sum shown unrounded.
struct Read {
  Rows rows;
  std::vector<std::pair<std::size_t, std::size_t>> unrounded;
};

bool closeSums(const std::string &a, const std::string &b) {
  const double x = std::stod(a), y = std::stod(b);
  return std::fabs(x - y) <= 1e-12 * std::max({1.0, std::fabs(x), std::fabs(y)});
}

class IndexEquivalence : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    root_ = new fs::path(fs::temp_directory_path() /
                         ("brenvik-index-equivalence-" + std::to_string(::getpid())));
    fs::create_directories(*root_ / "indexed");
    fs::create_directories(*root_ / "plain");
    for (bool indexes : {true, false}) {
      gen::Options o;
      o.lines = 30000;
      o.seed = 3;
      o.indexes = indexes;
      o.dbPath = (*root_ / (indexes ? "indexed" : "plain") / "brenvik.db").string();
      gen::generate(o);
    }
  }
  static void TearDownTestSuite() {
    fs::remove_all(*root_);
    delete root_;
  }

  // Runs `read` with each file as the working directory's brenvik.db; the rows must be equal.
  static void expectSame(const std::function<Read()> &read) {
    const fs::path previous = fs::current_path();
    fs::current_path(*root_ / "indexed");
    Read indexed = read();
    fs::current_path(*root_ / "plain");
    Read plain = read();
    fs::current_path(previous);
    EXPECT_FALSE(indexed.rows.empty());
    ASSERT_EQ(indexed.rows.size(), plain.rows.size());
    ASSERT_EQ(indexed.unrounded, plain.unrounded);
    for (const auto &[r, c] : indexed.unrounded) {
      std::string &a = indexed.rows.at(r).at(c), &b = plain.rows.at(r).at(c);
      if (!a.empty() || !b.empty()) {
        EXPECT_TRUE(closeSums(a, b)) << "row " << r << ": " << a << " and " << b;
      }
      a = b = "(compared as a number)";
    }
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

TEST_F(IndexEquivalence, TheFilesDifferInTheirIndexesOnly) {
  EXPECT_GE(indexCount("indexed"), 2);
  EXPECT_EQ(indexCount("plain"), 0);
}

TEST_F(IndexEquivalence, Statements) {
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

TEST_F(IndexEquivalence, LedgerAccount) {
  const std::vector<ledger::Period> periods = {{"20250101", "20251228"},
                                               {"20160101", "20251228"},
                                               {"20200301", "20200528"},
                                               {"20230101", "20220128"}};
  for (const char *code : {"1200", "4000", "1450", "2100", "9999"}) {
    for (const ledger::Period &p : periods) {
      SCOPED_TRACE(std::string(code) + " " + p.start + "-" + p.end);
      expectSame([&] {
        VectorSink out;
        ledger::accountLedger(code, p, out);
        return Read{texts(out), {{0, 4}}}; // the brought-forward amount
      });
    }
  }
}

TEST_F(IndexEquivalence, BankReconciliation) {
  for (const auto &[year, month] : std::vector<std::pair<const char *, const char *>>{
           {"2025", "12"}, {"2025", "10"}, {"2019", "02"}, {"2016", "01"}}) {
    SCOPED_TRACE(std::string(year) + month);
    expectSame([&] {
      VectorSink grid;
      bankrecon::StatementInput in;
      in.monthEnd = bankrecon::monthEnd(year, month);
      bankrecon::bankLines("1200", bankrecon::monthStart(year, month), in.monthEnd, grid,
                           &in.outstanding);
      in.accountName = bankrecon::accountName("1200").value_or("");
      in.bankBalance = "1000.00";
      in.bookBalance = bankrecon::bookBalance("1200", in.monthEnd);
      std::string statement;
      bankrecon::writeStatement(in, statement);
      Read r{texts(grid), {}};
      r.rows.push_back({in.bookBalance.text()});
      r.unrounded.push_back({r.rows.size() - 1, 0});
      std::istringstream lines(statement);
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

TEST_F(IndexEquivalence, JournalLists) {
  expectSame([] {
    VectorSink latest, unbalanced, matching, ofDate;
    journal::latestLines(latest);
    journal::unbalancedDates(unbalanced);
    journal::linesMatchingDate(QStringLiteral("202503"), matching);
    journal::linesOfDate(QStringLiteral("20251228"), ofDate);
    Rows all = texts(latest);
    for (const Rows &r : {texts(unbalanced), texts(matching), texts(ofDate)})
      all.insert(all.end(), r.begin(), r.end());
    all.push_back({journal::balanceCaption(journal::balance()).toStdString()});
    return Read{all, {}};
  });
}

} // namespace
