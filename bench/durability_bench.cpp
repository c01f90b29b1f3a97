// What a durable commit costs: one posting pair, as Save writes it, with the synchronous setting
// the program had (FULL: the journal's delete is the commit, and the folder is not synced after
// it) and the one it has now (EXTRA: the folder is synced after the delete, so a power cut right
// after the success box keeps the pair). "post_pair_sync/app" is the program's own Save path.
// Then what deleting only the listed lines costs Remove against deleting the whole table.

#include "db.h"
#include "journal.h"
#include "screen_helpers.h"

#include <SQLiteCpp/Transaction.h>

#include <filesystem>

namespace {

using namespace bench;

/// The posting pair's statements as journal::postPair runs them, on a connection opened as
/// db::open opens one, with the synchronous setting given.
void postPair(const char *synchronous, const std::string &date) {
  SQLite::Database conn("brenvik.db", SQLite::OPEN_READWRITE, 3000);
  conn.exec(std::string("PRAGMA synchronous = ") + synchronous);
  SQLite::Transaction tx(conn, SQLite::TransactionBehavior::IMMEDIATE);
  SQLite::Statement master(conn, "SELECT ac_name FROM chartac WHERE ac_id = ? ORDER BY id LIMIT 1");
  master.bind(1, "1200");
  if (!master.executeStep())
    throw std::runtime_error("no account 1200");
  SQLite::Statement insert(
      conn, "INSERT INTO gl_tran (ac_id, ac_name, year, month, day, date, jr_no, amount,"
            " description) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)");
  for (const auto &[code, name, amount] :
       {std::tuple{"6300", "Utility Bills", "80.0"}, std::tuple{"1200", "Cash at Bank", "-80.0"}}) {
    insert.bind(1, code);
    insert.bind(2, name);
    insert.bind(3, date.substr(0, 4));
    insert.bind(4, date.substr(4, 2));
    insert.bind(5, date.substr(6, 2));
    insert.bind(6, date);
    insert.bind(7, "JV-BENCH");
    insert.bind(8, amount);
    insert.bind(9, "Power");
    insert.exec();
    insert.reset();
  }
  tx.commit();
}

const bool registered = [] {
  for (const char *setting : {"FULL", "EXTRA"})
    registerPerSize(std::string("post_pair_sync/") + setting, Variant::Indexed,
                    [setting](benchmark::State &state, auto n) {
                      const std::string date = facts(n).lastDate;
                      timePostings(state, [&] { postPair(setting, date); });
                    });
  registerPerSize("post_pair_sync/app", Variant::Indexed, [](benchmark::State &state, auto n) {
    const std::string date = facts(n).lastDate;
    const journal::Line line{.acId = "6300",
                             .acName = "Utility Bills",
                             .year = date.substr(0, 4),
                             .month = date.substr(4, 2),
                             .day = date.substr(6, 2),
                             .jrNo = "JV-BENCH",
                             .amount = "",
                             .description = "Power"};
    timePostings(state, [&] {
      db::write([&](SQLite::Database &conn) { journal::postPair(conn, line, 80, "1200"); });
    });
  });
  // Remove deletes only the lines its list held, which costs the table's fast path for a delete
  // without WHERE: both statements on a fresh copy of the ledger each time (copied untimed).
  for (const auto &[name, statement] :
       {std::pair{"remove_delete/all", "DELETE FROM gl_tran"},
        std::pair{"remove_delete/listed",
                  "DELETE FROM gl_tran WHERE id <= (SELECT max(id) FROM gl_tran)"}})
    registerPerSize(name, Variant::Indexed, [statement](benchmark::State &state, auto) {
      const std::filesystem::path copy = "remove-copy.db";
      for (auto _ : state) {
        state.PauseTiming();
        std::filesystem::copy_file("brenvik.db", copy,
                                   std::filesystem::copy_options::overwrite_existing);
        state.ResumeTiming();
        SQLite::Database conn(copy.string(), SQLite::OPEN_READWRITE, 3000);
        conn.exec("PRAGMA synchronous = EXTRA");
        SQLite::Transaction tx(conn, SQLite::TransactionBehavior::IMMEDIATE);
        conn.exec(statement);
        tx.commit();
      }
      std::filesystem::remove(copy);
    });
  return true;
}();

} // namespace
