// OFX 1.x (SGML) and 2.x (XML) through libofx. libofx hands amounts over as doubles and dates
// as times in the local zone, so the exact amount and the calendar date are taken from the
// file's own text of the same transaction (found by a scan of the STMTTRN aggregates in file
// order), and each is checked against what libofx read before it is used.

#include "bankfile.h"
#include "bankfile_text.h"

#include <libofx/libofx.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <sstream>

namespace bankfile {

namespace {

struct ScannedLine {
  int line = 0;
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
Scan scan(const std::string &bytes, const Tick &tick) {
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
        if (tick && out.lines.size() % 2048 == 0 &&
            !tick(static_cast<std::int64_t>(out.lines.size())))
          throw Cancelled();
      } else {
        inLine = false;
      }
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
  Tick tick;
  bool cancelled = false;
};

std::string field(const char *s, int valid) { return valid ? text::asUtf8(s) : std::string(); }

int onAccount(const OfxAccountData data, void *user) {
  auto &r = *static_cast<LibofxRead *>(user);
  if (r.account.empty() && data.account_number_valid)
    r.account = field(data.account_number, data.account_number_valid);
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
  // libofx cannot be stopped from a callback: the rest is read and then dropped.
  if (r.tick && !r.cancelled && r.lines.size() % 2048 == 0 &&
      !r.tick(static_cast<std::int64_t>(r.lines.size())))
    r.cancelled = true;
  return 0;
}

std::string fileBytes(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  if (!in)
    throw ReadError("the file " + path + " cannot be opened");
  std::ostringstream s;
  s << in.rdbuf();
  if (in.bad())
    throw ReadError("the file " + path + " cannot be read");
  return std::move(s).str();
}

} // namespace

Statement readOfx(const std::string &path, const Tick &tick) {
  Statement st;
  st.format = Format::Ofx;
  Scan found;
  {
    const std::string bytes = fileBytes(path);
    st.fileHash = text::sha256Hex(bytes);
    found = scan(bytes, tick);
  }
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
  r.tick = tick;
  LibofxContextPtr ctx = libofx_get_new_context();
  ofx_set_account_cb(ctx, onAccount, &r);
  ofx_set_statement_cb(ctx, onStatement, &r);
  ofx_set_transaction_cb(ctx, onTransaction, &r);
  const int rc = libofx_proc_file(ctx, path.c_str(), OFX);
  libofx_free_context(ctx);
  if (r.cancelled)
    throw Cancelled();
  if (rc != 0)
    throw ReadError("the OFX file does not parse (libofx stopped on it)");
  if (r.lines.size() != found.lines.size())
    throw ReadError("libofx read " + std::to_string(r.lines.size()) +
                    " transactions where the file has " + std::to_string(found.lines.size()) +
                    " STMTTRN");

  st.account = r.account;
  st.currency = r.currency;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    StatementLine &out = lines[i];
    const LibofxRead::Line &l = r.lines[i];
    if (!l.amountValid || !sameFigure(out.amount, l.amount))
      throw ReadError(where(out.sourceLine) + ": libofx read another amount than \"" +
                      found.lines[i].amount + "\"");
    out.reference = l.fitid;
    out.checkNumber = l.checkNumber;
    out.counterparty = l.name;
    out.description = l.name;
    if (!l.memo.empty() && l.memo != l.name)
      out.description += (out.description.empty() ? "" : " ") + l.memo;
  }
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
