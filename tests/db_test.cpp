// The connections db::read and db::write keep between operations: reused on one thread while
// they still serve the file brenvik.db names, never shared by two operations at once, and as
// fresh ones for whatever an operation changed on them.
#include "db.h"

#include "totals.h"
#include "workdir.h"

#include <SQLiteCpp/Database.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

/// Tags `conn` with a function of its own, which a new connection lacks.
void mark(SQLite::Database &conn) {
  const int rc = sqlite3_create_function_v2(
      conn.getHandle(), "lease_mark", 0, SQLITE_UTF8, nullptr,
      [](sqlite3_context *ctx, int, sqlite3_value **) { sqlite3_result_int(ctx, 1); }, nullptr,
      nullptr, nullptr);
  ASSERT_EQ(rc, SQLITE_OK);
}
bool marked(SQLite::Database &conn) {
  sqlite3_stmt *stmt = nullptr;
  const int rc = sqlite3_prepare_v2(conn.getHandle(), "SELECT lease_mark()", -1, &stmt, nullptr);
  sqlite3_finalize(stmt);
  return rc == SQLITE_OK;
}
bool nextReadIsMarked() {
  return db::read([](SQLite::Database &conn) { return marked(conn); });
}

constexpr const char *kPost =
    "INSERT INTO gl_tran (ac_id, date, amount, description) VALUES ('1200', '20260105', '7', ?)";
void post(const std::string &memo) {
  db::write([&](SQLite::Database &conn) {
    SQLite::Statement q(conn, kPost);
    q.bind(1, memo);
    q.exec();
  });
}
std::string linesWith(const std::string &memo) {
  return sqlValue("SELECT count(*) FROM gl_tran WHERE description = '" + memo + "'");
}

TEST(Lease, OneThreadReusesItsConnectionAndNoTwoOperationsShareOne) {
  TempWorkdir dir;
  db::read([](SQLite::Database &conn) { mark(conn); });
  EXPECT_TRUE(nextReadIsMarked());
  db::write([](SQLite::Database &conn) {
    EXPECT_TRUE(marked(conn));
    // An operation run while this one holds the connection gets one of its own.
    db::read([](SQLite::Database &inner) { EXPECT_FALSE(marked(inner)); });
  });
  bool otherThreadMarked = true;
  std::thread([&] { otherThreadMarked = nextReadIsMarked(); }).join();
  EXPECT_FALSE(otherThreadMarked);
  EXPECT_TRUE(nextReadIsMarked());
  db::releaseConnections();
  EXPECT_FALSE(nextReadIsMarked());
}

/// The file's change counter and the number it is valid for (header bytes 24-27 and 92-95).
std::string counterOf(const fs::path &file) {
  std::ifstream in(file, std::ios::binary);
  std::string bytes(96, '\0');
  in.read(bytes.data(), 96);
  return bytes.substr(24, 4) + bytes.substr(92, 4);
}
void setCounter(const fs::path &file, const std::string &counter) {
  std::fstream out(file, std::ios::binary | std::ios::in | std::ios::out);
  out.seekp(24);
  out.write(counter.data(), 4);
  out.seekp(92);
  out.write(counter.data() + 4, 4);
}

// A write never goes to a file the path no longer names, nor keeps its journal beside a path
// that is gone.
TEST(Lease, AConnectionServesOnlyTheFileThePathNamesNow) {
  struct Case {
    const char *what;
    std::function<void()> change;
    bool reused;
    const char *linesBefore; ///< of the line written before, in the file the path names after
  };
  // Another ledger as bookinit seeds it, with the same schema and the same change counter as
  // the one in use: SQLite could not tell them apart.
  const auto anotherLedger = [](const fs::path &to) {
    const fs::path target = fs::absolute(to);
    const std::string counter = counterOf("brenvik.db");
    TempWorkdir other;
    fs::copy_file("brenvik.db", target);
    setCounter(target, counter);
  };
  const std::vector<Case> cases{
      {"nothing", [] {}, true, "1"},
      {"another connection reads", [] { sqlValue("SELECT count(*) FROM gl_tran"); }, true, "1"},
      {"replaced by a rename",
       [&] {
         anotherLedger("../new.db");
         fs::rename("../new.db", "brenvik.db");
       },
       false, "0"},
      {"renamed away, another in its place",
       [&] {
         anotherLedger("../new.db");
         fs::rename("brenvik.db", "../old.db");
         fs::rename("../new.db", "brenvik.db");
       },
       false, "0"},
      {"copied over in place",
       [&] {
         anotherLedger("../new.db");
         fs::copy_file("../new.db", "brenvik.db", fs::copy_options::overwrite_existing);
       },
       false, "0"},
      {"its folder renamed around the working directory",
       [] { fs::rename(fs::current_path(), fs::current_path().string() + "-moved"); }, false, "1"},
      {"another working directory",
       [] {
         fs::create_directory("../elsewhere");
         fs::copy_file("brenvik.db", "../elsewhere/brenvik.db");
         fs::current_path("../elsewhere");
       },
       false, "1"},
      {"deleted", [] { fs::remove("brenvik.db"); }, false, nullptr},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    TempWorkdir dir;
    // The ledger in a folder of its own, which a case may rename or leave.
    const fs::path books = fs::path(dir.path().toStdString()) / "books" / "current";
    fs::create_directories(books);
    fs::copy_file("brenvik.db", books / "brenvik.db");
    fs::current_path(books);
    post("before");
    db::read([](SQLite::Database &conn) {
      mark(conn);
      // The pages of the lines in the connection's cache.
      conn.execAndGet("SELECT count(*) FROM gl_tran");
    });
    c.change();
    bool reused = !c.reused;
    if (!c.linesBefore) {
      // A new empty file, as a new connection makes it: no table to write into.
      EXPECT_THROW(post("after"), SQLite::Exception);
      EXPECT_EQ(sqlValue("SELECT count(*) FROM sqlite_master"), "0");
      reused = nextReadIsMarked();
    } else {
      db::write([&](SQLite::Database &conn) {
        reused = marked(conn);
        SQLite::Statement q(conn, kPost);
        q.bind(1, "after");
        q.exec();
      });
      EXPECT_EQ(linesWith("after"), "1");
      EXPECT_EQ(linesWith("before"), c.linesBefore);
      EXPECT_EQ(sqlValue("PRAGMA integrity_check"), "ok");
    }
    EXPECT_EQ(reused, c.reused);
    EXPECT_FALSE(fs::exists("brenvik.db-journal"));
    db::releaseConnections();
  }
}

bool stopping = false; // whether the progress handler of the case below stops the statement

// Whatever one operation turned off or left behind on its connection, the next one does not meet.
TEST(Lease, TheNextOperationFindsItsConnectionAsANewOneIs) {
  struct Case {
    const char *what;
    std::function<void(SQLite::Database &)> change;
    bool reused;
  };
  const std::vector<Case> cases{
      {"triggers left out", [](SQLite::Database &conn) { totals::suspendTriggers(conn); }, true},
      {"a progress handler that stops every later statement",
       [](SQLite::Database &conn) {
         sqlite3_progress_handler(
             conn.getHandle(), 1, [](void *) { return stopping ? 1 : 0; }, nullptr);
       },
       true},
      {"a temporary table",
       [](SQLite::Database &conn) { conn.exec("CREATE TEMP TABLE scratch (x)"); }, false},
      {"a temporary trigger that doubles each line",
       [](SQLite::Database &conn) {
         conn.exec(
             "CREATE TEMP TRIGGER twice AFTER INSERT ON gl_tran BEGIN"
             " INSERT INTO gl_tran (ac_id, date, amount) VALUES ('1200', new.date, '7'); END");
       },
       false},
      {"the work failed", [](SQLite::Database &) { throw std::runtime_error("the work failed"); },
       false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    TempWorkdir dir;
    stopping = false;
    try {
      db::write([&](SQLite::Database &conn) {
        mark(conn);
        c.change(conn);
      });
    } catch (const std::runtime_error &) {
    }
    stopping = true;
    bool reused = !c.reused;
    db::write([&](SQLite::Database &conn) {
      reused = marked(conn);
      conn.exec("INSERT INTO gl_tran (ac_id, date, amount) VALUES ('1200', '20260105', '7')");
      EXPECT_EQ(conn.execAndGet("SELECT count(*) FROM temp.sqlite_master").getInt(), 0);
    });
    EXPECT_EQ(reused, c.reused);
    // The totals' triggers ran for the line, and only the one line went in.
    EXPECT_EQ(sqlValue("SELECT count(*) FROM gl_tran"), "1");
    EXPECT_EQ(sqlValue("SELECT lines || ' ' || cents FROM gl_totals_month WHERE ac_id = '1200'"),
              "1 700");
  }
}

// Another program that remakes a trigger between two operations: the second runs the new one.
TEST(Lease, AnotherProgramsSchemaChangeIsSeen) {
  TempWorkdir dir;
  const auto lines = [](SQLite::Database &conn) {
    return conn.execAndGet("SELECT count(*) FROM gl_tran").getInt();
  };
  EXPECT_EQ(db::read(lines), 0);
  sqlExec("CREATE TRIGGER echo AFTER INSERT ON gl_tran BEGIN"
          " INSERT INTO gl_tran (ac_id, date, amount) VALUES ('1200', new.date, '7'); END");
  post("with the trigger");
  EXPECT_EQ(db::read(lines), 2);
  sqlExec("DROP TRIGGER echo");
  post("without it");
  EXPECT_EQ(db::read(lines), 3);
}

} // namespace
