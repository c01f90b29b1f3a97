// CSV as banks export it, through libcsv, and the column mapping that turns its table into a
// statement. The mapping is guessed from the headings and the data; what the data leaves open
// (a date that reads both as day/month and as month/day, only "1,234"-shaped figures) is
// reported so that the user is asked.

#include "bankfile.h"
#include "bankfile_text.h"

#include <csv.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <functional>
#include <map>
#include <sstream>

namespace bankfile {

namespace {

constexpr std::array<char, 3> kSeparators = {',', ';', '\t'};
/// The separator is chosen on the file's first lines: enough to see the table's shape.
constexpr std::size_t kSampleLines = 400;
/// The mapping of a long file is guessed on its first lines.
constexpr std::size_t kGuessLines = 5000;

std::string where(int line) { return "line " + std::to_string(line); }

int onlyBlanksAreSpace(unsigned char c) { return c == ' ' ? 1 : 0; }

/// Feeds libcsv one line at a time, so that each record knows the line it starts on.
class Parser {
public:
  using Sink = std::function<void(std::vector<std::string> &&fields, int line)>;
  Parser(char separator, bool latin1, Sink sink, const Tick &tick)
      : latin1_(latin1), sink_(std::move(sink)), tick_(tick) {
    if (csv_init(&p_, CSV_STRICT | CSV_STRICT_FINI | CSV_APPEND_NULL) != 0)
      throw ReadError("the CSV reader cannot start");
    csv_set_delim(&p_, static_cast<unsigned char>(separator));
    csv_set_space_func(&p_, onlyBlanksAreSpace);
  }
  ~Parser() { csv_free(&p_); }
  Parser(const Parser &) = delete;
  Parser &operator=(const Parser &) = delete;

  /// Parses `bytes` up to `maxLines` lines (0: all). Throws ReadError when `strict`; else stops
  /// quietly at a fault (the separator's trial on a sample).
  bool run(std::string_view bytes, std::size_t maxLines, bool strict) {
    std::size_t pos = 0;
    int line = 0;
    while (pos < bytes.size() && (maxLines == 0 || static_cast<std::size_t>(line) < maxLines)) {
      // A line ends at LF, CR LF or a lone CR, as libcsv ends a record.
      std::size_t end = bytes.find_first_of("\r\n", pos);
      if (end == std::string_view::npos)
        end = bytes.size();
      else
        end += bytes[end] == '\r' && end + 1 < bytes.size() && bytes[end + 1] == '\n' ? 2u : 1u;
      const std::string_view chunk = bytes.substr(pos, end - pos);
      ++line;
      line_ = line;
      // libcsv skips a line of blanks (only ' ' counts as one here) and starts a record on
      // anything else, a tab too.
      if (awaitingStart_ && chunk.find_first_not_of(" \r\n") != std::string_view::npos) {
        start_ = line;
        awaitingStart_ = false;
      }
      if (csv_parse(&p_, chunk.data(), chunk.size(), onField, onRecord, this) != chunk.size()) {
        if (!strict)
          return false;
        throw ReadError(where(line) + ": the CSV does not parse (" + csv_strerror(csv_error(&p_)) +
                        ")");
      }
      pos = end;
    }
    if (maxLines != 0 && pos < bytes.size()) {
      fields_.clear();
      return true; // a sample: the record cut at its end is dropped
    }
    if (csv_fini(&p_, onField, onRecord, this) != 0) {
      if (!strict)
        return false;
      throw ReadError(where(start_) +
                      ": a quoted field that begins here does not end (the file is cut short?)");
    }
    return true;
  }

private:
  static void onField(void *data, std::size_t len, void *self) {
    auto &me = *static_cast<Parser *>(self);
    const std::string_view s(data ? static_cast<const char *>(data) : "", data ? len : 0);
    me.fields_.push_back(me.latin1_ ? text::latin1ToUtf8(s) : std::string(s));
  }
  static void onRecord(int, void *self) {
    auto &me = *static_cast<Parser *>(self);
    me.sink_(std::move(me.fields_), me.start_);
    me.fields_.clear();
    me.awaitingStart_ = true;
    if (me.tick_ && ++me.records_ % 2048 == 0 && !me.tick_(me.records_))
      throw Cancelled();
  }

  csv_parser p_{};
  bool latin1_;
  Sink sink_;
  Tick tick_;
  std::int64_t records_ = 0;
  std::vector<std::string> fields_;
  int line_ = 0;
  int start_ = 1;
  bool awaitingStart_ = true;
};

Parser::Sink intoTable(CsvTable &t) {
  return [&t](std::vector<std::string> &&fields, int line) {
    t.records.push_back(std::move(fields));
    t.recordLine.push_back(line);
  };
}

/// The most frequent field count of more than one field, and how many records have it.
std::pair<std::size_t, std::size_t> tableShape(const std::vector<std::vector<std::string>> &rs) {
  std::map<std::size_t, std::size_t> counts;
  for (const auto &r : rs)
    if (r.size() > 1)
      ++counts[r.size()];
  std::pair<std::size_t, std::size_t> best{0, 0};
  for (const auto &[fields, n] : counts)
    if (n > best.second || (n == best.second && fields > best.first))
      best = {fields, n};
  return best;
}

std::string lower(std::string_view s) {
  std::string out(s);
  for (char &c : out)
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// ---- dates ----

/// D.M.YYYY or D/M/YYYY with one or two digits for day and month, the year last.
bool splitDate(std::string_view s, char sep, int &first, int &second, int &year) {
  const std::size_t a = s.find(sep);
  if (a == std::string_view::npos || a == 0 || a > 2)
    return false;
  const std::size_t b = s.find(sep, a + 1);
  if (b == std::string_view::npos || b - a - 1 == 0 || b - a - 1 > 2)
    return false;
  first = text::digitsValue(s, 0, a);
  second = text::digitsValue(s, a + 1, b - a - 1);
  const std::string_view rest = s.substr(b + 1);
  // A time may follow the date after a blank.
  const std::size_t yearEnd = rest.find(' ');
  if ((yearEnd == std::string_view::npos ? rest.size() : yearEnd) != 4)
    return false;
  year = text::digitsValue(rest, 0, 4);
  return first >= 0 && second >= 0 && year >= 0;
}

std::string readDate(std::string_view raw, DateForm form) {
  const std::string_view s = text::trimmed(raw);
  int a = 0, b = 0, y = 0;
  switch (form) {
  case DateForm::Iso:
    if (s.size() < 10 || s[4] != '-' || s[7] != '-' ||
        (s.size() > 10 && s[10] != ' ' && s[10] != 'T'))
      return {};
    return text::isoDate(text::digitsValue(s, 0, 4), text::digitsValue(s, 5, 2),
                         text::digitsValue(s, 8, 2));
  case DateForm::DayDotMonth:
    return splitDate(s, '.', a, b, y) ? text::isoDate(y, b, a) : std::string();
  case DateForm::DayMonthSlash:
    return splitDate(s, '/', a, b, y) ? text::isoDate(y, b, a) : std::string();
  case DateForm::MonthDaySlash:
    return splitDate(s, '/', a, b, y) ? text::isoDate(y, a, b) : std::string();
  }
  return {};
}

constexpr std::array<DateForm, 4> kForms = {DateForm::Iso, DateForm::DayDotMonth,
                                            DateForm::DayMonthSlash, DateForm::MonthDaySlash};

// ---- amounts ----

struct Figure {
  bool negative = false;
  std::string body; // digits and marks only
};

/// A figure without the currency some banks write beside it: a sign (€, $, £) or an ISO code.
std::string_view withoutCurrency(std::string_view s) {
  const auto code = [](std::string_view c) {
    return c.size() == 3 &&
           std::all_of(c.begin(), c.end(), [](char x) { return x >= 'A' && x <= 'Z'; });
  };
  for (const std::string_view mark :
       {std::string_view("\xE2\x82\xAC"), std::string_view("$"), std::string_view("\xC2\xA3")}) {
    if (s.substr(0, mark.size()) == mark)
      return text::trimmed(s.substr(mark.size()));
    if (s.size() >= mark.size() && s.substr(s.size() - mark.size()) == mark)
      return text::trimmed(s.substr(0, s.size() - mark.size()));
  }
  if (s.size() > 4 && code(s.substr(0, 3)) && s[3] == ' ')
    return text::trimmed(s.substr(4));
  if (s.size() > 4 && code(s.substr(s.size() - 3)) && s[s.size() - 4] == ' ')
    return text::trimmed(s.substr(0, s.size() - 4));
  return s;
}

/// The sign and the digits with their marks: a leading sign, a trailing minus or brackets, blanks
/// (also no-break spaces) and apostrophes between the digits dropped. nullopt when anything
/// else is left.
std::optional<Figure> figure(std::string_view raw) {
  std::string_view s = withoutCurrency(text::trimmed(raw));
  Figure f;
  if (s.size() >= 2 && s.front() == '(' && s.back() == ')') {
    f.negative = true;
    s = text::trimmed(s.substr(1, s.size() - 2));
  }
  if (!s.empty() && (s.front() == '-' || s.front() == '+')) {
    f.negative = f.negative != (s.front() == '-');
    s = text::trimmed(s.substr(1));
  } else if (!s.empty() && s.back() == '-') {
    f.negative = !f.negative;
    s = text::trimmed(s.substr(0, s.size() - 1));
  }
  bool digit = false;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    if (c >= '0' && c <= '9') {
      digit = true;
      f.body += c;
    } else if (c == '.' || c == ',') {
      f.body += c;
    } else if (c == ' ' || c == '\'') {
      continue;
    } else if (c == '\xC2' && i + 1 < s.size() && s[i + 1] == '\xA0') {
      ++i;
    } else {
      return std::nullopt;
    }
  }
  if (!digit)
    return std::nullopt;
  return f;
}

/// The exact value of a figure with the given decimal mark; the other mark may only group the
/// whole part in threes.
std::optional<numbers::Decimal> readFigure(std::string_view raw, DecimalMark mark) {
  const std::optional<Figure> f = figure(raw);
  if (!f)
    return std::nullopt;
  const char decimal = mark == DecimalMark::Comma ? ',' : '.';
  const char group = mark == DecimalMark::Comma ? '.' : ',';
  const std::string &b = f->body;
  const std::size_t point = b.find(decimal);
  if (point != std::string::npos && b.find_first_of(".,", point + 1) != std::string::npos)
    return std::nullopt;
  const std::string whole = b.substr(0, point);
  const std::string fraction = point == std::string::npos ? "" : b.substr(point + 1);
  std::string digits;
  std::size_t groupStart = 0;
  bool grouped = false;
  for (std::size_t i = 0; i <= whole.size(); ++i) {
    if (i == whole.size() || whole[i] == group) {
      const std::size_t len = i - groupStart;
      if (i < whole.size() || grouped) {
        if (grouped ? len != 3 : (len == 0 || len > 3))
          return std::nullopt;
      }
      if (i < whole.size())
        grouped = true;
      digits += whole.substr(groupStart, len);
      groupStart = i + 1;
    }
  }
  std::string plain = (f->negative ? "-" : "") + (digits.empty() ? "0" : digits);
  if (point != std::string::npos)
    plain += "." + (fraction.empty() ? "0" : fraction);
  return text::plainAmount(plain);
}

/// How a figure's marks vote for the decimal mark: +1 point, -1 comma, 0 undecided ("1,234").
int markVote(const Figure &f) {
  const std::string &b = f.body;
  const std::size_t dot = b.rfind('.'), comma = b.rfind(',');
  if (dot != std::string::npos && comma != std::string::npos)
    return dot > comma ? 1 : -1;
  const std::size_t at = dot != std::string::npos ? dot : comma;
  if (at == std::string::npos)
    return 0;
  const char c = b[at];
  if (std::count(b.begin(), b.end(), c) > 1)
    return c == '.' ? -1 : 1; // repeated: it groups thousands
  const std::size_t after = b.size() - at - 1;
  if (after == 3 || after == 0)
    return 0;
  return c == '.' ? 1 : -1;
}

// ---- headings ----

bool headingHas(const std::string &heading, std::initializer_list<const char *> words) {
  const std::string h = lower(heading);
  for (const char *w : words) {
    const std::string word(w);
    std::size_t at = 0;
    while ((at = h.find(word, at)) != std::string::npos) {
      const bool startOk = at == 0 || !std::isalpha(static_cast<unsigned char>(h[at - 1]));
      const std::size_t end = at + word.size();
      const bool endOk = end == h.size() || !std::isalpha(static_cast<unsigned char>(h[end]));
      // Long words may stand inside a compound ("Buchungsdatum"); short ones only alone.
      if ((startOk && endOk) || word.size() >= 5)
        return true;
      at = end;
    }
  }
  return false;
}

const std::initializer_list<const char *> kDateWords = {"date",  "datum", "booking", "buchung",
                                                        "fecha", "data",  "posted"};
const std::initializer_list<const char *> kBalanceWords = {"balance", "saldo", "kontostand",
                                                           "solde"};
const std::initializer_list<const char *> kDebitWords = {
    "debit", "withdrawal", "paid out", "money out", "out", "soll", "belastung", "ausgang"};
const std::initializer_list<const char *> kCreditWords = {
    "credit", "deposit", "paid in", "money in", "in", "haben", "gutschrift", "eingang"};
const std::initializer_list<const char *> kAmountWords = {"amount",  "betrag",  "bedrag",
                                                          "montant", "importe", "umsatz"};
const std::initializer_list<const char *> kDescriptionWords = {
    "description", "details",          "memo",         "narrative", "text",       "payee",
    "purpose",     "verwendungszweck", "omschrijving", "libelle",   "particulars"};
const std::initializer_list<const char *> kReferenceWords = {
    "reference", "ref", "referenz", "transaction id", "id", "fitid", "kenmerk"};

bool blank(const std::string &s) { return text::trimmed(s).empty(); }

const std::string &cellOf(const std::vector<std::string> &r, int col) {
  static const std::string none;
  return col >= 0 && static_cast<std::size_t>(col) < r.size() ? r[static_cast<std::size_t>(col)]
                                                              : none;
}

/// The records that hold the lines: after the heading row, with the table's field count.
std::size_t expectedFields(const CsvTable &t, const CsvMapping &m) {
  if (m.headerRow >= 0 && static_cast<std::size_t>(m.headerRow) < t.records.size())
    return t.records[static_cast<std::size_t>(m.headerRow)].size();
  return tableShape(t.records).first;
}

} // namespace

namespace {

/// The text after a BOM, whether it is Latin-1 and its separator, as readCsv finds them.
CsvTable shapeOf(std::string_view &body) {
  CsvTable table;
  if (body.substr(0, 3) == "\xEF\xBB\xBF")
    body.remove_prefix(3);
  if (body.find('\0') != std::string_view::npos)
    throw ReadError("the file is not a text file (it holds NUL bytes)");
  table.latin1 = !text::isValidUtf8(body);
  std::size_t bestScore = 0, bestFields = 0;
  for (const char sep : kSeparators) {
    CsvTable trial;
    Parser p(sep, false, intoTable(trial), Tick());
    p.run(body, kSampleLines, false);
    const auto [fields, n] = tableShape(trial.records);
    if (n > bestScore || (n == bestScore && n > 0 && fields > bestFields)) {
      bestScore = n;
      bestFields = fields;
      table.separator = sep;
    }
  }
  return table;
}

} // namespace

CsvTable readCsv(const std::string &bytes, const Tick &tick) {
  std::string_view body(bytes);
  CsvTable table = shapeOf(body);
  table.fileHash = text::sha256Hex(bytes);
  Parser p(table.separator, table.latin1, intoTable(table), tick);
  p.run(body, 0, true);
  if (table.records.empty())
    throw ReadError("the file holds no table");
  return table;
}

std::string dateFormText(DateForm form) {
  switch (form) {
  case DateForm::Iso: return "YYYY-MM-DD";
  case DateForm::DayDotMonth: return "DD.MM.YYYY";
  case DateForm::DayMonthSlash: return "DD/MM/YYYY";
  case DateForm::MonthDaySlash: return "MM/DD/YYYY";
  }
  return {};
}

CsvGuess guessMapping(const CsvTable &table) {
  CsvGuess g;
  CsvMapping &m = g.mapping;
  const std::size_t fields = tableShape(table.records).first;
  const auto &rs = table.records;
  if (fields < 2)
    return g;

  const auto hasDate = [](const std::string &cell) {
    return std::any_of(kForms.begin(), kForms.end(),
                       [&](DateForm f) { return !readDate(cell, f).empty(); });
  };
  const auto hasFigure = [&hasDate](const std::string &cell) {
    return !hasDate(cell) && figure(cell).has_value();
  };
  // The heading row: the first of the table's width followed by a record of dates and figures.
  std::size_t first = rs.size();
  for (std::size_t r = 0; r < rs.size(); ++r) {
    if (rs[r].size() != fields)
      continue;
    const bool dataHere = std::any_of(rs[r].begin(), rs[r].end(), hasDate) &&
                          std::any_of(rs[r].begin(), rs[r].end(), hasFigure);
    if (dataHere) {
      m.headerRow = -1;
      first = r;
      break;
    }
    if (r + 1 < rs.size() && rs[r + 1].size() == fields &&
        std::any_of(rs[r + 1].begin(), rs[r + 1].end(), hasDate) &&
        std::any_of(rs[r + 1].begin(), rs[r + 1].end(), hasFigure)) {
      m.headerRow = static_cast<int>(r);
      first = r + 1;
      break;
    }
  }
  if (first == rs.size())
    return g;
  const std::vector<std::string> noHeadings(fields);
  const std::vector<std::string> &heads =
      m.headerRow >= 0 ? rs[static_cast<std::size_t>(m.headerRow)] : noHeadings;

  // What each column holds, over the data rows.
  struct Column {
    std::size_t filled = 0, dates = 0, figures = 0, length = 0;
    std::array<bool, 4> forms{true, true, true, true};
  };
  std::vector<Column> cols(fields);
  int votes = 0;
  bool undecided = false; // a figure such as "1,234" that reads either way
  std::size_t rows = 0;
  for (std::size_t r = first; r < rs.size(); ++r) {
    if (rs[r].size() != fields)
      continue;
    ++rows;
    for (std::size_t c = 0; c < fields; ++c) {
      const std::string &cell = rs[r][c];
      if (blank(cell))
        continue;
      Column &col = cols[c];
      ++col.filled;
      col.length += cell.size();
      bool anyForm = false;
      for (std::size_t f = 0; f < kForms.size(); ++f) {
        const bool reads = !readDate(cell, kForms[f]).empty();
        col.forms[f] = col.forms[f] && reads;
        anyForm = anyForm || reads;
      }
      if (anyForm)
        ++col.dates;
      else if (const auto fig = figure(cell)) {
        ++col.figures;
        const int vote = markVote(*fig);
        votes += vote;
        undecided = undecided || (vote == 0 && fig->body.find_first_of(".,") != std::string::npos);
      }
    }
  }
  const auto isDates = [&](std::size_t c) {
    return cols[c].filled > 0 && cols[c].dates == cols[c].filled;
  };
  const auto isFigures = [&](std::size_t c) {
    return cols[c].filled > 0 && cols[c].figures == cols[c].filled;
  };
  const auto pick = [&](auto test, std::initializer_list<const char *> words) {
    for (std::size_t c = 0; c < fields; ++c)
      if (test(c) && headingHas(heads[c], words))
        return static_cast<int>(c);
    return -1;
  };

  m.dateColumn = pick(isDates, kDateWords);
  for (std::size_t c = 0; m.dateColumn < 0 && c < fields; ++c)
    if (isDates(c))
      m.dateColumn = static_cast<int>(c);
  if (m.dateColumn >= 0) {
    const auto &forms = cols[static_cast<std::size_t>(m.dateColumn)].forms;
    if (forms[0])
      m.dateForm = DateForm::Iso;
    else if (forms[1])
      m.dateForm = DateForm::DayDotMonth;
    else if (forms[2] && forms[3]) {
      m.dateForm = DateForm::DayMonthSlash;
      g.dateFormOpen = true;
    } else
      m.dateForm = forms[3] ? DateForm::MonthDaySlash : DateForm::DayMonthSlash;
  }
  m.decimalMark = votes < 0 ? DecimalMark::Comma : DecimalMark::Point;
  // Whole figures only leave nothing to ask.
  g.decimalMarkOpen = votes == 0 && undecided;

  m.balanceColumn = pick(isFigures, kBalanceWords);
  const auto figureNot = [&](std::size_t c) {
    return isFigures(c) && static_cast<int>(c) != m.balanceColumn;
  };
  m.amountColumn = pick(figureNot, kAmountWords);
  if (m.amountColumn < 0) {
    m.debitColumn = pick(figureNot, kDebitWords);
    m.creditColumn =
        pick([&](std::size_t c) { return figureNot(c) && static_cast<int>(c) != m.debitColumn; },
             kCreditWords);
    if (m.debitColumn < 0 || m.creditColumn < 0) {
      m.debitColumn = m.creditColumn = -1;
      // Without telling headings: two figure columns of which each row fills one are money out
      // and money in, in that order; else the first figure column is the amount.
      std::vector<std::size_t> figs;
      for (std::size_t c = 0; c < fields; ++c)
        if (figureNot(c) || (cols[c].filled < rows && cols[c].figures == cols[c].filled &&
                             cols[c].filled > 0 && static_cast<int>(c) != m.balanceColumn))
          figs.push_back(c);
      if (figs.size() >= 2 && cols[figs[0]].filled + cols[figs[1]].filled == rows &&
          cols[figs[0]].filled < rows) {
        m.debitColumn = static_cast<int>(figs[0]);
        m.creditColumn = static_cast<int>(figs[1]);
      } else if (!figs.empty()) {
        m.amountColumn = static_cast<int>(figs[0]);
        if (m.balanceColumn < 0 && figs.size() >= 2 && cols[figs[1]].filled == rows)
          m.balanceColumn = static_cast<int>(figs[1]);
      }
    }
  }
  const auto used = [&](std::size_t c) {
    const int i = static_cast<int>(c);
    return i == m.dateColumn || i == m.amountColumn || i == m.debitColumn || i == m.creditColumn ||
           i == m.balanceColumn;
  };
  const auto free = [&](std::size_t c) { return !used(c) && cols[c].filled > 0; };
  m.descriptionColumn = pick(free, kDescriptionWords);
  m.referenceColumn =
      pick([&](std::size_t c) { return free(c) && static_cast<int>(c) != m.descriptionColumn; },
           kReferenceWords);
  if (m.descriptionColumn < 0) {
    std::size_t longest = 0;
    for (std::size_t c = 0; c < fields; ++c)
      if (free(c) && static_cast<int>(c) != m.referenceColumn && !isDates(c) && !isFigures(c) &&
          cols[c].length > longest) {
        longest = cols[c].length;
        m.descriptionColumn = static_cast<int>(c);
      }
  }
  return g;
}

namespace {

/// The statement's lines from the table's records as they come, so that a long file need not be
/// held as a table. Records of another width under the table (a closing note) are no lines of
/// it; above a table without headings they are skipped.
class LineMaker {
public:
  LineMaker(const CsvMapping &m, std::size_t fields)
      : m_(m), fields_(fields), form_(dateFormText(m.dateForm)) {
    if (m.dateColumn < 0)
      throw ReadError("no column of the file holds the dates");
    if (m.amountColumn < 0 && m.debitColumn < 0 && m.creditColumn < 0)
      throw ReadError("no column of the file holds the amounts");
  }

  void add(const std::vector<std::string> &rec, int line) {
    if (std::all_of(rec.begin(), rec.end(), blank))
      return;
    if (rec.size() != fields_) {
      if (!(st_.lines.empty() && m_.headerRow < 0) && !odd_)
        odd_ = where(line) + ": " + std::to_string(rec.size()) + " fields where the table has " +
               std::to_string(fields_);
      return;
    }
    if (odd_)
      throw ReadError(*odd_);
    StatementLine l;
    const std::string &date = cellOf(rec, m_.dateColumn);
    l.date = readDate(date, m_.dateForm);
    if (l.date.empty())
      throw ReadError(where(line) + ": the date \"" + date + "\" does not read as " + form_);
    const auto amountOf = [&](int col) -> std::optional<numbers::Decimal> {
      const std::string &cell = cellOf(rec, col);
      if (blank(cell))
        return std::nullopt;
      const std::optional<numbers::Decimal> v = readFigure(cell, m_.decimalMark);
      if (!v)
        throw ReadError(where(line) + ": the amount \"" + cell + "\" does not read");
      return v;
    };
    if (m_.amountColumn >= 0) {
      const auto v = amountOf(m_.amountColumn);
      if (!v)
        throw ReadError(where(line) + ": the line has no amount");
      l.amount = *v;
    } else {
      const auto out = amountOf(m_.debitColumn), in = amountOf(m_.creditColumn);
      if (!out && !in)
        throw ReadError(where(line) + ": the line has no amount");
      const auto magnitude = [](const numbers::Decimal &d) { return d.sign() < 0 ? -d : d; };
      l.amount =
          (in ? magnitude(*in) : numbers::Decimal()) - (out ? magnitude(*out) : numbers::Decimal());
    }
    if (m_.balanceColumn >= 0) {
      lastBalance_ = amountOf(m_.balanceColumn);
      if (st_.lines.empty())
        firstBalance_ = lastBalance_;
    }
    l.description = std::string(text::trimmed(cellOf(rec, m_.descriptionColumn)));
    l.reference = std::string(text::trimmed(cellOf(rec, m_.referenceColumn)));
    l.sourceLine = line;
    st_.lines.push_back(std::move(l));
  }

  Statement finish(std::string fileHash) {
    if (st_.lines.empty())
      throw ReadError("the statement holds no lines");
    st_.format = Format::Csv;
    st_.fileHash = std::move(fileHash);
    // Banks list newest first or oldest first: the closing balance is the newest line's.
    const bool newestFirst = st_.lines.front().date > st_.lines.back().date;
    st_.closingDate = newestFirst ? st_.lines.front().date : st_.lines.back().date;
    if (m_.balanceColumn >= 0) {
      st_.closingBalance = newestFirst ? firstBalance_ : lastBalance_;
      if (!st_.closingBalance)
        throw ReadError(where(st_.lines[newestFirst ? 0 : st_.lines.size() - 1].sourceLine) +
                        ": the closing line gives no balance");
    }
    return std::move(st_);
  }

private:
  const CsvMapping &m_;
  std::size_t fields_;
  std::string form_;
  Statement st_;
  std::optional<std::string> odd_; ///< a record of another width, an error if lines follow
  std::optional<numbers::Decimal> firstBalance_, lastBalance_;
};

} // namespace

Statement applyMapping(const CsvTable &table, const CsvMapping &m) {
  LineMaker lines(m, expectedFields(table, m));
  const std::size_t from = m.headerRow >= 0 ? static_cast<std::size_t>(m.headerRow) + 1 : 0;
  for (std::size_t r = from; r < table.records.size(); ++r)
    lines.add(table.records[r],
              r < table.recordLine.size() ? table.recordLine[r] : static_cast<int>(r) + 1);
  return lines.finish(table.fileHash);
}

namespace {

CsvTable startOf(std::string_view &body) {
  CsvTable sample = shapeOf(body);
  Parser p(sample.separator, sample.latin1, intoTable(sample), Tick());
  p.run(body, kGuessLines, true);
  if (sample.records.empty())
    throw ReadError("the file holds no table");
  return sample;
}

} // namespace

CsvTable readCsvStart(const std::string &bytes) {
  std::string_view body(bytes);
  CsvTable t = startOf(body);
  t.fileHash = text::sha256Hex(bytes);
  return t;
}

CsvTable readCsvPreview(std::string bytes, bool cut) {
  if (!cut)
    return readCsv(bytes);
  for (int tries = 0;; ++tries) {
    const std::size_t end = bytes.find_last_of('\n');
    if (end == std::string::npos)
      return readCsv(bytes);
    bytes.resize(end + 1);
    try {
      return readCsv(bytes);
    } catch (const ReadError &) {
      if (tries >= 20)
        throw;
    }
    bytes.pop_back();
  }
}

namespace detail {

Statement readCsv(const std::string &bytes, const std::optional<CsvMapping> &given,
                  const Tick &tick) {
  std::string_view body(bytes);
  CsvTable sample = startOf(body);
  const CsvMapping m = given ? *given : guessMapping(sample).mapping;
  if (!given && (m.dateColumn < 0 || (m.amountColumn < 0 && m.debitColumn < 0)))
    throw ReadError("the file is neither OFX, camt.053 nor a CSV table of dates and amounts");
  const std::size_t fields = expectedFields(sample, m);
  const char separator = sample.separator;
  const bool latin1 = sample.latin1;
  sample = CsvTable();
  LineMaker lines(m, fields);
  int record = 0;
  Parser p(
      separator, latin1,
      [&](std::vector<std::string> &&rec, int line) {
        if (record++ > m.headerRow)
          lines.add(rec, line);
      },
      tick);
  p.run(body, 0, true);
  return lines.finish(text::sha256Hex(bytes));
}

} // namespace detail

namespace {

const char *formKey(DateForm f) {
  switch (f) {
  case DateForm::Iso: return "iso";
  case DateForm::DayDotMonth: return "dmy.";
  case DateForm::DayMonthSlash: return "dmy/";
  case DateForm::MonthDaySlash: return "mdy/";
  }
  return "iso";
}

} // namespace

std::string mappingText(const CsvMapping &m) {
  std::ostringstream s;
  s << "csv1;header=" << m.headerRow << ";date=" << m.dateColumn << ";form=" << formKey(m.dateForm)
    << ";amount=" << m.amountColumn << ";debit=" << m.debitColumn << ";credit=" << m.creditColumn
    << ";mark=" << (m.decimalMark == DecimalMark::Comma ? "comma" : "point")
    << ";description=" << m.descriptionColumn << ";reference=" << m.referenceColumn
    << ";balance=" << m.balanceColumn;
  return s.str();
}

std::optional<CsvMapping> mappingFromText(const std::string &text) {
  std::vector<std::string> parts;
  std::size_t at = 0;
  for (;;) {
    const std::size_t semi = text.find(';', at);
    parts.push_back(text.substr(at, semi == std::string::npos ? std::string::npos : semi - at));
    if (semi == std::string::npos)
      break;
    at = semi + 1;
  }
  if (parts.size() != 11 || parts[0] != "csv1")
    return std::nullopt;
  CsvMapping m;
  const auto value = [&](std::size_t i, const char *key) -> std::optional<std::string> {
    const std::string prefix = std::string(key) + "=";
    if (parts[i].compare(0, prefix.size(), prefix) != 0)
      return std::nullopt;
    return parts[i].substr(prefix.size());
  };
  const auto column = [&](std::size_t i, const char *key, int &to) {
    const auto v = value(i, key);
    if (!v || v->empty() || v->size() > 4)
      return false;
    if (*v == "-1") {
      to = -1;
      return true;
    }
    if (v->find_first_not_of("0123456789") != std::string::npos)
      return false;
    to = std::stoi(*v);
    return true;
  };
  if (!column(1, "header", m.headerRow) || !column(2, "date", m.dateColumn) ||
      !column(4, "amount", m.amountColumn) || !column(5, "debit", m.debitColumn) ||
      !column(6, "credit", m.creditColumn) || !column(8, "description", m.descriptionColumn) ||
      !column(9, "reference", m.referenceColumn) || !column(10, "balance", m.balanceColumn))
    return std::nullopt;
  const auto form = value(3, "form");
  const auto found = std::find_if(kForms.begin(), kForms.end(),
                                  [&](DateForm f) { return form && *form == formKey(f); });
  if (found == kForms.end())
    return std::nullopt;
  m.dateForm = *found;
  const auto mark = value(7, "mark");
  if (!mark || (*mark != "comma" && *mark != "point"))
    return std::nullopt;
  m.decimalMark = *mark == "comma" ? DecimalMark::Comma : DecimalMark::Point;
  return m;
}

} // namespace bankfile
