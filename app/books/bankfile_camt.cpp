// ISO 20022 camt.053 (bank-to-customer statement), versions 001.02 to 001.08, read as a stream.
// The versions differ in the namespace and a few paths: Sts is a text up to 001.07 and holds a
// Cd from 001.08; the parties' names sit under Dbtr/Nm up to 001.07 and Dbtr/Pty/Nm from 001.08.

#include "bankfile.h"
#include "bankfile_text.h"

#include <QBuffer>
#include <QXmlStreamReader>

namespace bankfile {

namespace {

const QString kNamespace = QStringLiteral("urn:iso:std:iso:20022:tech:xsd:camt.053.001.");

struct Entry {
  int ordinal = 0;
  qint64 line = 0;
  std::string amount, currency, sign, status, booking, value, servicerRef, entryRef, endToEnd;
  std::string remittance, additional, debtor, creditor;
  bool hasAmount = false;
};

struct Balance {
  qint64 line = 0;
  std::string code, amount, currency, sign, date;
};

std::string where(const Entry &e) {
  return "entry " + std::to_string(e.ordinal) + " (line " + std::to_string(e.line) + ")";
}

/// Dt holds "YYYY-MM-DD" (an xs:date, perhaps with a zone), DtTm "YYYY-MM-DDThh:mm:ss...".
std::string camtDate(std::string_view s) {
  if (s.size() < 10 || s[4] != '-' || s[7] != '-' ||
      (s.size() > 10 && s[10] != 'T' && s[10] != '+' && s[10] != '-' && s[10] != 'Z'))
    return {};
  return text::isoDate(text::digitsValue(s, 0, 4), text::digitsValue(s, 5, 2),
                       text::digitsValue(s, 8, 2));
}

/// An amount with its credit/debit indicator, signed as the bank account's ledger posts it:
/// CRDT (money in) positive.
numbers::Decimal signedAmount(const std::string &amount, const std::string &sign,
                              const std::string &what) {
  const std::optional<numbers::Decimal> a = text::plainAmount(amount);
  if (!a || amount.front() == '-' || amount.front() == '+')
    throw ReadError(what + ": the amount \"" + amount + "\" does not read");
  if (sign == "CRDT")
    return *a;
  if (sign == "DBIT")
    return -*a;
  throw ReadError(what + ": CdtDbtInd \"" + sign + "\" is neither CRDT nor DBIT");
}

void append(std::string &to, const std::string &more) {
  if (more.empty())
    return;
  if (!to.empty())
    to += ' ';
  to += more;
}

} // namespace

namespace detail {

Statement readCamt(QIODevice &in, const Tick &tick) {
  Statement st;
  st.format = Format::Camt053;
  QXmlStreamReader x(&in);
  // The open elements' names joined by '/', and where each ends in it: a path below an entry is
  // a view into it, never a new string.
  QString path;
  std::vector<qsizetype> ends;
  std::size_t stmtDepth = 0, entryDepth = 0, balanceDepth = 0; // 0: not inside
  QString content;
  Entry entry;
  Balance balance;
  std::string accountCurrency, iban, otherId;
  std::optional<std::string> statementAccount;
  int ordinal = 0;
  bool rootSeen = false;

  const auto below = [&](std::size_t depth) { return QStringView(path).mid(ends[depth - 1] + 1); };

  while (!x.atEnd()) {
    const QXmlStreamReader::TokenType token = x.readNext();
    if (token == QXmlStreamReader::StartElement) {
      const QStringView name = x.name();
      if (!rootSeen) {
        rootSeen = true;
        const QString ns = x.namespaceUri().toString();
        if (name != u"Document" || !ns.startsWith(kNamespace))
          throw ReadError("the XML file is not a camt.053 statement (its root is " +
                          name.toString().toStdString() + " in \"" + ns.toStdString() + "\")");
        const QString version = ns.mid(kNamespace.size());
        bool ok = false;
        const int v = version.toInt(&ok);
        if (!ok || version.size() != 2 || v < 2 || v > 8)
          throw ReadError("camt.053 version 001." + version.toStdString() +
                          " is not read (001.02 to 001.08 are)");
      }
      const qsizetype parentBegin = ends.size() >= 2 ? ends[ends.size() - 2] + 1 : 1;
      const QStringView parent =
          ends.empty() ? QStringView()
                       : QStringView(path).mid(parentBegin, ends.back() - parentBegin);
      path += u'/';
      path += name;
      ends.push_back(path.size());
      content.clear();
      const std::size_t d = ends.size();
      if (name == u"Stmt" && parent == u"BkToCstmrStmt") {
        stmtDepth = d;
        iban.clear();
        otherId.clear();
      } else if (stmtDepth && d == stmtDepth + 1 && name == u"Ntry") {
        entryDepth = d;
        entry = Entry();
        entry.ordinal = ++ordinal;
        entry.line = x.lineNumber();
      } else if (stmtDepth && d == stmtDepth + 1 && name == u"Bal") {
        balanceDepth = d;
        balance = Balance();
        balance.line = x.lineNumber();
      } else if (name == u"Amt" && entryDepth && d == entryDepth + 1) {
        entry.currency = x.attributes().value(QStringLiteral("Ccy")).toString().toStdString();
        entry.hasAmount = true;
      } else if (name == u"Amt" && balanceDepth && d == balanceDepth + 1) {
        balance.currency = x.attributes().value(QStringLiteral("Ccy")).toString().toStdString();
      }
    } else if (token == QXmlStreamReader::Characters) {
      content += x.text();
    } else if (token == QXmlStreamReader::EndElement) {
      const std::size_t d = ends.size();
      const std::string whole = content.toStdString();
      const std::string value(text::trimmed(whole));
      if (entryDepth && d > entryDepth) {
        const QStringView rel = below(entryDepth);
        if (rel == u"Amt")
          entry.amount = value;
        else if (rel == u"CdtDbtInd")
          entry.sign = value;
        else if (rel == u"Sts" || rel == u"Sts/Cd")
          entry.status = value.empty() ? entry.status : value;
        else if (rel == u"BookgDt/Dt" || rel == u"BookgDt/DtTm")
          entry.booking = value;
        else if (rel == u"ValDt/Dt" || rel == u"ValDt/DtTm")
          entry.value = value;
        else if (rel == u"AcctSvcrRef")
          entry.servicerRef = value;
        else if (rel == u"NtryRef")
          entry.entryRef = value;
        else if (rel == u"NtryDtls/TxDtls/Refs/EndToEndId" && entry.endToEnd.empty() &&
                 value != "NOTPROVIDED")
          entry.endToEnd = value;
        else if (rel == u"NtryDtls/TxDtls/RmtInf/Ustrd")
          append(entry.remittance, value);
        else if (rel == u"AddtlNtryInf")
          entry.additional = value;
        else if ((rel == u"NtryDtls/TxDtls/RltdPties/Dbtr/Nm" ||
                  rel == u"NtryDtls/TxDtls/RltdPties/Dbtr/Pty/Nm") &&
                 entry.debtor.empty())
          entry.debtor = value;
        else if ((rel == u"NtryDtls/TxDtls/RltdPties/Cdtr/Nm" ||
                  rel == u"NtryDtls/TxDtls/RltdPties/Cdtr/Pty/Nm") &&
                 entry.creditor.empty())
          entry.creditor = value;
      } else if (entryDepth && d == entryDepth) {
        entryDepth = 0;
        if (!entry.hasAmount)
          throw ReadError(where(entry) + ": the Ntry has no Amt");
        StatementLine l;
        l.amount = signedAmount(entry.amount, entry.sign, where(entry));
        if (st.currency.empty())
          st.currency = accountCurrency.empty() ? entry.currency : accountCurrency;
        if (!entry.currency.empty() && entry.currency != st.currency)
          throw ReadError(where(entry) + ": an amount in " + entry.currency +
                          " on a statement in " + st.currency);
        const std::string &date = entry.booking.empty() ? entry.value : entry.booking;
        if (date.empty())
          throw ReadError(where(entry) + ": the Ntry has neither BookgDt nor ValDt");
        l.date = camtDate(date);
        if (l.date.empty())
          throw ReadError(where(entry) + ": the date \"" + date + "\" does not read");
        l.reference = !entry.servicerRef.empty() ? entry.servicerRef
                      : !entry.entryRef.empty()  ? entry.entryRef
                                                 : entry.endToEnd;
        l.description = entry.remittance.empty() ? entry.additional : entry.remittance;
        // The other party: who paid in, or whom the bank paid.
        l.counterparty = l.amount.sign() >= 0 ? entry.debtor : entry.creditor;
        if (l.counterparty.empty())
          l.counterparty = l.amount.sign() >= 0 ? entry.creditor : entry.debtor;
        l.booked = entry.status.empty() || entry.status == "BOOK";
        l.sourceLine = entry.ordinal;
        st.lines.push_back(std::move(l));
        if (tick && st.lines.size() % 2048 == 0 &&
            !tick(static_cast<std::int64_t>(st.lines.size())))
          throw Cancelled();
      } else if (balanceDepth && d > balanceDepth) {
        const QStringView rel = below(balanceDepth);
        if (rel == u"Tp/CdOrPrtry/Cd")
          balance.code = value;
        else if (rel == u"Amt")
          balance.amount = value;
        else if (rel == u"CdtDbtInd")
          balance.sign = value;
        else if (rel == u"Dt/Dt" || rel == u"Dt/DtTm")
          balance.date = value;
      } else if (balanceDepth && d == balanceDepth) {
        balanceDepth = 0;
        if (balance.code == "CLBD") {
          const std::string what =
              "the closing balance (line " + std::to_string(balance.line) + ")";
          st.closingBalance = signedAmount(balance.amount, balance.sign, what);
          st.closingDate = camtDate(balance.date);
          if (!balance.date.empty() && st.closingDate.empty())
            throw ReadError(what + ": the date \"" + balance.date + "\" does not read");
          if (!balance.currency.empty() && !accountCurrency.empty() &&
              balance.currency != accountCurrency) {
            std::string message = what;
            message.append(": in ").append(balance.currency).append(" on an account in ");
            throw ReadError(message.append(accountCurrency));
          }
        }
      } else if (stmtDepth && d > stmtDepth) {
        const QStringView rel = below(stmtDepth);
        if (rel == u"Acct/Id/IBAN")
          iban = value;
        else if (rel == u"Acct/Id/Othr/Id")
          otherId = value;
        else if (rel == u"Acct/Ccy")
          accountCurrency = value;
      } else if (stmtDepth && d == stmtDepth) {
        stmtDepth = 0;
        const std::string account = iban.empty() ? otherId : iban;
        if (statementAccount && *statementAccount != account)
          throw ReadError("line " + std::to_string(x.lineNumber()) +
                          ": the file holds statements of two accounts (" + *statementAccount +
                          " and " + account + ")");
        statementAccount = account;
      }
      ends.pop_back();
      path.truncate(ends.empty() ? 0 : ends.back());
      content.clear();
    }
  }
  if (x.hasError())
    throw ReadError("line " + std::to_string(x.lineNumber()) + ", column " +
                    std::to_string(x.columnNumber()) + ": " + x.errorString().toStdString());
  if (!rootSeen)
    throw ReadError("the file holds no XML element");
  st.account = statementAccount.value_or("");
  if (st.lines.empty())
    throw ReadError("the statement holds no lines");
  return st;
}

} // namespace detail

Statement readCamt(const std::string &bytes, const Tick &tick) {
  QByteArray data = QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size()));
  QBuffer buffer(&data);
  buffer.open(QIODevice::ReadOnly);
  Statement st = detail::readCamt(buffer, tick);
  st.fileHash = text::sha256Hex(bytes);
  return st;
}

} // namespace bankfile
