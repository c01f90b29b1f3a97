// Faults a desktop machine really meets, injected under the real screens: a program killed while
// it posts, a file another program has locked or is writing, a file that is no database, a
// read-only file or folder, a full disk, missing tables and pictures, and hundreds of full-size
// screens opened and closed. Each test prints its figures on a "[ figures  ]" line.
#include "account.h"
#include "backup.h"
#include "bankrecon.h"
#include "chartac.h"
#include "clock.h"
#include "crashpoint.h"
#include "dashboard.h"
#include "db.h"
#include "grid.h"
#include "main.h"
#include "recorder.h"
#include "remove.h"
#include "schema.h"
#include "store.h"
#include "ui.h"
#include "user.h"
#include "workdir.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

namespace {

// --- shared pieces ------------------------------------------------------------------------

const QString kDb = QStringLiteral("brenvik.db");

QByteArray fileBytes(const QString &path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly))
    throw std::runtime_error("cannot read " + path.toStdString());
  return f.readAll();
}

std::string integrity() { return sqlValue("PRAGMA integrity_check"); }

/// The failures recorded so far in the running test.
int failureCount() {
  const ::testing::TestResult *r =
      ::testing::UnitTest::GetInstance()->current_test_info()->result();
  int n = 0;
  for (int i = 0; i < r->total_part_count(); ++i)
    n += r->GetTestPartResult(i).failed();
  return n;
}

void figures(const std::string &line) {
  std::printf("[ figures  ] %s\n", line.c_str());
  std::fflush(stdout);
}

/// The error boxes among `boxes`, after checking that each confirmation came where one was due.
std::vector<Box> errorsAfter(std::vector<Box> boxes, bool confirmed) {
  std::vector<Box> out;
  int confirms = 0;
  for (Box &b : boxes) {
    if (b.kind == QStringLiteral("confirm"))
      ++confirms;
    else
      out.push_back(std::move(b));
  }
  EXPECT_EQ(confirms, confirmed ? 1 : 0) << "confirmations asked";
  return out;
}

/// Another program on brenvik.db in the working directory: the posting helper, started and
/// waited for until it says `ready`.
class OtherProgram {
public:
  OtherProgram(const QStringList &args, const QByteArray &ready) {
    p_.setWorkingDirectory(QDir::currentPath());
    p_.start(binDir() + QStringLiteral("/posting_helper"), args);
    if (!p_.waitForStarted(10000))
      throw std::runtime_error("posting_helper did not start: " + p_.errorString().toStdString());
    while (!p_.canReadLine())
      if (!p_.waitForReadyRead(10000))
        throw std::runtime_error("posting_helper never said " + ready.toStdString() + ": " +
                                 p_.readAllStandardError().toStdString());
    const QByteArray said = p_.readLine().trimmed();
    if (said != ready)
      throw std::runtime_error("posting_helper said " + said.toStdString());
  }
  ~OtherProgram() {
    if (p_.state() != QProcess::NotRunning) {
      p_.kill();
      p_.waitForFinished();
    }
  }
  OtherProgram(const OtherProgram &) = delete;
  OtherProgram &operator=(const OtherProgram &) = delete;

  /// Sends SIGKILL; false when the program had already ended on its own.
  bool kill() {
    const bool running = p_.state() == QProcess::Running;
    p_.kill();
    p_.waitForFinished(10000);
    return running && p_.exitStatus() == QProcess::CrashExit;
  }
  /// Lets a lock go (a line on standard input) and waits for a clean end.
  void release() {
    p_.write("\n");
    p_.closeWriteChannel();
    finish();
  }
  void finish() {
    p_.waitForFinished(10000);
    EXPECT_EQ(p_.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p_.exitCode(), 0) << p_.readAllStandardError().toStdString();
  }
  QString errors() { return QString::fromLocal8Bit(p_.readAllStandardError()); }
  /// What it printed after its first line.
  QByteArray output() { return p_.readAllStandardOutput(); }

private:
  QProcess p_;
};

/// Two lines of one posting pair, J1 on 15 March 2024, that the write cases correct, delete,
/// tick and remove.
void seedPair() {
  sqlExec("INSERT INTO gl_tran (ac_id, ac_name, year, month, day, date, jr_no, amount,"
          " description) VALUES"
          " ('6300', 'Utility Bills', '2024', '03', '15', '20240315', 'J1', '80.0',"
          "  'Power Cash at Bank'),"
          " ('1200', 'Cash at Bank', '2024', '03', '15', '20240315', 'J1', '-80.0',"
          "  'Power Utility Bills')");
}

RecordGrid *grid(QWidget *w, const char *name) {
  return ui::find<RecordGrid>(w, QString::fromLatin1(name));
}

/// The grid row whose column `col` shows `text`; throws when there is none.
int rowWith(RecordGrid *g, int col, const QString &text) {
  for (int r = 0; r < g->records()->rowCount(); ++r)
    if (g->records()->text(r, col) == text)
      return r;
  throw std::runtime_error("no row shows " + text.toStdString());
}

// --- every write of every screen ----------------------------------------------------------

/// One write a user can start, on a freshly opened screen over the seeded file and seedPair().
struct WriteCase {
  const char *name;
  std::function<void(QWidget *)> open;
  std::function<void(QWidget *)> prepare; ///< typing and row clicks before the press
  std::function<void(QWidget *)> press;
  bool confirms;        ///< the press asks "Confirm" first
  bool readsFirst;      ///< it looks the record up before it asks
  QString successTitle; ///< the box after a successful write; empty: none
  QString successText;
  const char *probe;    ///< a query whose one value the write changes
  const char *after;    ///< that value once the write is done
  bool backsUp = false; ///< it copies the ledger first, and asks when the copy fails
};

/// Opens the case's screen on `w` over the file in the working directory and makes the typing
/// and row clicks before its press, with no box on the way.
void openPrepared(const WriteCase &c, ui::Window &w, DialogRecorder &boxes) {
  c.open(w.get());
  w->show();
  ui::settle();
  c.prepare(w.get());
  boxes.expectNone();
}

template <typename Screen> std::function<void(QWidget *)> build() {
  return [](QWidget *w) { new Screen(w); };
}

std::function<void(QWidget *)> clickOn(const char *button) {
  return [button](QWidget *w) { ui::click(w, QString::fromLatin1(button)); };
}

void fillJournalPair(QWidget *w) {
  ui::choose(w, "var_masterac", "Cash at Bank | 1200");
  ui::type(w, "var_year", "2024");
  ui::choose(w, "var_month", "03");
  ui::choose(w, "var_day", "16");
  ui::type(w, "var_ac_code", "6000");
  ui::type(w, "var_ac_name", "Printing & Stationeries");
  ui::type(w, "var_jrno", "J2");
  ui::type(w, "var_desc", "Paper");
  ui::type(w, "var_amount", "25");
}

void pickJournalLine1(QWidget *w) {
  RecordGrid *g = grid(w, "TransactionTable");
  ui::clickRow(g, rowWith(g, 0, "1"));
}

void pickAccount6530(QWidget *w) {
  RecordGrid *g = grid(w, "ChartacTable");
  ui::clickRow(g, rowWith(g, 1, "6530"));
}

void pickUser101(QWidget *w) {
  RecordGrid *g = grid(w, "UserTable");
  ui::clickRow(g, rowWith(g, 0, "101"));
}

const std::vector<WriteCase> &writeCases() {
  static const std::vector<WriteCase> cases = {
      {"journal Save of a posting pair", build<accountClass>(), fillJournalPair, clickOn("btn_add"),
       false, false, "Success", "Transaction Added Successfully",
       "SELECT count(*) FROM gl_tran WHERE jr_no = 'J2'", "2"},
      {"journal Update", build<accountClass>(),
       [](QWidget *w) {
         pickJournalLine1(w);
         ui::type(w, "var_desc", "Power bill");
       },
       clickOn("btn_update"), false, false, "Success", "Transaction Updated Successfully",
       "SELECT description FROM gl_tran WHERE id = 1", "Power bill"},
      {"journal Delete", build<accountClass>(), pickJournalLine1, clickOn("btn_delete"), true,
       false, "Delete", "Transaction Deleted Successfully",
       "SELECT count(*) FROM gl_tran WHERE id = 1", "0"},
      {"chart Save", build<chartacClass>(),
       [](QWidget *w) {
         ui::type(w, "var_code", "7000");
         ui::type(w, "var_acname", "Bank Charges");
         ui::choose(w, "var_actype", "Expense");
         ui::choose(w, "var_stmttype", "Income Statement");
       },
       clickOn("btn_add"), false, false, "Success", "Account Added Successfully",
       "SELECT count(*) FROM chartac WHERE ac_id = '7000'", "1"},
      {"chart Update", build<chartacClass>(),
       [](QWidget *w) {
         pickAccount6530(w);
         ui::type(w, "var_acname", "Insurance Premiums");
       },
       clickOn("btn_update"), false, false, "Success", "Account Updated Successfully",
       "SELECT ac_name FROM chartac WHERE ac_id = '6530'", "Insurance Premiums"},
      {"chart Delete", build<chartacClass>(), pickAccount6530, clickOn("btn_delete"), true, true,
       "Delete", "Account Deleted Successfully",
       "SELECT count(*) FROM chartac WHERE ac_id = '6530'", "0"},
      {"user Save", build<userClass>(),
       [](QWidget *w) {
         ui::type(w, "var_user_id", "102");
         ui::type(w, "var_name", "Clerk");
         ui::type(w, "var_pass", "secret");
       },
       clickOn("btn_add"), false, false, "Success", "User Added Successfully",
       "SELECT count(*) FROM user WHERE uid = 102", "1"},
      {"user Update", build<userClass>(),
       [](QWidget *w) {
         pickUser101(w);
         ui::type(w, "var_name", "Employee One");
       },
       clickOn("btn_update"), false, false, "Success", "User Updated Successfully",
       "SELECT name FROM user WHERE uid = 101", "Employee One"},
      {"user Delete", build<userClass>(), pickUser101, clickOn("btn_delete"), true, true, "Delete",
       "User Deleted Successfully", "SELECT count(*) FROM user WHERE uid = 101", "0"},
      {"store Update", build<storeClass>(),
       [](QWidget *w) {
         ui::clickRow(grid(w, "StoreTable"), 0);
         ui::type(w, "var_name", "Corner Shop");
       },
       clickOn("btn_update"), false, false, "Success", "Store Info Updated Successfully",
       "SELECT store_name FROM storeinfo WHERE sid = 100", "Corner Shop"},
      {"bank reconciliation tick", build<bankreconClass>(),
       [](QWidget *w) {
         ui::type(w, "var_ac_code", "1200");
         ui::type(w, "var_year", "2024");
         ui::choose(w, "var_month", "03");
         ui::type(w, "var_search", "1000");
         ui::click(w, "btn_search");
       },
       [](QWidget *w) {
         RecordGrid *g = grid(w, "chartac_Table");
         ui::doubleClickRow(g, rowWith(g, 0, "2"));
       },
       false, false, "Success", "Bank recon updated successfully",
       "SELECT ifnull(txt1, '<none>') FROM gl_tran WHERE id = 2", "x"},
      {"Remove all transactions", build<removeClass>(), [](QWidget *) {}, clickOn("btn_remove"),
       true, false, QString(), QString(), "SELECT count(*) FROM gl_tran", "0", true},
  };
  return cases;
}

/// A fault put on the database in the working directory, and taken off again.
struct Fault {
  std::function<void()> on;
  std::function<void()> off;
  bool blocksReads = false; ///< reads fail too, so a look-up before a confirmation fails first
};

/// Opens the case's screen, puts the fault on and presses: the press must fail with
/// "Error due to : " + `message`, write nothing and leave the screen as it was. Then the fault
/// is taken off and the same press must succeed. Returns true when both held.
bool refusedThenDone(const WriteCase &c, const Fault &fault, const QString &message) {
  SCOPED_TRACE(c.name);
  const int failuresBefore = failureCount();
  DialogRecorder boxes;
  ui::Window w;
  c.open(w.get());
  w->show();
  ui::settle();
  boxes.expectNone(); // the opening reads
  c.prepare(w.get());
  boxes.expectNone();
  const std::string before = sqlValue(c.probe);
  const QByteArray bytes = fileBytes(kDb);

  fault.on();
  const bool asks = c.confirms && !(fault.blocksReads && c.readsFirst);
  if (asks)
    boxes.answerConfirm(true);
  // A fault that stops the copy before a removal asks whether to go on without it; Yes here, so
  // that the press goes on to its own refusal.
  if (c.backsUp)
    boxes.answerEveryConfirmStartingWith(backup::kFailedText, true);
  c.press(w.get());
  std::vector<Box> shown = boxes.take();
  std::erase_if(shown, [](const Box &b) {
    return b.kind == QStringLiteral("confirm") && b.text.startsWith(backup::kFailedText);
  });
  std::vector<Box> failed = errorsAfter(std::move(shown), asks);
  EXPECT_EQ(fileBytes(kDb), bytes) << "nothing is written";
  EXPECT_EQ(QApplication::overrideCursor(), nullptr) << "the busy cursor is back";
  if (!fault.blocksReads) {
    // Reads still work under the fault: the same screen opens and is filled in again.
    ui::Window again;
    c.open(again.get());
    ui::settle();
    c.prepare(again.get());
    const std::vector<Box> reads = boxes.take();
    EXPECT_TRUE(reads.empty()) << "a read failed under the fault: " << reads[0].text.toStdString();
  }
  fault.off();
  EXPECT_TRUE(w.alive());
  EXPECT_EQ(sqlValue(c.probe), before);
  EXPECT_EQ(integrity(), "ok");
  if (failed.size() == 1) {
    EXPECT_EQ(failed[0].title, QStringLiteral("Error"));
    EXPECT_EQ(failed[0].text, QStringLiteral("Error due to : ") + message);
    EXPECT_EQ(failed[0].window, w.get());
  } else {
    ADD_FAILURE() << failed.size() << " boxes after the refused press, first: "
                  << (failed.empty() ? std::string("none") : failed[0].text.toStdString());
  }

  if (c.confirms)
    boxes.answerConfirm(true);
  c.press(w.get());
  const std::vector<Box> done = errorsAfter(boxes.take(), c.confirms);
  if (c.successTitle.isEmpty()) {
    EXPECT_TRUE(done.empty()) << done.size() << " boxes, first: " << done[0].text.toStdString();
  } else if (done.size() == 1) {
    EXPECT_EQ(done[0].title, c.successTitle);
    EXPECT_EQ(done[0].text, c.successText);
  } else {
    ADD_FAILURE() << done.size() << " boxes after the press that should succeed, first: "
                  << (done.empty() ? std::string("none") : done[0].text.toStdString());
  }
  EXPECT_EQ(sqlValue(c.probe), c.after) << "the same press succeeds once the fault is gone";
  EXPECT_EQ(integrity(), "ok");
  return failureCount() == failuresBefore;
}

constexpr const char *kUnprivileged = "BRENVIK_FAULTS_UNPRIVILEGED";
constexpr const char *kSharedImages = "BRENVIK_FAULTS_IMAGES";

/// In the unprivileged child of the read-only test the source tree may be closed to it: the
/// parent hands the pictures over in a folder of its own.
void copyImagesFromShare() {
  const char *from = std::getenv(kSharedImages);
  if (!from)
    return;
  for (const QString &name : QDir(QString::fromLocal8Bit(from)).entryList(QDir::Files))
    if (!QFileInfo::exists(QStringLiteral("images/") + name))
      QFile::copy(QString::fromLocal8Bit(from) + QLatin1Char('/') + name,
                  QStringLiteral("images/") + name);
}

/// Runs every write case on a fresh copy of the seeded file with the fault made by `makeFault`.
void everyWriteRefusedThenDone(const std::function<Fault()> &makeFault, const QString &message,
                               const char *label) {
  int held = 0;
  bool readsPass = false;
  for (const WriteCase &c : writeCases()) {
    TempWorkdir dir;
    copyImagesFromShare();
    seedPair();
    const Fault fault = makeFault();
    readsPass = !fault.blocksReads;
    if (refusedThenDone(c, fault, message))
      ++held;
  }
  figures(std::string(label) + ": " + std::to_string(writeCases().size()) +
          " writes pressed under the fault, " + std::to_string(held) + " held (refused with \"" +
          message.toStdString() + "\", file bytes unchanged, " +
          (readsPass ? "the screen read and filled in again meanwhile, " : "") +
          "the same press done once the fault was gone)");
}

// --- 1. killed mid-posting ----------------------------------------------------------------

/// brenvik.db-journal exists and begins with the rollback journal's magic number.
bool hotJournal() {
  QFile f(QStringLiteral("brenvik.db-journal"));
  if (!f.open(QIODevice::ReadOnly))
    return false;
  static const QByteArray magic("\xd9\xd5\x05\xf9\x20\xa1\x63\xd7", 8);
  return f.read(8) == magic;
}

TEST(KilledMidPosting, EveryPairIsWholeOrAbsentAfterEachKill) {
  TempWorkdir dir;
  constexpr int kKills = 60;
  constexpr unsigned kSeed = 20240501;
  std::mt19937 random(kSeed);
  std::uniform_int_distribution<int> delayMs(5, 80);
  int insideTransaction = 0;
  int notSound = 0;       // kills after which the integrity check failed
  int halfPairs = 0;      // journal numbers without exactly two lines summing to zero
  int lostPairs = 0;      // pairs the helper had seen committed that the file no longer holds
  int misplacedPairs = 0; // wrong accounts, or the credit before the debit
  long long pairs = 0;
  for (int k = 1; k <= kKills; ++k) {
    SCOPED_TRACE("kill " + std::to_string(k));
    const QString prefix = QStringLiteral("k%1").arg(k);
    long long reported = 1; // the last pair number the helper printed as committed
    {
      OtherProgram poster({QStringLiteral("post"), prefix}, "1");
      std::this_thread::sleep_for(std::chrono::milliseconds(delayMs(random)));
      ASSERT_TRUE(poster.kill()) << "the helper stopped posting by itself: "
                                 << poster.errors().toStdString();
      for (const QByteArray &line : poster.output().split('\n'))
        if (!line.isEmpty())
          reported = line.toLongLong();
    }
    // A journal that starts with its magic number is hot: the kill came inside a write
    // transaction, and the next connection must roll it back before anything reads the file.
    insideTransaction += hotJournal();
    const std::string check = integrity();
    if (check != "ok") {
      ++notSound;
      ADD_FAILURE() << "integrity check: " << check;
      continue;
    }
    EXPECT_FALSE(hotJournal()) << "the next connection rolled the interrupted transaction back";

    // Every journal number of this run: both lines, accounts 6300 and 1200, summing to zero,
    // the debit first; every number the helper saw committed is there, and at most the one it
    // was posting when it was killed follows.
    const SqlRows run =
        sqlRows("SELECT CAST(substr(jr_no, " + std::to_string(prefix.size() + 2) +
                ") AS INTEGER) AS n, count(*), total(amount), min(ac_id), max(ac_id),"
                " (SELECT amount > 0 FROM gl_tran f WHERE f.jr_no = g.jr_no ORDER BY id LIMIT 1)"
                " FROM gl_tran g WHERE jr_no LIKE '" +
                prefix.toStdString() + "-%' GROUP BY jr_no ORDER BY n");
    long long expected = 1;
    for (const std::vector<std::string> &pair : run) {
      SCOPED_TRACE(prefix.toStdString() + "-" + pair[0]);
      const long long n = std::stoll(pair[0]);
      if (n != expected) {
        lostPairs += static_cast<int>(n - expected);
        ADD_FAILURE() << "pairs " << expected << " to " << n - 1 << " are missing";
      }
      expected = n + 1;
      if (pair[1] != "2" || pair[2] != "0.0") {
        ++halfPairs;
        ADD_FAILURE() << pair[1] << " lines summing to " << pair[2];
      } else if (pair[3] != "1200" || pair[4] != "6300" || pair[5] != "1") {
        ++misplacedPairs;
        ADD_FAILURE() << "accounts " << pair[3] << ", " << pair[4] << "; debit first: " << pair[5];
      }
    }
    if (expected - 1 < reported) {
      lostPairs += static_cast<int>(reported - (expected - 1));
      ADD_FAILURE() << "the helper saw pair " << reported << " committed, the file ends at "
                    << expected - 1;
    }
    EXPECT_LE(expected - 1, reported + 1) << "only the pair in flight may follow";
    pairs += static_cast<long long>(run.size());
  }
  EXPECT_EQ(notSound, 0);
  EXPECT_EQ(halfPairs, 0);
  EXPECT_EQ(lostPairs, 0);
  EXPECT_EQ(misplacedPairs, 0);
  EXPECT_EQ(sqlValue("SELECT count(*) FROM gl_tran"), std::to_string(2 * pairs));

  // The journal screen opens on what the kills left, and every line balances.
  DialogRecorder boxes;
  ui::Window w;
  new accountClass(w.get());
  boxes.expectNone();
  const QString balance = ui::find<QLabel>(w.get(), "lbl_balance")->text();
  EXPECT_EQ(balance, "Balance: [0.0]");

  figures("killed mid-posting: " + std::to_string(kKills) + " SIGKILLs after 5-80 ms (seed " +
          std::to_string(kSeed) + "), " + std::to_string(insideTransaction) +
          " inside a write transaction (hot journal), " + std::to_string(pairs) +
          " pairs committed; " + std::to_string(halfPairs) + " half pairs, " +
          std::to_string(lostPairs) + " lost pairs, " + std::to_string(misplacedPairs) +
          " misplaced pairs, " + std::to_string(notSound) +
          " failed integrity checks; journal screen shows " + balance.toStdString());
  ::testing::Test::RecordProperty("kills", kKills);
  ::testing::Test::RecordProperty("kills_inside_transaction", insideTransaction);
  ::testing::Test::RecordProperty("pairs_committed", std::to_string(pairs));
  ::testing::Test::RecordProperty("half_pairs", halfPairs);
  ::testing::Test::RecordProperty("lost_pairs", lostPairs);
}

// --- 2. locked file -----------------------------------------------------------------------

TEST(LockedFile, EveryWriteWaitsForTheLockFailsWithTheEnginesMessageAndSucceedsOnceItIsGone) {
  everyWriteRefusedThenDone(
      [] {
        auto holder = std::make_shared<std::unique_ptr<OtherProgram>>();
        return Fault{
            [holder] { *holder = std::make_unique<OtherProgram>(QStringList{"lock"}, "locked"); },
            [holder] {
              (*holder)->release();
              holder->reset();
            },
            true};
      },
      QStringLiteral("database is locked"), "locked file (BEGIN EXCLUSIVE in another process)");
}

// Another copy of the program saving at the same moment holds the write lock for a short
// while; every write waits for it (within the busy timeout) instead of failing at once.
TEST(LockedFile, EveryWriteWaitsForAnotherProgramsShortWrite) {
  int done = 0;
  for (const WriteCase &c : writeCases()) {
    SCOPED_TRACE(c.name);
    TempWorkdir dir;
    seedPair();
    DialogRecorder boxes;
    ui::Window w;
    openPrepared(c, w, boxes);
    OtherProgram writer({QStringLiteral("write"), QStringLiteral("400")}, "writing");
    if (c.confirms)
      boxes.answerConfirm(true);
    c.press(w.get());
    std::vector<Box> shown = errorsAfter(boxes.take(), c.confirms);
    writer.finish();
    if (std::strcmp(c.name, "Remove all transactions") == 0 && !shown.empty() &&
        shown[0].text == QStringLiteral("2 lines posted since the list was read were kept."))
      shown.erase(shown.begin()); // the other program's pair, which came after the list
    if (c.successTitle.isEmpty()) {
      EXPECT_TRUE(shown.empty()) << shown[0].text.toStdString();
    } else {
      ASSERT_EQ(shown.size(), 1u);
      EXPECT_EQ(shown[0].text, c.successText);
    }
    // Remove deletes only the lines it listed, so the other program's pair, posted after the
    // list was read, stays beside whatever the write did.
    const bool written =
        sqlValue(std::strcmp(c.name, "Remove all transactions") == 0
                     ? "SELECT count(*) FROM gl_tran WHERE jr_no IS NOT 'other-program'"
                     : c.probe) == c.after;
    EXPECT_TRUE(written) << "the write waited for the other program and was done";
    EXPECT_EQ(sqlValue("SELECT count(*) FROM gl_tran WHERE jr_no = 'other-program'"), "2");
    EXPECT_EQ(integrity(), "ok");
    done +=
        written && (c.successTitle.isEmpty() ? shown.empty()
                                             : shown.size() == 1 && shown[0].text == c.successText);
  }
  figures("another program writing for 400 ms: " + std::to_string(writeCases().size()) +
          " writes pressed meanwhile, " + std::to_string(done) + " waited and were done");
}

// --- a bank Search while another program posts ---------------------------------------------

// The other program posts pairs on the bank account all the while. With every line unticked,
// the statement's outstanding lines make up the whole book balance, so a Bank Statement Balance
// of 0 leaves nothing unreconciled, and the grid lists exactly the statement's lines, as long as
// the lines, the name and the book balance are read at one moment, whatever is posted between.
TEST(OtherProgramPosting, EveryBankSearchReconcilesTheLinesItListedWithItsBookBalance) {
  TempWorkdir dir;
  sqlExec("UPDATE gl_tran SET txt1 = '' WHERE ac_id = '1200'");
  DialogRecorder boxes;
  ui::Window w;
  new bankreconClass(w.get());
  ui::type(w.get(), "var_ac_code", "1200");
  ui::type(w.get(), "var_year", "2024");
  ui::choose(w.get(), "var_month", "05");
  ui::type(w.get(), "var_search", "0");
  RecordGrid *g = grid(w.get(), "chartac_Table");
  auto *area = w.get()->findChild<QPlainTextEdit *>(QStringLiteral("txt_bill_area"));
  ASSERT_NE(area, nullptr);
  OtherProgram poster({QStringLiteral("post"), QStringLiteral("bank")}, "1");
  int firstListed = -1;
  for (int i = 0; i < 20; ++i) {
    SCOPED_TRACE("Search " + std::to_string(i + 1));
    ui::click(w.get(), "btn_search");
    boxes.expectNone();
    const QString text = area->toPlainText();
    const qsizetype from = text.indexOf(QStringLiteral("+-: Outstanding checks \n\n"));
    const qsizetype to = text.indexOf(QStringLiteral("\n\nBook Balance: "));
    ASSERT_TRUE(from >= 0 && to >= from) << text.toStdString();
    const qsizetype statementLines =
        text.mid(from, to - from).count(QLatin1Char('\n')) - 1; // the heading's own line end
    EXPECT_EQ(statementLines, g->records()->rowCount());
    EXPECT_TRUE(text.endsWith(QStringLiteral("Unreconciled Balance: 0.0\n")))
        << text.right(80).toStdString();
    if (firstListed < 0)
      firstListed = g->records()->rowCount();
  }
  ASSERT_TRUE(poster.kill()) << "the helper stopped posting by itself: "
                             << poster.errors().toStdString();
  EXPECT_GT(g->records()->rowCount(), firstListed) << "pairs were posted between the Searches";
}

// --- 3. not a database --------------------------------------------------------------------

/// A screen opened from the dashboard and one operation on it that reads the database.
struct MenuCase {
  const char *button;
  std::function<void(QWidget *, DialogRecorder &)> operate;
};

const std::vector<MenuCase> &menuCases() {
  static const std::vector<MenuCase> cases = {
      {"btn_store",
       [](QWidget *w, DialogRecorder &) {
         ui::type(w, "var_searchtxt", "100");
         ui::click(w, "btn_search");
       }},
      {"btn_user", [](QWidget *w, DialogRecorder &) { ui::click(w, "btn_clear"); }},
      {"btn_account", [](QWidget *w, DialogRecorder &) { ui::click(w, "btn_showall"); }},
      {"btn_chartac", [](QWidget *w, DialogRecorder &) { ui::click(w, "btn_clear"); }},
      {"btn_financereport",
       [](QWidget *w, DialogRecorder &) {
         ui::type(w, "var_year", "2024");
         ui::choose(w, "var_month", "01");
         ui::type(w, "var_yearto", "2024");
         ui::choose(w, "var_monthto", "03");
         ui::click(w, "btn_search");
       }},
      {"btn_bankrecon",
       [](QWidget *w, DialogRecorder &) {
         ui::type(w, "var_ac_code", "1200");
         ui::type(w, "var_year", "2024");
         ui::choose(w, "var_month", "03");
         ui::type(w, "var_search", "1000");
         ui::click(w, "btn_search");
       }},
      {"btn_ledger", [](QWidget *w, DialogRecorder &) { ui::click(w, "btn_show"); }},
      {"btn_remove",
       [](QWidget *w, DialogRecorder &boxes) {
         // Asked only once the list could be read whole.
         boxes.answerEveryConfirmStartingWith(QStringLiteral("Are you sure to remove?"), true);
         ui::click(w, "btn_remove");
       }},
  };
  return cases;
}

const QString kListNotReadWhole =
    QStringLiteral("The list was not read to its end; Remove deletes nothing until it is.");

/// Every box is an error owned by `window` whose text matches `pattern`; returns how many.
int expectErrors(const std::vector<Box> &boxes, QWidget *window,
                 const QRegularExpression &pattern) {
  int n = 0;
  for (const Box &b : boxes) {
    if (b.kind == QStringLiteral("confirm"))
      continue;
    if (b.text.startsWith(backup::kFailedText)) {
      // The copy before a removal fails on the same fault: its own box, not a report of the
      // operation.
      EXPECT_EQ(b.title, QStringLiteral("Error"));
      EXPECT_EQ(b.window, window);
      continue;
    }
    if (b.text == kListNotReadWhole) {
      // Remove reads a list cut short again first; when that fails too it refuses in its own
      // box, after the report.
      EXPECT_EQ(b.window, window);
      continue;
    }
    ++n;
    EXPECT_EQ(b.title, QStringLiteral("Error"));
    EXPECT_TRUE(pattern.match(b.text).hasMatch()) << b.text.toStdString();
    EXPECT_EQ(b.window, window);
  }
  return n;
}

QRegularExpression exactly(const QString &text) {
  return QRegularExpression(QLatin1Char('^') + QRegularExpression::escape(text) + QLatin1Char('$'));
}

TEST(NotADatabase, EveryScreenReportsTheEngineAndStaysUsableAndTheFileIsUntouched) {
  TempWorkdir dir;
  QByteArray garbage(16384, '\0');
  std::mt19937 random(7);
  for (char &c : garbage)
    c = static_cast<char>(random() & 0xff);
  {
    QFile f(kDb);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(garbage);
  }
  const QRegularExpression notADb = exactly("Error due to : file is not a database");
  DialogRecorder boxes;
  ui::Window dash;
  auto *dashboard = new IMS(dash.get());
  dash->show();
  int reported = 0;
  int stayedOpen = 0;
  for (const MenuCase &c : menuCases()) {
    SCOPED_TRACE(c.button);
    ui::click(dash.get(), QString::fromLatin1(c.button));
    QPointer<QWidget> w = dashboard->lastWindow();
    ASSERT_FALSE(w.isNull()) << "the screen was built";
    reported += expectErrors(boxes.take(), w, notADb);
    c.operate(w, boxes);
    const int n = expectErrors(boxes.take(), w, notADb);
    EXPECT_GE(n, 1) << "the operation reports the engine's message";
    reported += n;
    ui::settle();
    stayedOpen += !w.isNull() && w->isVisible();
  }
  EXPECT_EQ(stayedOpen, static_cast<int>(menuCases().size())) << "the screens stay open";

  ui::Window root;
  new Login_System(root.get());
  ui::type(root.get(), "employee_id", "100");
  ui::type(root.get(), "password", "123");
  ui::click(root.get(), "btn_admin");
  const int login = expectErrors(boxes.take(), root.get(), notADb);
  EXPECT_EQ(login, 1);
  reported += login;
  EXPECT_TRUE(root->findChildren<IMS *>().isEmpty()) << "no screen opens";

  const bool unchanged = fileBytes(kDb) == garbage;
  EXPECT_TRUE(unchanged) << "the file's bytes are unchanged";
  EXPECT_EQ(QDir().entryList(QDir::Files), QStringList{kDb}) << "no journal is left beside it";
  figures("not a database: " + std::to_string(menuCases().size()) +
          " screens and the login on 16 KiB of random bytes, " + std::to_string(reported) +
          " reports of \"file is not a database\", " + std::to_string(stayedOpen) +
          " screens open afterwards, file " + (unchanged ? "unchanged" : "CHANGED"));
}

// --- 4. read-only file and folder ---------------------------------------------------------

/// The body of the read-only test, run by a user that file permissions bind.
void readOnlyBody() {
  const auto fileMode = [](bool writable) {
    QFile::Permissions p = QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther;
    if (writable)
      p |= QFile::WriteOwner;
    ASSERT_TRUE(QFile::setPermissions(kDb, p));
  };
  const auto folderMode = [](bool writable) {
    QFile::Permissions p = QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup |
                           QFile::ReadOther | QFile::ExeOther;
    if (writable)
      p |= QFile::WriteOwner;
    ASSERT_TRUE(QFile::setPermissions(QDir::currentPath(), p));
  };
  const QString message = QStringLiteral("attempt to write a readonly database");
  everyWriteRefusedThenDone(
      [&] {
        return Fault{[&] { fileMode(false); }, [&] { fileMode(true); }};
      },
      message, "read-only file");
  everyWriteRefusedThenDone(
      [&] {
        return Fault{[&] { folderMode(false); }, [&] { folderMode(true); }};
      },
      message, "read-only folder");
}

TEST(ReadOnly, FileAndFolderRefuseEveryWriteWithTheEnginesMessageAndStillRead) {
  if (geteuid() != 0) {
    readOnlyBody();
    return;
  }
  ASSERT_EQ(std::getenv(kUnprivileged), nullptr) << "the child is still root";
  // Root ignores file permissions: the same test runs again in a child as the user nobody, from
  // a copy of this program and the pictures in a folder that nobody may read.
  QTemporaryDir share(QStringLiteral("/tmp/brenvik-faults-XXXXXX"));
  ASSERT_TRUE(share.isValid());
  const QFile::Permissions open = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                  QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther |
                                  QFile::ExeOther;
  ASSERT_TRUE(QFile::setPermissions(share.path(), open));
  const QString self = share.filePath(QStringLiteral("faults_test"));
  ASSERT_TRUE(QFile::copy(QCoreApplication::applicationFilePath(), self));
  ASSERT_TRUE(QFile::setPermissions(self, open));
  const QString images = share.filePath(QStringLiteral("images"));
  ASSERT_TRUE(QDir().mkpath(images));
  ASSERT_TRUE(QFile::setPermissions(images, open));
  for (const QString &name : QDir(sourceImagesDir()).entryList(QDir::Files)) {
    ASSERT_TRUE(
        QFile::copy(sourceImagesDir() + QLatin1Char('/') + name, images + QLatin1Char('/') + name));
    QFile::setPermissions(images + QLatin1Char('/') + name,
                          QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
  }
  QProcess child;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QString::fromLatin1(kUnprivileged), QStringLiteral("1"));
  env.insert(QString::fromLatin1(kSharedImages), images);
  env.insert(QStringLiteral("TMPDIR"), QStringLiteral("/tmp"));
  env.insert(QStringLiteral("HOME"), QStringLiteral("/tmp"));
  env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  child.setProcessEnvironment(env);
  child.setWorkingDirectory(QStringLiteral("/tmp"));
  child.setProcessChannelMode(QProcess::MergedChannels);
  const QString filter =
      QStringLiteral("--gtest_filter=ReadOnly.") +
      QLatin1String(::testing::UnitTest::GetInstance()->current_test_info()->name());
  child.start(QStringLiteral("setpriv"),
              {"--reuid=65534", "--regid=65534", "--clear-groups", "--", self, filter});
  if (!child.waitForStarted(10000))
    GTEST_SKIP() << "cannot drop to an unprivileged user: setpriv did not start ("
                 << child.errorString().toStdString() << ")";
  child.waitForFinished(300000);
  const std::string out = child.readAll().toStdString();
  if (child.exitCode() == 126 || child.exitCode() == 127)
    GTEST_SKIP() << "the user nobody cannot run " << self.toStdString() << ":\n" << out;
  std::printf("%s", out.c_str());
  if (out.find("[  SKIPPED ] 1 test") != std::string::npos)
    GTEST_SKIP() << "the unprivileged run skipped";
  EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(child.exitCode(), 0) << "the unprivileged run failed";
  EXPECT_NE(out.find("[  PASSED  ] 1 test."), std::string::npos) << "it ran the test";
}

// --- 5. disk full -------------------------------------------------------------------------

/// A 1 MiB tmpfs mounted on a fresh folder, with images/ and the working directory's
/// brenvik.db copied in; the process works in it while the object lives.
class SmallDisk {
public:
  SmallDisk() : previous_(QDir::currentPath()) {
    point_ = base_.filePath(QStringLiteral("disk"));
    QDir().mkpath(point_);
    if (::mount("tmpfs", point_.toLocal8Bit().constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                "size=1m,mode=0755") != 0) {
      why_ = std::strerror(errno);
      return;
    }
    mounted_ = true;
    QDir().mkpath(point_ + QStringLiteral("/images"));
    for (const QString &name : QDir(QStringLiteral("images")).entryList(QDir::Files))
      QFile::copy(QStringLiteral("images/") + name, point_ + QStringLiteral("/images/") + name);
    QFile::copy(kDb, point_ + QLatin1Char('/') + kDb);
    QDir::setCurrent(point_);
  }
  ~SmallDisk() {
    QDir::setCurrent(previous_);
    if (mounted_)
      ::umount2(point_.toLocal8Bit().constData(), MNT_DETACH);
  }
  SmallDisk(const SmallDisk &) = delete;
  SmallDisk &operator=(const SmallDisk &) = delete;

  bool mounted() const { return mounted_; }
  const std::string &why() const { return why_; }

  /// Fills every free byte with a filler file, then frees `keep` bytes of it again.
  void fill(off_t keep = 0) {
    const int fd = ::open("filler", O_WRONLY | O_CREAT | O_APPEND, 0644);
    ASSERT_GE(fd, 0);
    static const std::vector<char> chunk(65536, 'f');
    off_t size = 0;
    for (std::size_t n : {std::size_t{65536}, std::size_t{512}, std::size_t{1}})
      for (ssize_t w; (w = ::write(fd, chunk.data(), n)) > 0;)
        size += w;
    if (keep > 0) {
      ASSERT_EQ(::ftruncate(fd, std::max<off_t>(0, size - keep)), 0);
    }
    ::close(fd);
  }
  void free() { QFile::remove(QStringLiteral("filler")); }

private:
  QString previous_;
  QTemporaryDir base_;
  QString point_;
  bool mounted_ = false;
  std::string why_;
};

TEST(DiskFull, EveryWriteOnAFullDiskFailsWithTheEnginesMessageAndIsDoneOnceThereIsRoom) {
  {
    TempWorkdir probe;
    SmallDisk disk;
    if (!disk.mounted())
      GTEST_SKIP() << "cannot mount a small tmpfs here (" << disk.why()
                   << "); needs root or CAP_SYS_ADMIN";
  }
  int held = 0;
  for (const WriteCase &c : writeCases()) {
    TempWorkdir dir;
    seedPair();
    SmallDisk small;
    ASSERT_TRUE(small.mounted());
    if (refusedThenDone(c, Fault{[&] { small.fill(); }, [&] { small.free(); }},
                        QStringLiteral("database or disk is full")))
      ++held;
  }
  figures("disk full: " + std::to_string(writeCases().size()) +
          " writes pressed on a full 1 MiB tmpfs, " + std::to_string(held) +
          " held (refused with \"database or disk is full\", file bytes unchanged, the screen "
          "read and filled in again meanwhile, the same press done once there was room)");
}

TEST(DiskFull, SavesUntilTheDiskFillsKeepEveryPairWholeAndTheFileSound) {
  TempWorkdir dir;
  SmallDisk disk;
  if (!disk.mounted())
    GTEST_SKIP() << "cannot mount a small tmpfs here (" << disk.why()
                 << "); needs root or CAP_SYS_ADMIN";
  disk.fill(48 * 1024); // a little room left, that the saves below use up
  DialogRecorder boxes;
  ui::Window w;
  new accountClass(w.get());
  boxes.expectNone();
  fillJournalPair(w.get());
  ui::type(w.get(), "var_desc", QString(1500, QLatin1Char('d')));

  int saved = 0;
  std::vector<Box> failure;
  QString failedNo;
  for (int n = 1; n <= 300 && failure.empty(); ++n) {
    const QString jrNo = QStringLiteral("F%1").arg(n);
    ui::type(w.get(), "var_jrno", jrNo);
    ui::click(w.get(), "btn_add");
    std::vector<Box> shown = boxes.take();
    ASSERT_EQ(shown.size(), 1u);
    if (shown[0].title == QStringLiteral("Success")) {
      ++saved;
    } else {
      failure = std::move(shown);
      failedNo = jrNo;
    }
  }
  ASSERT_EQ(failure.size(), 1u) << "the disk never filled";
  EXPECT_EQ(failure[0].text, "Error due to : database or disk is full");
  EXPECT_EQ(ui::text(w.get(), "var_jrno"), failedNo) << "the form stays as it was";
  const std::string check = integrity();
  EXPECT_EQ(check, "ok");
  EXPECT_FALSE(QFileInfo::exists(QStringLiteral("brenvik.db-journal")));
  const std::string linesOf =
      "SELECT count(*) FROM gl_tran WHERE jr_no = '" + failedNo.toStdString() + "'";
  const std::string refusedLines = sqlValue(linesOf);
  EXPECT_EQ(refusedLines, "0") << "neither line of the refused pair is stored";
  EXPECT_EQ(sqlValue("SELECT count(*) FROM gl_tran WHERE jr_no LIKE 'F%'"),
            std::to_string(2 * saved));
  const std::string halfPairs = sqlValue("SELECT count(*) FROM (SELECT jr_no FROM gl_tran"
                                         " GROUP BY jr_no HAVING count(*) <> 2"
                                         " OR total(amount) <> 0)");
  EXPECT_EQ(halfPairs, "0");

  disk.free();
  ui::click(w.get(), "btn_add");
  boxes.expectOne("Success", "Transaction Added Successfully");
  const std::string retriedLines = sqlValue(linesOf);
  EXPECT_EQ(retriedLines, "2");
  EXPECT_EQ(integrity(), "ok");
  figures("disk filling up: " + std::to_string(saved) +
          " pairs saved into the last 48 KiB, the next Save refused with \"" +
          failure[0].text.toStdString() + "\" leaving " + refusedLines +
          " of its lines, half pairs " + halfPairs + ", integrity " + check +
          "; the same Save after room was made wrote " + retriedLines + " lines");
}

// --- 6. missing tables and missing pictures -----------------------------------------------

TEST(MissingTables, EveryScreenReportsTheMissingTableAndWorksOnceTheTablesAreThere) {
  TempWorkdir dir(TempWorkdir::Db::None); // the first connection makes an empty file
  const QRegularExpression missing(
      QStringLiteral("^Error due to : no such table: (storeinfo|chartac|gl_tran|user)$"));
  DialogRecorder boxes;
  ui::Window dash;
  auto *dashboard = new IMS(dash.get());
  dash->show();
  std::vector<QPointer<QWidget>> screens;
  int reported = 0;
  for (const MenuCase &c : menuCases()) {
    SCOPED_TRACE(c.button);
    ui::click(dash.get(), QString::fromLatin1(c.button));
    QPointer<QWidget> w = dashboard->lastWindow();
    ASSERT_FALSE(w.isNull());
    reported += expectErrors(boxes.take(), w, missing);
    c.operate(w, boxes);
    const int n = expectErrors(boxes.take(), w, missing);
    EXPECT_GE(n, 1);
    reported += n;
    screens.push_back(w);
  }
  ui::Window root;
  new Login_System(root.get());
  ui::type(root.get(), "employee_id", "100");
  ui::type(root.get(), "password", "123");
  ui::click(root.get(), "btn_admin");
  boxes.expectOne("Error", "Error due to : no such table: user");
  ++reported;

  {
    SQLite::Database conn("brenvik.db", SQLite::OPEN_READWRITE);
    schema::initialise(conn, "123");
  }
  int usable = 0;
  for (std::size_t i = 0; i < menuCases().size(); ++i) {
    SCOPED_TRACE(menuCases()[i].button);
    ASSERT_FALSE(screens[i].isNull());
    menuCases()[i].operate(screens[i], boxes);
    bool failed = false;
    for (const Box &b : boxes.take()) {
      failed = failed || b.title == QStringLiteral("Error");
      EXPECT_NE(b.title, QStringLiteral("Error")) << b.text.toStdString();
    }
    usable += !failed;
  }
  ui::click(root.get(), "btn_admin");
  boxes.expectNone();
  ui::settle();
  EXPECT_EQ(root->findChildren<IMS *>().size(), 1) << "the login works on the same window";
  figures("missing tables: " + std::to_string(menuCases().size()) +
          " screens and the login on an empty file, " + std::to_string(reported) +
          " reports of \"no such table\", " + std::to_string(usable) +
          " screens working on the same windows once the tables were made");
}

TEST(MissingPictures, AScreenThatCannotBeBuiltLeavesNoWidgetBehindAndOpensOnceThePictureIsBack) {
  struct Case {
    const char *file;
    const char *opener; ///< "login" or "dashboard"
    const char *button;
  };
  const Case cases[] = {
      {"images/brenvik.png", "dashboard", "btn_account"},
      {"images/brenvik.png", "dashboard", "btn_financereport"},
      {"images/brenvik.png", "dashboard", "btn_bankrecon"},
      {"images/brenvik.png", "dashboard", "btn_ledger"},
      {"images/brenvik.png", "login", "btn_login"},
      {"images/brenvik.png", "login", "btn_admin"},
      {"images/menu_im.png", "login", "btn_admin"},
      {"images/cat.jpg", "login", "btn_admin"},
      {"images/kitten.jpg", "login", "btn_admin"},
      {"images/kitten2.jpg", "login", "btn_admin"},
  };
  int held = 0;
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.file) + " via " + c.opener + " " + c.button);
    const int failuresBefore = failureCount();
    TempWorkdir dir;
    DialogRecorder boxes;
    ui::Window opener;
    const bool login = std::strcmp(c.opener, "login") == 0;
    if (login)
      new Login_System(opener.get());
    else
      new IMS(opener.get());
    opener->show();
    ui::settle();
    const qsizetype widgets = QApplication::allWidgets().size();
    const QString file = QString::fromLatin1(c.file);
    const QByteArray picture = fileBytes(file);
    ASSERT_TRUE(QFile::remove(file));
    const auto press = [&] {
      if (login) {
        ui::type(opener.get(), "employee_id", "100");
        ui::type(opener.get(), "password", "123");
      }
      ui::click(opener.get(), QString::fromLatin1(c.button));
      ui::settle();
    };
    press();
    const std::vector<Box> shown = boxes.take();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].title, "Error");
    EXPECT_TRUE(shown[0].text.startsWith(QStringLiteral("Error due to : ") + file))
        << shown[0].text.toStdString();
    EXPECT_EQ(shown[0].window, opener.get());
    EXPECT_EQ(QApplication::allWidgets().size(), widgets) << "no half-built widget is left";

    {
      QFile back(file);
      ASSERT_TRUE(back.open(QIODevice::WriteOnly));
      back.write(picture);
    }
    press();
    boxes.expectNone();
    EXPECT_GT(QApplication::allWidgets().size(), widgets) << "the screen opens now";
    held += failureCount() == failuresBefore;
  }
  figures("missing pictures: " + std::to_string(std::size(cases)) +
          " screens opened without a picture they need, " + std::to_string(held) +
          " held (the file named in the error, no widget left behind, the screen opened once "
          "the file was back)");
}

// --- 7. power cut and crash points --------------------------------------------------------

/// Every row of every table with NULL told apart from the empty text, after a check of the
/// file's soundness: two states are the same exactly when these texts are.
struct FileState {
  std::string integrity;
  std::string rows;
};

FileState stateOf(const QString &file) {
  // Read-write, so that a journal left by the crash is rolled back first, as the program does.
  SQLite::Database conn(file.toStdString(), SQLite::OPEN_READWRITE);
  FileState out{conn.execAndGet("PRAGMA integrity_check").getString(), {}};
  for (const char *table : {"storeinfo", "chartac", "gl_tran", "user", "sqlite_sequence"}) {
    SQLite::Statement q(conn, std::string("SELECT * FROM ") + table + " ORDER BY 1");
    out.rows += table;
    out.rows += '\n';
    while (q.executeStep()) {
      for (int i = 0; i < q.getColumnCount(); ++i)
        out.rows += q.getColumn(i).isNull() ? std::string("NULL|")
                                            : "'" + q.getColumn(i).getString() + "'|";
      out.rows += '\n';
    }
  }
  return out;
}

/// The state a crash image comes back as when the program next opens it.
FileState recovered(const crashpoint::Image &image) {
  QTemporaryDir d;
  crashpoint::writeImage(image, d.path());
  return stateOf(d.filePath(kDb));
}

/// Dialogs that take the crash images at the moment a box titled "Success" or "Delete" appears,
/// then hand every box to the recorder.
class ImagesAtTheBox final : public dialogs::Dialogs {
public:
  explicit ImagesAtTheBox(DialogRecorder &boxes) : boxes_(boxes), guard_(this) {}
  void error(QWidget *parent, const QString &text) override { boxes_.error(parent, text); }
  void info(QWidget *parent, const QString &title, const QString &text) override {
    if (!kill)
      kill = crashpoint::killImage(), power = crashpoint::powerCutImage();
    boxes_.info(parent, title, text);
  }
  bool confirm(QWidget *parent, const QString &text) override {
    return boxes_.confirm(parent, text);
  }
  QString saveFileName(QWidget *parent, const dialogs::SaveRequest &request) override {
    return boxes_.saveFileName(parent, request);
  }

  std::optional<crashpoint::Image> kill, power;

private:
  DialogRecorder &boxes_;
  dialogs::ScopedDialogs guard_;
};

/// Every write of the program, and a password change.
std::vector<WriteCase> durableWrites() {
  std::vector<WriteCase> cases = writeCases();
  cases.push_back({"user Update with a new password", build<userClass>(),
                   [](QWidget *w) {
                     pickUser101(w);
                     ui::type(w, "var_pass", "482");
                   },
                   clickOn("btn_update"), false, false, "Success", "User Updated Successfully",
                   "SELECT count(*) FROM user WHERE uid = 101", "1"});
  return cases;
}

/// What the crash images of one write came back as.
struct CrashRun {
  std::size_t events = 0;
  std::size_t fileSyncs = 0, folderSyncs = 0;
  int imagesBefore = 0, imagesAfter = 0, halfStates = 0, unsound = 0;
  bool lostAfterKill = false, lostAfterPowerCut = false; ///< the image at the box
  std::string firstDurable; ///< the event after which a power cut keeps it
};

/// Runs one write on a fresh copy of the seeded file, taking the kill and power-cut images at
/// every write, truncation, fsync and delete of the ledger's files and every fsync of its folder,
/// and once more when the success box appears (after the press for Remove, which shows none).
/// Each image must come back sound and as the file was before the write or after it, and the
/// one at the box as after it.
CrashRun crashEveryEvent(const WriteCase &c) {
  SCOPED_TRACE(c.name);
  CrashRun run;
  TempWorkdir dir;
  seedPair();
  DialogRecorder boxes;
  ui::Window w;
  openPrepared(c, w, boxes);
  const FileState before = stateOf(kDb);

  std::vector<std::pair<crashpoint::Image, crashpoint::Image>> images; // kill, power cut
  {
    ImagesAtTheBox atBox(boxes);
    crashpoint::start(dir.path(), [&](std::size_t, const crashpoint::Event &) {
      images.emplace_back(crashpoint::killImage(), crashpoint::powerCutImage());
    });
    if (c.confirms)
      boxes.answerConfirm(true);
    c.press(w.get());
    if (!atBox.kill)
      atBox.kill = crashpoint::killImage(), atBox.power = crashpoint::powerCutImage();
    crashpoint::stop();
    images.emplace_back(*atBox.kill, *atBox.power);
  }
  const std::vector<Box> shown = errorsAfter(boxes.take(), c.confirms);
  if (c.successTitle.isEmpty()) {
    EXPECT_TRUE(shown.empty());
  } else {
    EXPECT_EQ(shown.size(), 1u);
    if (!shown.empty()) {
      EXPECT_EQ(shown[0].text, c.successText);
    }
  }
  const FileState after = stateOf(kDb);
  EXPECT_EQ(after.integrity, "ok");
  EXPECT_NE(after.rows, before.rows) << "the write changed the file";
  EXPECT_EQ(sqlValue(c.probe), c.after);

  const std::vector<crashpoint::Event> &events = crashpoint::events();
  run.events = events.size();
  EXPECT_GT(run.events, 0u) << "the writes went through the recorder";
  for (std::size_t k = 0; k < images.size(); ++k) {
    const bool atTheBox = k + 1 == images.size();
    SCOPED_TRACE(atTheBox ? std::string("at the box")
                          : "before event " + std::to_string(k) + ", " +
                                crashpoint::kindName(events[k].kind) + " " + events[k].file);
    if (!atTheBox && events[k].kind == crashpoint::Kind::FolderSync)
      ++run.folderSyncs;
    if (!atTheBox && events[k].kind == crashpoint::Kind::Sync)
      ++run.fileSyncs;
    for (const bool power : {false, true}) {
      const FileState got = recovered(power ? images[k].second : images[k].first);
      if (got.integrity != "ok") {
        ++run.unsound;
        ADD_FAILURE() << "integrity check: " << got.integrity;
        continue;
      }
      const bool isBefore = got.rows == before.rows, isAfter = got.rows == after.rows;
      run.imagesBefore += isBefore;
      run.imagesAfter += isAfter;
      if (!isBefore && !isAfter) {
        ++run.halfStates;
        ADD_FAILURE() << (power ? "power cut" : "kill") << ": neither before nor after";
      }
      if (power && isAfter && run.firstDurable.empty() && k > 0)
        run.firstDurable = std::string(crashpoint::kindName(events[k - 1].kind)) + " of " +
                           events[k - 1].file + " (event " + std::to_string(k) + ")";
      if (atTheBox && !isAfter)
        (power ? run.lostAfterPowerCut : run.lostAfterKill) = true;
    }
  }
  EXPECT_FALSE(run.lostAfterKill) << "a kill right after the box loses the confirmed change";
  EXPECT_FALSE(run.lostAfterPowerCut)
      << "a power cut right after the box loses the confirmed change";
  return run;
}

TEST(PowerCut, EveryConfirmedWriteSurvivesACrashAtEachOfItsEventsAndAfterItsBox) {
  int lostAfterPowerCut = 0, lostAfterKill = 0, half = 0, unsound = 0, images = 0;
  std::size_t events = 0;
  std::string perWrite;
  const std::vector<WriteCase> cases = durableWrites();
  for (const WriteCase &c : cases) {
    const CrashRun r = crashEveryEvent(c);
    lostAfterPowerCut += r.lostAfterPowerCut;
    lostAfterKill += r.lostAfterKill;
    half += r.halfStates;
    unsound += r.unsound;
    images += 2 * static_cast<int>(r.events + 1);
    events += r.events;
    perWrite +=
        std::string("\n             ") + c.name + ": " + std::to_string(r.events) + " events (" +
        std::to_string(r.fileSyncs) + " file and " + std::to_string(r.folderSyncs) +
        " folder fsyncs), " + std::to_string(r.imagesBefore) + " images came back before, " +
        std::to_string(r.imagesAfter) + " after; a power cut keeps it from " +
        (r.firstDurable.empty() ? std::string("no event on") : "after the " + r.firstDurable);
  }
  figures("crash points: " + std::to_string(cases.size()) + " confirmed writes, " +
          std::to_string(events) + " I/O events, " + std::to_string(images) +
          " kill and power-cut images; " + std::to_string(half) + " half states, " +
          std::to_string(unsound) +
          " failed integrity checks; confirmed change lost by a kill "
          "right after the box: " +
          std::to_string(lostAfterKill) + " of " + std::to_string(cases.size()) +
          ", by a power cut right after the box: " + std::to_string(lostAfterPowerCut) + " of " +
          std::to_string(cases.size()) + perWrite);
}

TEST(PowerCut, AMissingLedgerIsMadeReadableByItsOwnerOnly) {
  TempWorkdir dir(TempWorkdir::Db::None);
  const mode_t previous = ::umask(022);
  { SQLite::Database conn = db::open(); }
  ::umask(previous);
  struct stat st {};
  ASSERT_EQ(::stat("brenvik.db", &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(st.st_size, 0) << "the file is made empty";
  // A ledger that is there keeps its mode.
  ASSERT_EQ(::chmod("brenvik.db", 0640), 0);
  { SQLite::Database conn = db::open(); }
  ASSERT_EQ(::stat("brenvik.db", &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
}

// --- 8. two windows on one record --------------------------------------------------------

/// Windows A and B load the same record; B changes one thing and saves; A then changes another
/// from its form, which still shows the record as it was.
struct TwoWindowCase {
  const char *name;
  std::function<void(QWidget *)> open;
  const char *setup; ///< makes a loaded column NULL, so that B's save shows NULL matching NULL
  std::function<void(QWidget *)> pick;    ///< the row click that loads the record
  std::function<void(QWidget *)> changeB; ///< B's change, without the press
  QString savedB;                         ///< B's success text
  const char *fieldA;                     ///< the entry A types into
  QString typedA;
  std::function<void(QWidget *)> reload; ///< shows the list again (then `pick`)
  const char *probeB;                    ///< what B changed, which A must not undo
  const char *probeA;                    ///< what A changes
  QString refusal;                       ///< A's refusal, worded for how the screen picks again
};

const QString kChangedSearchAgain =
    dialogs::changedElsewhere(dialogs::Refused::Update, dialogs::PickAgain::BySearch);

const std::vector<TwoWindowCase> &twoWindowCases() {
  static const std::vector<TwoWindowCase> cases = {
      {"journal line 1: B corrects the amount, A the description", build<accountClass>(),
       "UPDATE gl_tran SET jr_no = NULL WHERE id = 1", pickJournalLine1,
       [](QWidget *w) { ui::type(w, "var_amount", "90"); }, "Transaction Updated Successfully",
       "var_desc", "Power bill", clickOn("btn_showall"), "SELECT amount FROM gl_tran WHERE id = 1",
       "SELECT description FROM gl_tran WHERE id = 1", dialogs::kChangedElsewhere},
      {"account 6530: B makes it a current asset, A renames it", build<chartacClass>(),
       "UPDATE chartac SET ac_name = NULL WHERE ac_id = '6530'", pickAccount6530,
       [](QWidget *w) {
         ui::choose(w, "var_actype", "Current Assets");
         ui::choose(w, "var_stmttype", "Balance Sheet");
       },
       "Account Updated Successfully", "var_acname", "Prepaid Insurance", clickOn("btn_clear"),
       "SELECT ac_type || ', ' || statement_type FROM chartac WHERE ac_id = '6530'",
       "SELECT ac_name FROM chartac WHERE ac_id = '6530'", kChangedSearchAgain},
      {"user 101: B sets it Inactive, A fixes the e-mail and gives a new password",
       build<userClass>(), "UPDATE user SET contact = NULL WHERE uid = 101", pickUser101,
       [](QWidget *w) { ui::choose(w, "var_status", "Inactive"); }, "User Updated Successfully",
       "var_email", "clerk@example.com", clickOn("btn_clear"),
       "SELECT status || ' ' || pass FROM user WHERE uid = 101",
       "SELECT email FROM user WHERE uid = 101", kChangedSearchAgain},
      {"store 100: B renames it, A gives the licence number", build<storeClass>(),
       "UPDATE storeinfo SET license = NULL WHERE sid = 100",
       [](QWidget *w) { ui::clickRow(grid(w, "StoreTable"), 0); },
       [](QWidget *w) { ui::type(w, "var_name", "Corner Shop"); },
       "Store Info Updated Successfully", "var_license", "L-77", clickOn("btn_clear"),
       "SELECT store_name FROM storeinfo WHERE sid = 100",
       "SELECT license FROM storeinfo WHERE sid = 100", kChangedSearchAgain},
  };
  return cases;
}

// A's Update is refused with one fixed message and writes nothing: not the field A changed, not
// a password typed with it, and B's change stays. A's form keeps what was typed. Once A shows
// the list again and picks the record, the same change is saved on top of B's.
TEST(TwoWindows, AnUpdateFromAFormLoadedBeforeAnotherWindowsSaveIsRefused) {
  int refused = 0;
  for (const TwoWindowCase &c : twoWindowCases()) {
    SCOPED_TRACE(c.name);
    TempWorkdir dir;
    seedPair();
    sqlExec(c.setup);
    DialogRecorder boxes;
    ui::Window a, b;
    for (ui::Window *w : {&a, &b}) {
      c.open(w->get());
      (*w)->show();
      c.pick(w->get());
    }
    boxes.expectNone();

    c.changeB(b.get());
    ui::click(b.get(), "btn_update");
    boxes.expectOne("Success", c.savedB);
    const std::string afterB = sqlValue(c.probeB);
    const std::string beforeA = sqlValue(c.probeA);

    ui::type(a.get(), c.fieldA, c.typedA);
    if (std::strcmp(c.fieldA, "var_email") == 0)
      ui::type(a.get(), "var_pass", "482");
    ui::click(a.get(), "btn_update");
    const std::vector<Box> shown = boxes.take();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].title, "Error");
    EXPECT_EQ(shown[0].text, c.refusal);
    EXPECT_EQ(shown[0].window, a.get());
    const bool kept = sqlValue(c.probeB) == afterB && sqlValue(c.probeA) == beforeA;
    EXPECT_TRUE(kept) << "B's change stays and A's is not written";
    EXPECT_EQ(ui::text(a.get(), c.fieldA), c.typedA) << "A's form keeps what was typed";
    EXPECT_TRUE(ui::enabled(a.get(), "btn_update"));
    EXPECT_EQ(integrity(), "ok");
    refused += kept && shown[0].text == c.refusal;

    c.reload(a.get());
    c.pick(a.get());
    ui::type(a.get(), c.fieldA, c.typedA);
    ui::click(a.get(), "btn_update");
    boxes.expectOne("Success", c.savedB);
    EXPECT_EQ(sqlValue(c.probeA), db::utf8(c.typedA));
    if (std::strcmp(c.probeA, c.probeB) != 0) {
      EXPECT_EQ(sqlValue(c.probeB), afterB) << "B's change is kept under A's";
    }
  }
  figures("two windows on one record: " + std::to_string(twoWindowCases().size()) +
          " Updates from a form loaded before another window's save (journal line, account, "
          "user with a new password, store), " +
          std::to_string(refused) + " refused with nothing written and the other's change kept");
}

// Both windows show line 2 unticked. A's double-click ticks it; B's, from its old list, does not
// take the tick away again: B gets an error box and its list shows the tick. B's next
// double-click, on what it now shows, takes the tick away.
TEST(TwoWindows, ADoubleClickSetsTheOppositeOfWhatTheWindowShowed) {
  TempWorkdir dir;
  seedPair();
  DialogRecorder boxes;
  ui::Window a, b;
  for (ui::Window *w : {&a, &b}) {
    new bankreconClass(w->get());
    ui::type(w->get(), "var_ac_code", "1200");
    ui::type(w->get(), "var_year", "2024");
    ui::choose(w->get(), "var_month", "03");
    ui::type(w->get(), "var_search", "1000");
    ui::click(w->get(), "btn_search");
  }
  boxes.expectNone();
  const auto tickShown = [](ui::Window &w) {
    RecordGrid *g = grid(w.get(), "chartac_Table");
    return g->records()->text(rowWith(g, 0, "2"), 4);
  };
  const auto doubleClickLine2 = [](ui::Window &w) {
    RecordGrid *g = grid(w.get(), "chartac_Table");
    ui::doubleClickRow(g, rowWith(g, 0, "2"));
  };
  const std::string tick = "SELECT ifnull(txt1, '<NULL>') FROM gl_tran WHERE id = 2";

  doubleClickLine2(a);
  boxes.expectOne("Success", "Bank recon updated successfully");
  EXPECT_EQ(sqlValue(tick), "x");

  doubleClickLine2(b);
  const std::vector<Box> second = boxes.take();
  const QString refusal = QStringLiteral("This line's tick was changed elsewhere since the "
                                         "Search, so it was left as it is. The list now shows "
                                         "the ledger as it stands.");
  const bool refused =
      second.size() == 1 && second[0].title == QStringLiteral("Error") && second[0].text == refusal;
  EXPECT_TRUE(refused) << second.size() << " boxes, first: "
                       << (second.empty() ? std::string() : second[0].text.toStdString());
  const std::string afterSecond = sqlValue(tick);
  EXPECT_EQ(afterSecond, "x") << "the tick stays";
  EXPECT_EQ(tickShown(b), "x") << "B's list shows it";

  doubleClickLine2(b);
  boxes.expectOne("Success", "Bank recon updated successfully");
  EXPECT_EQ(sqlValue(tick), "");
  EXPECT_EQ(tickShown(b), "");
  figures(std::string("two windows ticking one line: the second double-click, from a list "
                      "showing it unticked, was ") +
          (refused ? "refused" : "not refused") + " and left the mark \"" + afterSecond +
          "\"; the next one, on the refreshed list, left \"" + sqlValue(tick) + "\"");
}

// --- 500 full-size screens and their clocks -----------------------------------------------

TEST(ManyScreens, FiveHundredFullSizeScreensOpenAndCloseAndNoClockOutlivesItsWindow) {
  TempWorkdir dir;
  seedPair();
  int clockReads = 0;
  QTime shown(9, 5, 3);
  clock_::ScopedNow clock([&] {
    ++clockReads;
    return QDateTime(QDate(2025, 3, 7), shown);
  });
  DialogRecorder boxes;
  const qsizetype widgets = QApplication::allWidgets().size();
  const char *const fullSize[] = {"btn_account", "btn_financereport", "btn_bankrecon",
                                  "btn_ledger"};
  constexpr int kBatches = 20;
  constexpr int kPerDashboard = 24; // with the dashboard itself, 25 full-size screens a batch
  int opened = 0;
  int ticked = 0;
  int left = 0;            // windows or clock lines still alive after their close
  int readsAfterClose = 0; // clock reads while no screen was open
  int dashboards = 0;
  for (int batch = 0; batch < kBatches; ++batch) {
    SCOPED_TRACE("batch " + std::to_string(batch));
    auto *dashWindow = new QWidget;
    dashWindow->setAttribute(Qt::WA_DeleteOnClose);
    auto *dashboard = new IMS(dashWindow);
    dashWindow->show();
    ++opened;
    ++dashboards;
    std::vector<QPointer<QWidget>> windows{dashWindow};
    std::vector<QPointer<QLabel>> clocks{dashWindow->findChild<QLabel *>("lbl_clock")};
    for (int i = 0; i < kPerDashboard; ++i) {
      ui::click(dashWindow, QString::fromLatin1(fullSize[i % 4]));
      QWidget *w = dashboard->lastWindow();
      ASSERT_NE(w, nullptr);
      windows.emplace_back(w);
      clocks.emplace_back(w->findChild<QLabel *>("lbl_clock"));
      ++opened;
    }
    for (const Box &b : boxes.take())
      ADD_FAILURE() << b.title.toStdString() << ": " << b.text.toStdString();

    // Every clock of the batch runs while its window is open: each shows the next second.
    shown = shown.addSecs(1);
    const QString tick = QStringLiteral("Time: ") + shown.toString(QStringLiteral("HH:mm:ss"));
    QTRY_VERIFY_WITH_TIMEOUT(
        std::all_of(clocks.begin(), clocks.end(),
                    [&](const QPointer<QLabel> &l) { return l && l->text().endsWith(tick); }),
        10000);
    ticked += static_cast<int>(clocks.size());

    // A third closes by Logout, a third by the close control, the rest with the dashboard.
    for (std::size_t i = 1; i < windows.size(); ++i) {
      if (i % 3 == 1)
        ui::click(windows[i], QStringLiteral("btn_logout"));
      else if (i % 3 == 2)
        windows[i]->close();
    }
    ui::settle();
    ui::click(dashWindow, QStringLiteral("btn_logout"));
    ui::settle();
    for (std::size_t i = 0; i < windows.size(); ++i)
      left += !windows[i].isNull() + !clocks[i].isNull();
    clockReads = 0;
    QTest::qWait(450); // two clock periods and more: any timer left would fire here
    readsAfterClose += clockReads;
    if (left > 0 || readsAfterClose > 0)
      break;
  }
  EXPECT_EQ(left, 0) << "windows or clock lines outlived their close";
  EXPECT_EQ(readsAfterClose, 0) << "a clock ran for a closed window";
  EXPECT_EQ(opened, 500);
  EXPECT_EQ(QApplication::allWidgets().size(), widgets) << "every widget went with its window";
  figures("screens: " + std::to_string(opened) + " full-size screens opened and closed (" +
          std::to_string(dashboards) +
          " dashboards, a third closed by Logout, a third by the "
          "close control, the rest with their dashboard), " +
          std::to_string(ticked) + " clocks seen ticking while open; after close " +
          std::to_string(left) + " windows or clock lines left and " +
          std::to_string(readsAfterClose) + " clock reads");
}

} // namespace
