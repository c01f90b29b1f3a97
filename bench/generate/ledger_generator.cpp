#include "ledger_generator.h"

#include "numbers.h"
#include "schema.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string_view>
#include <vector>

namespace gen {
namespace {

namespace sql {
// Two accounts a business adds to the seeded chart, so that every account type carries lines.
constexpr const char *insertAccount =
    "INSERT INTO chartac (ac_id, ac_name, ac_type, statement_type) VALUES (?, ?, ?, ?)";
constexpr const char *chart = "SELECT ac_id, ac_name, ac_type FROM chartac ORDER BY id";
constexpr const char *insertLine =
    "INSERT INTO gl_tran (ac_id, ac_name, year, month, day, date, jr_no, amount, description,"
    " txt1) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";
constexpr const char *glTranIndexes =
    "SELECT name FROM sqlite_master WHERE type = 'index' AND tbl_name = ? AND sql IS NOT NULL"
    " ORDER BY name";
} // namespace sql

struct AddedAccount {
  const char *code, *name, *acType, *statementType;
};
constexpr std::array<AddedAccount, 2> kAddedAccounts{{
    {"1450", "Deposits & Prepayments", "Other Debtors", "Balance Sheet"},
    {"2050", "Sundry Creditors", "Other Creditors", "Balance Sheet"},
}};

constexpr std::string_view kBank = "1200";

__extension__ typedef unsigned __int128 Wide;

// xoshiro256** seeded through splitmix64: the same seed gives the same ledger on every machine,
// which the standard library's distributions do not promise.
class Rng {
public:
  explicit Rng(std::uint64_t seed) {
    for (auto &word : s_) {
      seed += 0x9e3779b97f4a7c15ULL;
      std::uint64_t z = seed;
      z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
      z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
      word = z ^ (z >> 31);
    }
  }
  std::uint64_t next() {
    const std::uint64_t result = rotl(s_[1] * 5, 7) * 9;
    const std::uint64_t t = s_[1] << 17;
    s_[2] ^= s_[0];
    s_[3] ^= s_[1];
    s_[1] ^= s_[2];
    s_[0] ^= s_[3];
    s_[2] ^= t;
    s_[3] = rotl(s_[3], 45);
    return result;
  }
  /// Uniform in [0, n).
  std::uint64_t below(std::uint64_t n) {
    return static_cast<std::uint64_t>((static_cast<Wide>(next()) * n) >> 64);
  }
  /// Uniform in [lo, hi].
  std::int64_t between(std::int64_t lo, std::int64_t hi) {
    return lo + static_cast<std::int64_t>(below(static_cast<std::uint64_t>(hi - lo + 1)));
  }
  bool percent(int p) { return below(100) < static_cast<std::uint64_t>(p); }

private:
  static std::uint64_t rotl(std::uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
  std::array<std::uint64_t, 4> s_{};
};

// One kind of everyday posting. With a master account the journal screen writes a pair whose
// descriptions carry the other side's name; without one the user saves two single lines with
// opposite amounts and the same description.
struct Kind {
  int weight;
  std::vector<const char *> accounts; // one is chosen per posting
  const char *master;                 // master account code, or nullptr
  const char *partner;                // the other side of a single-line pair
  int sign;                           // sign of the amount on the account line
  std::int64_t low, high;             // amount band in whole currency units
  std::vector<const char *> descriptions;
};

const std::vector<Kind> &kinds() {
  static const std::vector<Kind> k{
      {150,
       {"1100"},
       "4000",
       nullptr,
       +1,
       5,
       900,
       {"Cash sales", "Counter sales", "Walk-in sales"}},
      {120,
       {"1200"},
       "4000",
       nullptr,
       +1,
       50,
       6000,
       {"Sales deposit", "Card settlement", "Online transfer sales"}},
      {90, {"1400"}, "4000", nullptr, +1, 100, 9000, {"Invoice INV-#", "Credit sales INV-#"}},
      {80,
       {"1400"},
       "1200",
       nullptr,
       -1,
       100,
       9000,
       {"Receipt from customer", "Cheque received OR-#"}},
      {80,
       {"2000"},
       "5000",
       nullptr,
       -1,
       100,
       7000,
       {"Supplier bill PB-#", "Purchase invoice PB-#"}},
      {50, {"1100"}, "5000", nullptr, -1, 5, 600, {"Cash purchase", "Market purchase"}},
      {40, {"1200"}, "5000", nullptr, -1, 50, 4000, {"Purchase paid by transfer"}},
      {70, {"2000"}, "1200", nullptr, +1, 100, 7000, {"Payment to supplier", "Cheque issued PV-#"}},
      {25, {"6200"}, "1200", nullptr, +1, 1500, 9000, {"Salary"}},
      {15,
       {"6300"},
       "1200",
       nullptr,
       +1,
       80,
       1800,
       {"Electricity and water", "Telephone and internet"}},
      {12, {"6510", "6520"}, "1200", nullptr, +1, 40, 1200, {"Statutory contribution"}},
      {15,
       {"6000", "6400", "6500", "6530"},
       "1200",
       nullptr,
       +1,
       20,
       3000,
       {"Office bills", "Service charge", "Insurance premium"}},
      {50,
       {"6000", "6400", "6500"},
       "1100",
       nullptr,
       +1,
       3,
       250,
       {"Petty cash", "Petty cash voucher PC-#"}},
      {15, {"1200"}, "1100", nullptr, +1, 200, 3000, {"Cash deposited to bank"}},
      {20, {"1300"}, "1200", nullptr, +1, 100, 5000, {"Stock purchase"}},
      {10, {"4100"}, "1200", nullptr, -1, 5, 800, {"Interest received", "Rebate received"}},
      {2, {"3000"}, "1200", nullptr, -1, 5000, 50000, {"Capital injection"}},
      {5, {"3200"}, "1100", nullptr, +1, 100, 2000, {"Owner drawing"}},
      {1, {"2100"}, "1200", nullptr, -1, 10000, 80000, {"Term loan drawdown"}},
      {8, {"2100"}, "1200", nullptr, +1, 500, 3000, {"Loan instalment"}},
      {3, {"1500", "1510", "1600"}, "1200", nullptr, +1, 500, 20000, {"Asset purchase"}},
      {10, {"6300"}, nullptr, "2200", +1, 50, 1500, {"Accrued utilities"}},
      {9, {"2200"}, nullptr, "6300", +1, 50, 1500, {"Accrual reversed"}},
      {8, {"1450"}, nullptr, "1200", +1, 50, 2000, {"Deposit paid"}},
      {6, {"1200"}, nullptr, "1450", +1, 50, 2000, {"Deposit refunded"}},
      {6, {"1200"}, nullptr, "2050", +1, 50, 2000, {"Advance received"}},
      {5, {"2050"}, nullptr, "1200", +1, 50, 2000, {"Advance settled"}},
      {1, {"3100"}, nullptr, "3200", +1, 1000, 9000, {"Drawings closed to retained earning"}},
  };
  return k;
}

struct Account {
  std::string name;
  std::string journalName; // Type group:Account type:code name
};

// The top-level names are the ones hledger reads account types from.
std::string journalGroup(std::string_view acType) {
  static const std::map<std::string_view, std::string_view> group{
      {"Current Assets", "Assets"},
      {"Account Receivables", "Assets"},
      {"Other Debtors", "Assets"},
      {"Non Current Assets", "Assets"},
      {"Current Liabilities", "Liabilities"},
      {"Account Payables", "Liabilities"},
      {"Other Creditors", "Liabilities"},
      {"Non Current Liabilities", "Liabilities"},
      {"Equity", "Equity"},
      {"Income", "Income"},
      {"Cost of Good Sold", "Expenses"},
      {"Expense", "Expenses"},
  };
  const auto it = group.find(acType);
  if (it == group.end())
    throw std::runtime_error("account type without a journal group: " + std::string(acType));
  return std::string(it->second);
}

// An amount in cents as the journal writes it: fixed two places.
void appendCents(std::string &out, std::int64_t cents) {
  if (cents < 0) {
    out += '-';
    cents = -cents;
  }
  char buf[32];
  auto res = std::to_chars(buf, buf + sizeof buf, cents / 100);
  out.append(buf, res.ptr);
  out += '.';
  out += static_cast<char>('0' + (cents % 100) / 10);
  out += static_cast<char>('0' + cents % 10);
}

void appendPadded(std::string &out, int value, int width) {
  char buf[16];
  auto res = std::to_chars(buf, buf + sizeof buf, value);
  for (auto len = res.ptr - buf; len < width; ++len)
    out += '0';
  out.append(buf, res.ptr);
}

std::string twoDigits(int v) {
  std::string s;
  appendPadded(s, v, 2);
  return s;
}

// Amounts: mostly small, a few large; about a third in whole units, as people type them.
std::int64_t drawCents(Rng &rng, std::int64_t low, std::int64_t high) {
  const std::int64_t span = high - low;
  std::int64_t top = high;
  const auto band = rng.below(10);
  if (band < 6)
    top = low + span / 10;
  else if (band < 9)
    top = low + span / 3;
  const std::int64_t units = rng.between(low, std::max(low, top));
  if (rng.percent(35))
    return units * 100;
  return units * 100 + rng.between(0, 99);
}

struct LineOut {
  const std::string *code;
  std::int64_t cents;
  std::string description;
};

struct Posting {
  int dateIndex;
  std::string jrNo;
  std::string description; // as typed, for the journal's payee
  std::vector<LineOut> lines;
  std::int64_t editCents = 0; // a later correction of the first line alone
};

class JournalFile {
public:
  explicit JournalFile(const std::string &path) {
    if (path.empty())
      return;
    file_.reset(std::fopen(path.c_str(), "wb"));
    if (!file_)
      throw std::runtime_error("cannot write " + path);
    buf_.reserve(1 << 20);
  }
  bool enabled() const { return file_ != nullptr; }
  std::string &buffer() { return buf_; }
  void flushIfFull() {
    if (buf_.size() > (1 << 20) - 4096)
      flush();
  }
  void close() {
    if (!file_)
      return;
    flush();
    if (std::fclose(file_.release()) != 0)
      throw std::runtime_error("cannot finish the journal file");
  }

private:
  void flush() {
    if (std::fwrite(buf_.data(), 1, buf_.size(), file_.get()) != buf_.size())
      throw std::runtime_error("cannot write the journal file");
    buf_.clear();
  }
  struct Closer {
    void operator()(std::FILE *f) const { std::fclose(f); }
  };
  std::unique_ptr<std::FILE, Closer> file_;
  std::string buf_;
};

std::vector<std::string> indexNames(SQLite::Database &db) {
  SQLite::Statement q(db, sql::glTranIndexes);
  q.bind(1, "gl_tran");
  std::vector<std::string> names;
  while (q.executeStep())
    names.push_back(q.getColumn(0).getString());
  return names;
}

// An index name can only be spliced into DDL, not bound; it comes from the file itself.
std::string quotedName(const std::string &name) {
  std::string out = "\"";
  for (char c : name)
    out += c == '"' ? std::string("\"\"") : std::string(1, c);
  return out + "\"";
}

} // namespace

Summary generate(const Options &o) {
  if (o.lines < 0 || o.years < 1 || o.firstYear < 1000 || o.firstYear + o.years > 10000)
    throw std::invalid_argument("lines must be >= 0, years >= 1 and the years four digits");
  if (std::filesystem::exists(o.dbPath))
    throw std::runtime_error(o.dbPath + " exists already");

  SQLite::Database db(o.dbPath, SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
  schema::initialise(db, o.password);
  // Building the indexes and the totals once after the rows is several times faster than
  // keeping them up to date row by row; they are made again below by the same schema code.
  const std::vector<std::string> indexes = indexNames(db);
  for (const std::string &name : indexes)
    db.exec("DROP INDEX " + quotedName(name));
  schema::dropTotals(db);
  {
    SQLite::Statement add(db, sql::insertAccount);
    for (const AddedAccount &a : kAddedAccounts) {
      add.bind(1, a.code);
      add.bind(2, a.name);
      add.bind(3, a.acType);
      add.bind(4, a.statementType);
      add.exec();
      add.reset();
    }
  }
  std::map<std::string, Account, std::less<>> chart;
  {
    SQLite::Statement q(db, sql::chart);
    while (q.executeStep()) {
      const std::string code = q.getColumn(0).getString();
      const std::string name = q.getColumn(1).getString();
      const std::string type = q.getColumn(2).getString();
      chart[code] = {name, journalGroup(type) + ":" + type + ":" + code + " " + name};
    }
  }
  auto account = [&](std::string_view code) -> const std::pair<const std::string, Account> & {
    const auto it = chart.find(code);
    if (it == chart.end())
      throw std::runtime_error("the chart has no account " + std::string(code));
    return *it;
  };

  db.exec("PRAGMA synchronous = OFF");
  db.exec("PRAGMA journal_mode = MEMORY");
  db.exec("PRAGMA cache_size = -262144");

  Rng rng(o.seed);
  const auto &ks = kinds();
  int totalWeight = 0;
  for (const Kind &k : ks)
    totalWeight += k.weight;

  const std::int64_t postings = (o.lines + 1) / 2;
  const int datesCount = o.years * 12 * 28;
  // A few corrections that leave their date unbalanced, and one that is off by less than 0.50.
  const std::int64_t editsWanted = postings == 0 ? 0 : 4 + o.lines / 250000;
  std::set<std::int64_t> editAt;
  for (std::int64_t j = 0; j < editsWanted && j < postings; ++j)
    editAt.insert((j * 2 + 1) * postings / (editsWanted * 2 + 1));
  const std::int64_t nearlyAt = postings > 0 ? postings * 2 / 3 + 1 : -1;
  std::set<int> editedDates;

  Summary summary;
  JournalFile journal(o.journalPath);
  SQLite::Transaction tx(db);
  SQLite::Statement insert(db, sql::insertLine);
  std::int64_t counter = 1000;

  for (std::int64_t p = 0; p < postings; ++p) {
    Posting post;
    // Mostly entered day by day; now and then a slip posted weeks late.
    post.dateIndex = static_cast<int>(p * datesCount / std::max<std::int64_t>(postings, 1));
    if (rng.percent(2))
      post.dateIndex = std::max(0, post.dateIndex - static_cast<int>(rng.between(1, 45)));
    if (!rng.percent(4)) {
      post.jrNo = "JV";
      appendPadded(post.jrNo, static_cast<int>(p + 1), 6);
    }

    std::int64_t pick =
        static_cast<std::int64_t>(rng.below(static_cast<std::uint64_t>(totalWeight)));
    const Kind *kind = &ks.front();
    for (const Kind &k : ks) {
      if (pick < k.weight) {
        kind = &k;
        break;
      }
      pick -= k.weight;
    }
    const auto &acct = account(kind->accounts[rng.below(kind->accounts.size())]);
    std::string desc = kind->descriptions[rng.below(kind->descriptions.size())];
    if (const auto hash = desc.find('#'); hash != std::string::npos)
      desc.replace(hash, 1, std::to_string(++counter));
    post.description = desc;
    const std::int64_t cents = kind->sign * drawCents(rng, kind->low, kind->high);

    if (kind->master) {
      const auto &master = account(kind->master);
      LineOut own{&acct.first, cents, desc + " " + master.second.name};
      LineOut other{&master.first, -cents, desc + " " + acct.second.name};
      // The debit line of a pair is written first.
      if (cents > 0)
        post.lines = {own, other};
      else
        post.lines = {other, own};
    } else {
      const auto &partner = account(kind->partner);
      post.lines = {{&acct.first, cents, desc}, {&partner.first, -cents, desc}};
    }
    const bool edited = editAt.count(p) && !editedDates.count(post.dateIndex);
    const bool nearly = p == nearlyAt && !editedDates.count(post.dateIndex) && !editAt.count(p);
    if (edited) {
      post.editCents = 100 * rng.between(5, 500);
      ++summary.unbalancedDates;
    } else if (nearly) {
      post.editCents = 30;
      ++summary.nearlyBalancedDates;
    }
    if (edited || nearly)
      editedDates.insert(post.dateIndex);

    const int year = o.firstYear + post.dateIndex / (12 * 28);
    const int month = post.dateIndex % (12 * 28) / 28 + 1;
    const int day = post.dateIndex % 28 + 1;
    const std::string yearText = std::to_string(year);
    const std::string monthText = twoDigits(month);
    const std::string dayText = twoDigits(day);
    const std::string date = yearText + monthText + dayText;
    // Bank lines more than two months before the end have been ticked off but for a few stale
    // cheques; of the last two months the bank has cleared less than half.
    const bool settled = post.dateIndex < datesCount - 56;

    std::vector<bool> cleared(post.lines.size(), false);
    for (std::size_t i = 0; i < post.lines.size(); ++i) {
      const LineOut &line = post.lines[i];
      const std::int64_t stored = line.cents + (i == 0 ? post.editCents : 0);
      const std::string amount = numbers::amountText(static_cast<double>(stored) / 100.0);
      insert.bindNoCopy(1, *line.code);
      insert.bindNoCopy(2, chart.find(*line.code)->second.name);
      insert.bindNoCopy(3, yearText);
      insert.bindNoCopy(4, monthText);
      insert.bindNoCopy(5, dayText);
      insert.bindNoCopy(6, date);
      insert.bindNoCopy(7, post.jrNo);
      insert.bindNoCopy(8, amount);
      insert.bindNoCopy(9, line.description);
      insert.bind(10);
      if (*line.code == kBank) {
        ++summary.bankLines;
        const auto roll = rng.below(1000);
        if (settled ? roll < 997 : roll < 400) {
          insert.bind(10, "x");
          cleared[i] = true;
          ++summary.ticked;
        } else if (roll % 2 == 0) {
          insert.bind(10, ""); // ticked once, then taken back
        }
      }
      insert.exec();
      insert.reset();
      ++summary.lines;
    }
    ++summary.postings;

    if (journal.enabled()) {
      std::string &out = journal.buffer();
      out.append(yearText).append("-").append(monthText).append("-").append(dayText);
      if (!post.jrNo.empty())
        out.append(" (").append(post.jrNo).append(")");
      out.append(" ").append(post.description).append("\n");
      for (std::size_t i = 0; i < post.lines.size(); ++i) {
        const LineOut &line = post.lines[i];
        out.append(cleared[i] ? "    * " : "    ");
        out.append(chart.find(*line.code)->second.journalName).append("  ");
        appendCents(out, line.cents);
        out += '\n';
      }
      if (post.editCents != 0) {
        // The correction changed one line only; the journal keeps the pair balanced and carries
        // the difference on a virtual posting of the same account.
        out.append("    (")
            .append(chart.find(*post.lines[0].code)->second.journalName)
            .append(")  ");
        appendCents(out, post.editCents);
        out.append("  ; corrected later\n");
      }
      out += '\n';
      journal.flushIfFull();
    }
  }
  tx.commit();
  journal.close();

  if (o.indexes) {
    schema::createGlTran(db); // the indexes, and the totals with them
    if (indexNames(db) != indexes)
      throw std::runtime_error("the indexes of gl_tran were not made again");
  } else if (o.totals) {
    schema::createTotals(db);
  }
  if (!o.totals)
    schema::dropTotals(db);
  return summary;
}

} // namespace gen
