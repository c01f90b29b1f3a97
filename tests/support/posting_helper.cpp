// Another program on the same brenvik.db, for the fault tests. Run in the folder that holds it:
//   posting_helper post PREFIX   posts posting pairs through the journal's Save path, with the
//                                journal numbers PREFIX-1, PREFIX-2, ... until it is killed;
//                                prints each pair's number once it is committed
//   posting_helper lock          holds the exclusive lock (BEGIN EXCLUSIVE) from "locked" until a
//                                line arrives on standard input, then lets go and writes nothing
//   posting_helper write MS      posts one pair in a write transaction that it keeps open for MS
//                                milliseconds after printing "writing", then commits
#include "db.h"
#include "journal.h"

#include <SQLiteCpp/Database.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <exception>
#include <iostream>
#include <string>
#include <thread>

namespace {

journal::Line pairLine(const std::string &jrNo, long long n) {
  const int day = static_cast<int>(n % 28) + 1;
  return {.acId = "6300",
          .acName = "Utility Bills",
          .year = "2024",
          .month = "05",
          .day = (day < 10 ? "0" : "") + std::to_string(day),
          .jrNo = jrNo,
          .amount = "",
          .description = "Power"};
}

/// Never zero, so that every pair is posted; both signs, so both line orders are written.
double pairAmount(long long n) {
  const double a = 1 + static_cast<double>((n * 37) % 99999) / 100.0;
  return n % 2 ? a : -a;
}

void say(const char *word) {
  std::fputs(word, stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

int post(const std::string &prefix) {
  for (long long n = 1;; ++n) {
    const journal::PairResult r = db::write([&](SQLite::Database &conn) {
      return journal::postPair(conn, pairLine(prefix + "-" + std::to_string(n), n), pairAmount(n),
                               "1200");
    });
    if (r != journal::PairResult::Posted) {
      std::fprintf(stderr, "pair %lld was not posted\n", n);
      return 1;
    }
    say(std::to_string(n).c_str());
  }
}

int lock() {
  SQLite::Database conn("brenvik.db", SQLite::OPEN_READWRITE);
  conn.exec("BEGIN EXCLUSIVE");
  say("locked");
  std::string line;
  std::getline(std::cin, line);
  conn.exec("ROLLBACK");
  return 0;
}

int write(int ms) {
  SQLite::Database conn("brenvik.db", SQLite::OPEN_READWRITE);
  conn.exec("BEGIN IMMEDIATE");
  journal::Line line = pairLine("other-program", 1);
  for (const char *amount : {"10.0", "-10.0"}) {
    line.amount = amount;
    journal::postLine(conn, line);
  }
  say("writing");
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
  conn.exec("COMMIT");
  return 0;
}

} // namespace

int main(int argc, char **argv) {
  try {
    if (argc == 3 && std::strcmp(argv[1], "post") == 0)
      return post(argv[2]);
    if (argc == 2 && std::strcmp(argv[1], "lock") == 0)
      return lock();
    if (argc == 3 && std::strcmp(argv[1], "write") == 0)
      return write(std::stoi(argv[2]));
  } catch (const std::exception &e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  std::fprintf(stderr, "usage: posting_helper post PREFIX | lock | write MS\n");
  return 2;
}
