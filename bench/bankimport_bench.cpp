// Importing a bank statement: a statement of 10,000 lines read, matched against the bank
// account's unticked lines, and applied with every line ticked.

#include "bankfile.h"
#include "bench_support.h"
#include "db.h"
#include "imports.h"
#include "reconcile.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <fstream>
#include <map>
#include <string>

#include <fcntl.h>
#include <unistd.h>

namespace {

using namespace bench;

const std::string kBank = "1200";
constexpr int kStatementLines = 10000;

/// A copy of the ledger whose bank account has its latest 10,000 lines still to clear (the
/// generated one has most of its lines ticked), and beside it the bank's CSV of those lines: one
/// statement line for each, a day later than the books have it, as a bank books a cheque. Made
/// once per size.
std::filesystem::path prepared(std::int64_t n) {
  static std::map<std::int64_t, std::filesystem::path> made;
  if (auto f = made.find(n); f != made.end())
    return f->second;
  const std::filesystem::path dir =
      scratchCopy(n, Variant::Indexed, "bankimport-" + std::to_string(n));
  SQLite::Database conn((dir / "brenvik.db").string(), SQLite::OPEN_READWRITE);
  SQLite::Statement latest(conn, "UPDATE gl_tran SET txt1 = NULL WHERE id IN (SELECT id FROM"
                                 " gl_tran WHERE ac_id = ? ORDER BY date DESC, id DESC LIMIT ?)");
  latest.bind(1, kBank);
  latest.bind(2, kStatementLines);
  latest.exec();
  SQLite::Statement q(conn, "SELECT date, amount, description FROM (SELECT id, date, amount,"
                            " description FROM gl_tran WHERE ac_id = ? AND txt1 IS NOT 'x'"
                            " ORDER BY date DESC, id DESC LIMIT ?) ORDER BY date, id");
  q.bind(1, kBank);
  q.bind(2, kStatementLines);
  std::ofstream out(dir / "statement.csv");
  out << "Booking date;Text;Amount\n";
  while (q.executeStep()) {
    const std::string d = q.getColumn(0).getString();
    const std::string next = reconcile::shifted(d, 1).value_or(d);
    std::string amount = q.getColumn(1).getString();
    for (char &c : amount)
      if (c == '.')
        c = ',';
    out << next.substr(0, 4) << '-' << next.substr(4, 2) << '-' << next.substr(6, 2) << ";\""
        << q.getColumn(2).getString() << "\";" << amount << "\n";
  }
  return made[n] = dir;
}

void flushToDisk(const std::filesystem::path &file) {
  const int fd = ::open(file.c_str(), O_RDONLY);
  if (fd >= 0) {
    ::fsync(fd);
    ::close(fd);
  }
}

bankfile::CsvMapping mapping() {
  bankfile::CsvMapping m;
  m.dateColumn = 0;
  m.descriptionColumn = 1;
  m.amountColumn = 2;
  m.decimalMark = bankfile::DecimalMark::Comma;
  return m;
}

struct Reviewed {
  bankfile::Statement statement;
  std::vector<reconcile::BookLine> book;
  std::vector<reconcile::LineMatch> matches;
  std::vector<std::string> keys;
};

/// What "Import Statement" does before its review shows: read the file, then match it.
Reviewed readAndMatch(const std::string &file, const std::string &acId) {
  Reviewed r;
  r.statement = bankfile::read(file, mapping());
  std::string last;
  for (const bankfile::StatementLine &l : r.statement.lines)
    last = std::max(last, l.date);
  const std::string first = reconcile::firstDate(r.statement);
  r.keys = reconcile::importKeys(r.statement);
  std::vector<bool> imported;
  db::read([&](SQLite::Database &conn) {
    imported = imports::alreadyImported(conn, acId, r.keys);
    r.book = reconcile::untickedLines(conn, acId, *reconcile::shifted(first, -7),
                                      *reconcile::shifted(last, 7));
  });
  r.matches = reconcile::match(r.statement, r.book, imported);
  return r;
}

const bool registered = [] {
  registerPerSize("bank_import_match/app", Variant::Indexed, [](benchmark::State &state, auto n) {
    const std::filesystem::path dir = prepared(n);
    const std::string file = (dir / "statement.csv").string();
    InDir in(dir);
    std::size_t matched = 0, lines = 0;
    for (auto _ : state) {
      const Reviewed r = readAndMatch(file, kBank);
      lines = r.statement.lines.size();
      matched = 0;
      for (const reconcile::LineMatch &m : r.matches)
        matched += m.state == reconcile::State::Matched;
    }
    state.counters["lines"] = static_cast<double>(lines);
    state.counters["matched"] = static_cast<double>(matched);
  });
  registerPerSizeOnce(
      "bank_import_apply/app", Variant::Indexed, [](benchmark::State &state, auto n) {
        const std::filesystem::path dir = prepared(n);
        const std::string file = (dir / "statement.csv").string();
        const std::filesystem::path copy = dir.parent_path() / (dir.filename().string() + "-apply");
        std::size_t ticked = 0;
        for (auto _ : state) {
          state.PauseTiming();
          std::filesystem::remove_all(copy);
          std::filesystem::create_directories(copy);
          std::filesystem::copy_file(dir / "brenvik.db", copy / "brenvik.db");
          // The copy on the disk before the clock runs: the Apply's own fsync
          // would otherwise write the whole copied file.
          flushToDisk(copy / "brenvik.db");
          InDir in(copy);
          Reviewed r = readAndMatch(file, kBank);
          reconcile::ApplyInput input;
          input.acId = kBank;
          input.statement = &r.statement;
          input.keys = r.keys;
          input.fileName = "statement.csv";
          input.importedAt = "2026-01-01 00:00:00";
          // Every line ticked: an equal pick is taken as the bookkeeper would.
          std::vector<bool> taken(r.book.size(), false);
          for (const reconcile::LineMatch &m : r.matches)
            if (m.book)
              taken[*m.book] = true;
          for (std::size_t i = 0; i < r.matches.size(); ++i) {
            std::optional<std::size_t> b = r.matches[i].book;
            for (const std::size_t c : r.matches[i].candidates)
              if (!b && !taken[c])
                b = c;
            if (!b)
              continue;
            taken[*b] = true;
            input.choices.push_back({i, r.book[*b], {}});
          }
          SQLite::Database conn = db::open();
          state.ResumeTiming();
          if (reconcile::apply(conn, input) != reconcile::ApplyResult::Applied)
            state.SkipWithError("the Apply did not go through");
          state.PauseTiming();
          ticked = input.choices.size();
          state.ResumeTiming();
        }
        state.counters["ticked"] = static_cast<double>(ticked);
      });
  return true;
}();

} // namespace
