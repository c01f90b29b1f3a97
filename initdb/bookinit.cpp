// bookinit: creates brenvik.db in the working directory and seeds it.
#include "safefile.h"
#include "schema.h"

#include <SQLiteCpp/Database.h>

#include <cerrno>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <string>
#include <string_view>

#include <sys/stat.h>

namespace {

/// True when there is no ledger yet: no brenvik.db, or only the empty file that main leaves
/// behind when it was started without one.
bool noLedgerYet() {
  struct stat st;
  if (::lstat(schema::kFileName, &st) != 0)
    return errno == ENOENT;
  return S_ISREG(st.st_mode) && st.st_size == 0;
}

/// Builds the whole ledger in a private file beside brenvik.db and gives it that name only at
/// the end, so that a run killed part-way leaves no ledger rather than one without its chart or
/// users, which no later run could complete. False, with nothing left behind, when another
/// program made brenvik.db meanwhile.
bool makeNewLedger(std::string_view initialPassword) {
  safefile::PendingFile file(schema::kFileName, safefile::Mode::Private);
  {
    SQLite::Database db(file.path(), SQLite::OPEN_READWRITE);
    schema::initialiseNew(db, initialPassword);
  }
  try {
    file.commit(safefile::Replace::EmptyFile);
  } catch (const safefile::Taken &) {
    return false;
  }
  return true;
}

/// bookinit --check: recomputes the totals of an existing ledger from its lines, makes them
/// again when they differ (a program that wrote with triggers turned off, or around them) and
/// says which it was. 0 when the totals are right now, 1 on a failure.
int checkLedgerTotals() {
  struct stat st;
  if (::stat(schema::kFileName, &st) != 0) {
    std::cerr << "bookinit: there is no " << schema::kFileName << " here to check\n";
    return 1;
  }
  try {
    SQLite::Database db(schema::kFileName, SQLite::OPEN_READWRITE);
    db.exec("PRAGMA synchronous = EXTRA"); // a repair survives a power cut right after the run
    switch (schema::checkTotals(db)) {
    case schema::TotalsCheck::Matched:
      std::cout << "bookinit: the totals of gl_tran match its lines\n";
      break;
    case schema::TotalsCheck::Repaired:
      std::cout << "bookinit: the totals of gl_tran did not match its lines; they have been "
                   "made again from the lines\n";
      break;
    case schema::TotalsCheck::Remade:
      std::cout << "bookinit: the totals of gl_tran were not kept as bookinit makes them (a "
                   "trigger changed or missing, or a line written over another); they have been "
                   "made again from the lines\n";
      break;
    case schema::TotalsCheck::NoTotals:
      std::cout << "bookinit: gl_tran has no totals to check\n";
      break;
    }
  } catch (const std::exception &e) {
    std::cerr << e.what() << '\n';
    return 1;
  }
  return 0;
}

} // namespace

int main(int argc, char **argv) {
  if (argc == 2 && std::string_view(argv[1]) == "--check")
    return checkLedgerTotals();

  const char *fromEnv = std::getenv("BOOKINIT_PASSWORD");
  const std::string initialPassword = fromEnv ? fromEnv : BRENVIK_INITIAL_PASSWORD;
  if (!schema::isValidInitialPassword(initialPassword)) {
    std::cerr << "bookinit: the initial password (BOOKINIT_PASSWORD) must be exactly three "
                 "decimal digits\n";
    return 2;
  }
  try {
    if (noLedgerYet() && makeNewLedger(initialPassword))
      return 0;
    // An existing ledger is completed where it lies, step by step.
    SQLite::Database db(schema::kFileName, SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    db.exec("PRAGMA synchronous = EXTRA"); // the seed survives a power cut right after the run
    schema::initialise(db, initialPassword);
  } catch (const std::exception &e) {
    std::cerr << e.what() << '\n';
    return 1;
  }
  return 0;
}
