// OFX 1.x (SGML) and 2.x (XML) through libofx. libofx hands amounts over as doubles and dates
// as times in the local zone, so the exact amount and the calendar date are taken from the
// file's own text of the same transaction (found by a scan of the STMTTRN aggregates in file
// order), and each is checked against what libofx read before it is used.

#include "bankfile.h"
#include "bankfile_text.h"

#include <libofx/libofx.h>

#include <QDir>
#include <QFile>
#include <QTemporaryFile>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace bankfile {

namespace {

/// Transactions handed to libofx at a time.
constexpr std::size_t kChunkLines = 2000;

struct ScannedLine {
  int line = 0;
  std::size_t begin = 0, end = 0; ///< the bytes of the aggregate, from '<' to after '>'

  std::string amount;
  std::string date;
  bool hasAmount = false;
  bool hasDate = false;
};

struct Scan {
  std::vector<ScannedLine> lines;
  std::string balance;
  std::string balanceDate;
  int balanceLine = 0;
  bool hasBalance = false;
  int lists = 0; ///< BANKTRANLIST aggregates: more than one is more than one statement
};

bool sameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size())
    return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i];
    if (x >= 'a' && x <= 'z')
      x = static_cast<char>(x - 'a' + 'A');
    if (x != b[i])
      return false;
  }
  return true;
}

std::string where(int line) { return "line " + std::to_string(line); }

/// The aggregates that carry the figures, and the element texts inside them. SGML leaves the
/// end tags of elements out (the text runs to the line's end or the next tag); XML closes them.
Scan scan(const std::string &bytes) {
  Scan out;
  int line = 1;
  std::size_t counted = 0; // bytes whose newlines are in `line`
  bool inLine = false;
  bool inBalance = false;
  bool closed = false;
  std::size_t pos = 0;
  const auto lineAt = [&](std::size_t at) {
    for (; counted < at; ++counted)
      if (bytes[counted] == '\n')
        ++line;
    return line;
  };
  while ((pos = bytes.find('<', pos)) != std::string::npos) {
    const std::size_t end = bytes.find('>', pos);
    if (end == std::string::npos)
      throw ReadError(where(lineAt(pos)) + ": a tag that is not closed (the file is cut short?)");
    std::string_view tag(bytes.data() + pos + 1, end - pos - 1);
    const int at = lineAt(pos);
    const std::size_t tagBegin = pos;
    pos = end + 1;
    if (tag.empty() || tag[0] == '?' || tag[0] == '!')
      continue;
    const bool closing = tag[0] == '/';
    if (closing)
      tag.remove_prefix(1);
    tag = text::trimmed(tag.substr(0, tag.find_first_of(" \t\r\n")));
    const auto value = [&] {
      const std::size_t stop = bytes.find_first_of("<\r\n", pos);
      return std::string(text::trimmed(std::string_view(bytes).substr(
          pos, (stop == std::string::npos ? bytes.size() : stop) - pos)));
    };
    if (sameName(tag, "STMTTRN")) {
      if (!closing) {
        if (inLine)
          throw ReadError(where(at) + ": a STMTTRN begins before the one of " +
                          where(out.lines.back().line) + " has ended");
        inLine = true;
        out.lines.push_back({});
        out.lines.back().line = at;
        out.lines.back().begin = tagBegin;
      } else if (inLine) {
        inLine = false;
        out.lines.back().end = pos;
      }
    } else if (sameName(tag, "BANKTRANLIST")) {
      out.lists += closing ? 0 : 1;
    } else if (sameName(tag, "LEDGERBAL")) {
      inBalance = !closing;
      if (!closing) {
        out.hasBalance = true;
        out.balanceLine = at;
      }
    } else if (closing) {
      if (sameName(tag, "OFX"))
        closed = true;
    } else if (inLine && sameName(tag, "TRNAMT")) {
      out.lines.back().amount = value();
      out.lines.back().hasAmount = true;
    } else if (inLine && sameName(tag, "DTPOSTED")) {
      out.lines.back().date = value();
      out.lines.back().hasDate = true;
    } else if (inBalance && sameName(tag, "BALAMT")) {
      out.balance = value();
    } else if (inBalance && sameName(tag, "DTASOF")) {
      out.balanceDate = value();
    }
  }
  if (inLine)
    throw ReadError(where(out.lines.back().line) +
                    ": the STMTTRN that begins here does not end (the file is cut short?)");
  if (!closed)
    throw ReadError("the file ends before </OFX> (it is cut short?)");
  return out;
}

/// OFX writes amounts with a point or, as some banks do, a decimal comma.
std::optional<numbers::Decimal> ofxAmount(std::string s) {
  if (s.find(',') != std::string::npos && s.find('.') == std::string::npos)
    s[s.find(',')] = '.';
  return text::plainAmount(s);
}

/// The calendar date of an OFX date-time (YYYYMMDD, then the time and zone, if any).
std::string ofxDate(std::string_view s) {
  return text::isoDate(text::digitsValue(s, 0, 4), text::digitsValue(s, 4, 2),
                       text::digitsValue(s, 6, 2));
}

bool sameFigure(const numbers::Decimal &exact, double read) {
  return std::fabs(exact.toDouble() - read) <= 1e-9 * std::fmax(1.0, std::fabs(read));
}

struct LibofxRead {
  struct Line {
    double amount = 0;
    bool amountValid = false;
    std::string fitid, name, memo, checkNumber;
  };
  std::vector<Line> lines;
  std::string account, currency;
  double balance = 0;
  bool balanceValid = false;
  bool twoAccounts = false;
};

std::string field(const char *s, int valid) { return valid ? text::asUtf8(s) : std::string(); }

int onAccount(const OfxAccountData data, void *user) {
  auto &r = *static_cast<LibofxRead *>(user);
  if (data.account_number_valid) {
    const std::string account = field(data.account_number, data.account_number_valid);
    r.twoAccounts = r.twoAccounts || (!r.account.empty() && account != r.account);
    r.account = account;
  }
  if (r.currency.empty() && data.currency_valid)
    r.currency = field(data.currency, data.currency_valid);
  return 0;
}

int onStatement(const OfxStatementData data, void *user) {
  auto &r = *static_cast<LibofxRead *>(user);
  if (data.currency_valid)
    r.currency = field(data.currency, data.currency_valid);
  if (data.ledger_balance_valid) {
    r.balance = data.ledger_balance;
    r.balanceValid = true;
  }
  return 0;
}

int onTransaction(const OfxTransactionData data, void *user) {
  auto &r = *static_cast<LibofxRead *>(user);
  LibofxRead::Line l;
  l.amount = data.amount;
  l.amountValid = data.amount_valid != 0;
  l.fitid = field(data.fi_id, data.fi_id_valid);
  l.name = field(data.name, data.name_valid);
  l.memo = field(data.memo, data.memo_valid);
  l.checkNumber = field(data.check_number, data.check_number_valid);
  r.lines.push_back(std::move(l));
  return 0;
}

std::string fileBytes(const std::string &path) {
  QFile f(QString::fromStdString(path));
  if (!f.open(QIODevice::ReadOnly))
    throw ReadError("the file " + path + " cannot be opened: " + f.errorString().toStdString());
  std::string bytes(static_cast<std::size_t>(f.size()), '\0');
  if (f.read(bytes.data(), f.size()) != f.size())
    throw ReadError("the file " + path + " cannot be read: " + f.errorString().toStdString());
  return bytes;
}

} // namespace

Statement readOfx(const std::string &path, const Tick &tick) {
  Statement st;
  st.format = Format::Ofx;
  const std::string bytes = fileBytes(path);
  st.fileHash = text::sha256Hex(bytes);
  const Scan found = scan(bytes);
  if (found.lines.empty())
    throw ReadError("the statement holds no lines");

  // The file's own figures first, so that a fault is named by its line before libofx reads.
  std::vector<StatementLine> lines;
  lines.reserve(found.lines.size());
  for (const ScannedLine &s : found.lines) {
    if (!s.hasAmount)
      throw ReadError(where(s.line) + ": the STMTTRN has no TRNAMT");
    const std::optional<numbers::Decimal> amount = ofxAmount(s.amount);
    if (!amount)
      throw ReadError(where(s.line) + ": the amount \"" + s.amount + "\" does not read");
    if (!s.hasDate)
      throw ReadError(where(s.line) + ": the STMTTRN has no DTPOSTED");
    StatementLine out;
    out.date = ofxDate(s.date);
    if (out.date.empty())
      throw ReadError(where(s.line) + ": the date \"" + s.date + "\" does not read");
    out.amount = *amount;
    out.sourceLine = s.line;
    lines.push_back(std::move(out));
  }
  std::optional<numbers::Decimal> balance;
  if (found.hasBalance && !found.balance.empty()) {
    balance = ofxAmount(found.balance);
    if (!balance)
      throw ReadError(where(found.balanceLine) + ": the balance \"" + found.balance +
                      "\" does not read");
  }

  // Quiet: the reasons that matter are given in the ReadError.
  ofx_PARSER_msg = ofx_DEBUG_msg = ofx_DEBUG1_msg = ofx_DEBUG2_msg = ofx_DEBUG3_msg =
      ofx_DEBUG4_msg = ofx_DEBUG5_msg = ofx_STATUS_msg = ofx_INFO_msg = ofx_WARNING_msg =
          ofx_ERROR_msg = 0;
  LibofxRead r;
  // Each part's transactions join the file's figures at once, so that libofx's texts are held
  // for one part only.
  std::size_t done = 0;
  const auto parse = [&](const std::string &file, std::size_t count) {
    r.lines.clear();
    LibofxContextPtr ctx = libofx_get_new_context();
    ofx_set_account_cb(ctx, onAccount, &r);
    ofx_set_statement_cb(ctx, onStatement, &r);
    ofx_set_transaction_cb(ctx, onTransaction, &r);
    const int rc = libofx_proc_file(ctx, file.c_str(), OFX);
    libofx_free_context(ctx);
    if (rc != 0)
      throw ReadError("the OFX file does not parse (libofx stopped on it)");
    if (r.lines.size() != count)
      throw ReadError("libofx read " + std::to_string(r.lines.size()) +
                      " transactions where the file has " + std::to_string(count) + " STMTTRN");
    for (std::size_t i = 0; i < count; ++i) {
      StatementLine &out = lines[done + i];
      const LibofxRead::Line &l = r.lines[i];
      if (!l.amountValid || !sameFigure(out.amount, l.amount))
        throw ReadError(where(out.sourceLine) + ": libofx read another amount than \"" +
                        found.lines[done + i].amount + "\"");
      out.reference = l.fitid;
      out.checkNumber = l.checkNumber;
      out.counterparty = l.name;
      out.description = l.name;
      if (!l.memo.empty() && l.memo != l.name)
        out.description += (out.description.empty() ? "" : " ") + l.memo;
    }
    done += count;
  };
  if (found.lists != 1 || found.lines.size() <= kChunkLines) {
    parse(path, lines.size());
  } else {
    // libofx's time grows with the square of a statement's transactions (10,000 take about a
    // second, 20,000 four), so a long statement goes to it in parts: the file's own envelope
    // around each run of transactions. That also lets Cancel stop between the parts.
    const std::string_view all(bytes);
    const std::string_view head = all.substr(0, found.lines.front().begin);
    const std::string_view tail = all.substr(found.lines.back().end);
    QTemporaryFile part(QDir::tempPath() + QStringLiteral("/brenvik-ofx-XXXXXX"));
    if (!part.open())
      throw ReadError("no temporary file for the OFX reader: " + part.errorString().toStdString());
    const std::string partPath = part.fileName().toStdString();
    for (std::size_t from = 0; from < found.lines.size(); from += kChunkLines) {
      const std::size_t to = std::min(found.lines.size(), from + kChunkLines) - 1;
      const std::string_view body =
          all.substr(found.lines[from].begin, found.lines[to].end - found.lines[from].begin);
      part.resize(0);
      part.seek(0);
      for (const std::string_view piece : {head, body, tail})
        if (part.write(piece.data(), static_cast<qint64>(piece.size())) !=
            static_cast<qint64>(piece.size()))
          throw ReadError("the OFX reader's temporary file cannot be written");
      if (!part.flush())
        throw ReadError("the OFX reader's temporary file cannot be written");
      parse(partPath, to - from + 1);
      if (tick && !tick(static_cast<std::int64_t>(done)))
        throw Cancelled();
    }
  }
  if (r.twoAccounts)
    throw ReadError("the file holds statements of more than one account");
  st.account = r.account;
  st.currency = r.currency;
  st.lines = std::move(lines);
  if (balance) {
    if (r.balanceValid && !sameFigure(*balance, r.balance))
      throw ReadError(where(found.balanceLine) + ": libofx read another balance than \"" +
                      found.balance + "\"");
    st.closingBalance = *balance;
    st.closingDate = ofxDate(found.balanceDate);
  }
  return st;
}

} // namespace bankfile
