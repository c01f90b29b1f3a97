// The bank's statement files: each format and version from small hand-written files, the bad
// inputs with the line or element they name, and the CSV mapping's guess on the shapes banks
// export.
#include "bankfile.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QFile>
#include <QTemporaryDir>

#include <string>
#include <vector>

namespace {

using bankfile::CsvMapping;
using bankfile::DateForm;
using bankfile::DecimalMark;
using bankfile::Format;
using bankfile::ReadError;
using bankfile::Statement;
using numbers::Decimal;

class Files {
public:
  std::string write(const std::string &name, const std::string &bytes) {
    const QString path = dir_.filePath(QString::fromStdString(name));
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes.data(), static_cast<qsizetype>(bytes.size()));
    return path.toStdString();
  }

private:
  QTemporaryDir dir_;
};

std::string sha256(const std::string &bytes) {
  return QCryptographicHash::hash(QByteArray::fromStdString(bytes), QCryptographicHash::Sha256)
      .toHex()
      .toStdString();
}

/// The message of the ReadError that `read` throws; fails when it throws none.
template <class F> std::string readError(F read) {
  try {
    read();
  } catch (const ReadError &e) {
    return e.what();
  }
  ADD_FAILURE() << "no ReadError";
  return {};
}

void expectLine(const bankfile::StatementLine &l, const std::string &date, const char *amount,
                const std::string &reference, const std::string &description) {
  EXPECT_EQ(l.date, date);
  EXPECT_EQ(l.amount, Decimal::parse(amount)) << l.amount.text() << " for " << amount;
  EXPECT_TRUE(l.amount.isExact());
  EXPECT_EQ(l.reference, reference);
  EXPECT_EQ(l.description, description);
}

// ---- OFX ----

const std::string kOfxHeader = "OFXHEADER:100\nDATA:OFXSGML\nVERSION:102\nSECURITY:NONE\n"
                               "ENCODING:USASCII\nCHARSET:1252\nCOMPRESSION:NONE\n"
                               "OLDFILEUID:NONE\nNEWFILEUID:NONE\n\n";

std::string ofx1(const std::string &transactions, const std::string &balance = "1234567.89") {
  return kOfxHeader +
         "<OFX>\n"
         "<SIGNONMSGSRSV1><SONRS><STATUS><CODE>0<SEVERITY>INFO</STATUS>"
         "<DTSERVER>20240131<LANGUAGE>ENG</SONRS></SIGNONMSGSRSV1>\n"
         "<BANKMSGSRSV1><STMTTRNRS><TRNUID>1<STATUS><CODE>0<SEVERITY>INFO</STATUS>\n"
         "<STMTRS><CURDEF>EUR\n"
         "<BANKACCTFROM><BANKID>123<ACCTID>NL91ABNA0417164300<ACCTTYPE>CHECKING"
         "</BANKACCTFROM>\n"
         "<BANKTRANLIST><DTSTART>20240101<DTEND>20240131\n" +
         transactions +
         "</BANKTRANLIST>\n"
         "<LEDGERBAL><BALAMT>" +
         balance +
         "<DTASOF>20240131</LEDGERBAL>\n"
         "</STMTRS></STMTTRNRS></BANKMSGSRSV1>\n</OFX>\n";
}

const std::string kOfx1Lines = "<STMTTRN>\n<TRNTYPE>DEBIT\n<DTPOSTED>20240105\n"
                               "<TRNAMT>-12345678901.23\n<FITID>F1\n<NAME>Hardware &amp; Co\n"
                               "<MEMO>invoice 77\n</STMTTRN>\n"
                               "<STMTTRN>\n<TRNTYPE>CHECK\n<DTPOSTED>20240131230000.000[-5:EST]\n"
                               "<TRNAMT>0.1\n<FITID>F2\n<CHECKNUM>1001\n<NAME>Deposit\n"
                               "</STMTTRN>\n";

TEST(Ofx, Version1SgmlReadsExactAmountsDatesAndTheBalance) {
  Files files;
  const std::string bytes = ofx1(kOfx1Lines);
  const std::string path = files.write("a.ofx", bytes);
  EXPECT_EQ(bankfile::sniff(bytes), Format::Ofx);
  const Statement st = bankfile::read(path);
  EXPECT_EQ(st.format, Format::Ofx);
  EXPECT_EQ(st.account, "NL91ABNA0417164300");
  EXPECT_EQ(st.currency, "EUR");
  EXPECT_EQ(st.fileHash, sha256(bytes));
  ASSERT_EQ(st.lines.size(), 2u);
  expectLine(st.lines[0], "2024-01-05", "-12345678901.23", "F1", "Hardware & Co invoice 77");
  EXPECT_EQ(st.lines[0].counterparty, "Hardware & Co");
  EXPECT_EQ(st.lines[0].sourceLine, 17);
  // The calendar day the bank wrote, whatever the zone says.
  expectLine(st.lines[1], "2024-01-31", "0.1", "F2", "Deposit");
  EXPECT_EQ(st.lines[1].checkNumber, "1001");
  EXPECT_EQ(st.lines[1].sourceLine, 25);
  ASSERT_TRUE(st.closingBalance);
  EXPECT_EQ(*st.closingBalance, Decimal::parse("1234567.89"));
  EXPECT_EQ(st.closingDate, "2024-01-31");

  // CHARSET:1252 names come out as UTF-8 ("Café €").
  std::string cp1252 = bytes;
  cp1252.replace(cp1252.find("<NAME>Deposit"), 13, "<NAME>Caf\xE9 \x80");
  EXPECT_EQ(bankfile::read(files.write("c.ofx", cp1252)).lines[1].description,
            "Caf\xC3\xA9 \xE2\x82\xAC");
}

TEST(Ofx, Version2XmlWithADecimalComma) {
  const std::string bytes =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<?OFX OFXHEADER=\"200\" VERSION=\"211\" SECURITY=\"NONE\" OLDFILEUID=\"NONE\" "
      "NEWFILEUID=\"NONE\"?>\n"
      "<OFX><SIGNONMSGSRSV1><SONRS><STATUS><CODE>0</CODE><SEVERITY>INFO</SEVERITY></STATUS>"
      "<DTSERVER>20240229</DTSERVER><LANGUAGE>ENG</LANGUAGE></SONRS></SIGNONMSGSRSV1>\n"
      "<CREDITCARDMSGSRSV1><CCSTMTTRNRS><TRNUID>1</TRNUID><STATUS><CODE>0</CODE>"
      "<SEVERITY>INFO</SEVERITY></STATUS>\n"
      "<CCSTMTRS><CURDEF>USD</CURDEF><CCACCTFROM><ACCTID>4111222233334444</ACCTID></CCACCTFROM>\n"
      "<BANKTRANLIST><DTSTART>20240201</DTSTART><DTEND>20240229</DTEND>\n"
      "<STMTTRN><TRNTYPE>CREDIT</TRNTYPE><DTPOSTED>20240229</DTPOSTED><TRNAMT>1,50</TRNAMT>"
      "<FITID>X2</FITID><NAME>Café</NAME></STMTTRN>\n"
      "</BANKTRANLIST><LEDGERBAL><BALAMT>-100.00</BALAMT><DTASOF>20240229</DTASOF></LEDGERBAL>\n"
      "</CCSTMTRS></CCSTMTTRNRS></CREDITCARDMSGSRSV1></OFX>\n";
  Files files;
  EXPECT_EQ(bankfile::sniff(bytes), Format::Ofx);
  const Statement st = bankfile::readOfx(files.write("b.qfx", bytes));
  EXPECT_EQ(st.account, "4111222233334444");
  EXPECT_EQ(st.currency, "USD");
  ASSERT_EQ(st.lines.size(), 1u);
  expectLine(st.lines[0], "2024-02-29", "1.5", "X2", "Café");
  EXPECT_EQ(st.lines[0].sourceLine, 7);
  EXPECT_EQ(*st.closingBalance, Decimal::parse("-100"));
}

TEST(Ofx, BadFilesNameTheirLine) {
  const std::string good = ofx1(kOfx1Lines);
  const struct {
    const char *what;
    std::string bytes;
    const char *message;
  } cases[] = {
      {"cut inside a transaction", good.substr(0, good.find("<FITID>F2")),
       "line 25: the STMTTRN that begins here does not end"},
      {"cut after the list", good.substr(0, good.find("<LEDGERBAL>")), "ends before </OFX>"},
      {"amount",
       ofx1("<STMTTRN><TRNTYPE>DEBIT<DTPOSTED>20240105<TRNAMT>12.5x<FITID>A\n"
            "</STMTTRN>\n"),
       "line 17: the amount \"12.5x\" does not read"},
      {"date", ofx1("<STMTTRN><TRNTYPE>DEBIT<DTPOSTED>20240230<TRNAMT>1<FITID>A\n</STMTTRN>\n"),
       "line 17: the date \"20240230\" does not read"},
      {"no amount", ofx1("<STMTTRN><TRNTYPE>DEBIT<DTPOSTED>20240105<FITID>A\n</STMTTRN>\n"),
       "line 17: the STMTTRN has no TRNAMT"},
      {"balance", ofx1(kOfx1Lines, "lots"), "line 34: the balance \"lots\" does not read"},
      {"empty statement", ofx1(""), "the statement holds no lines"},
      {"not OFX inside", kOfxHeader + "hello\n</OFX>\n", "the statement holds no lines"},
  };
  Files files;
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = files.write("bad.ofx", c.bytes);
    EXPECT_NE(readError([&] { bankfile::read(path); }).find(c.message), std::string::npos)
        << readError([&] { bankfile::read(path); });
  }
}

// ---- CAMT.053 ----

std::string camt(const std::string &version, const std::string &stmt) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<Document xmlns=\"urn:iso:std:iso:20022:tech:xsd:camt.053.001." +
         version + "\">\n<BkToCstmrStmt>\n<GrpHdr><MsgId>M1</MsgId></GrpHdr>\n<Stmt>\n" + stmt +
         "</Stmt>\n</BkToCstmrStmt>\n</Document>\n";
}

const std::string kAcct = "<Id>S1</Id><Acct><Id><IBAN>DE89370400440532013000</IBAN></Id>"
                          "<Ccy>EUR</Ccy></Acct>\n";

TEST(Camt, Version02DebitCreditAndClosingBalance) {
  const std::string bytes = camt(
      "02",
      kAcct +
          "<Bal><Tp><CdOrPrtry><Cd>OPBD</Cd></CdOrPrtry></Tp><Amt Ccy=\"EUR\">10.00</Amt>"
          "<CdtDbtInd>CRDT</CdtDbtInd><Dt><Dt>2024-01-01</Dt></Dt></Bal>\n"
          "<Bal><Tp><CdOrPrtry><Cd>CLBD</Cd></CdOrPrtry></Tp><Amt Ccy=\"EUR\">1234567.89</Amt>"
          "<CdtDbtInd>CRDT</CdtDbtInd><Dt><Dt>2024-01-31</Dt></Dt></Bal>\n"
          "<Ntry><NtryRef>N1</NtryRef><Amt Ccy=\"EUR\">455.60</Amt><CdtDbtInd>DBIT</CdtDbtInd>"
          "<Sts>BOOK</Sts><BookgDt><Dt>2024-01-05</Dt></BookgDt><ValDt><Dt>2024-01-06</Dt></ValDt>"
          "<AcctSvcrRef>BANK-1</AcctSvcrRef><NtryDtls><TxDtls><Refs><EndToEndId>E1</EndToEndId>"
          "</Refs><AmtDtls><TxAmt><Amt Ccy=\"EUR\">1.00</Amt></TxAmt></AmtDtls>"
          "<RltdPties><Dbtr><Nm>Brenvik Trading</Nm></Dbtr><Cdtr><Nm>City Power</Nm></Cdtr>"
          "</RltdPties><RmtInf><Ustrd>Electricity</Ustrd><Ustrd>January</Ustrd></RmtInf>"
          "</TxDtls></NtryDtls></Ntry>\n"
          "<Ntry><Amt Ccy=\"EUR\">0.1</Amt><CdtDbtInd>CRDT</CdtDbtInd><Sts>BOOK</Sts>"
          "<ValDt><Dt>2024-01-07</Dt></ValDt><NtryDtls><TxDtls><Refs>"
          "<EndToEndId>NOTPROVIDED</EndToEndId></Refs><RltdPties><Dbtr><Nm>A Customer</Nm>"
          "</Dbtr></RltdPties></TxDtls></NtryDtls><AddtlNtryInf>Interest</AddtlNtryInf></Ntry>\n");
  EXPECT_EQ(bankfile::sniff(bytes), Format::Camt053);
  const Statement st = bankfile::readCamt(bytes);
  EXPECT_EQ(st.format, Format::Camt053);
  EXPECT_EQ(st.account, "DE89370400440532013000");
  EXPECT_EQ(st.currency, "EUR");
  EXPECT_EQ(st.fileHash, sha256(bytes));
  ASSERT_EQ(st.lines.size(), 2u);
  // The booking date before the value date; the servicer's reference before the others; the
  // entry's own amount, not the one in its details.
  expectLine(st.lines[0], "2024-01-05", "-455.60", "BANK-1", "Electricity January");
  EXPECT_EQ(st.lines[0].counterparty, "City Power");
  expectLine(st.lines[1], "2024-01-07", "0.1", "", "Interest");
  EXPECT_EQ(st.lines[1].counterparty, "A Customer");
  EXPECT_TRUE(st.lines[0].booked && st.lines[1].booked);
  EXPECT_EQ(st.lines[1].sourceLine, 2);
  EXPECT_EQ(*st.closingBalance, Decimal::parse("1234567.89"));
  EXPECT_EQ(st.closingDate, "2024-01-31");
}

TEST(Camt, Version08StatusCodesDateTimesAndPartyNames) {
  const std::string bytes =
      camt("08",
           "<Id>S8</Id><Acct><Id><Othr><Id>00123456</Id></Othr></Id></Acct>\n"
           "<Bal><Tp><CdOrPrtry><Cd>CLBD</Cd></CdOrPrtry></Tp><Amt Ccy=\"CHF\">12345678901.23</Amt>"
           "<CdtDbtInd>DBIT</CdtDbtInd><Dt><DtTm>2024-03-31T23:59:59+01:00</DtTm></Dt></Bal>\n"
           "<Ntry><NtryRef>R-9</NtryRef><Amt Ccy=\"CHF\">12345678901.23</Amt>"
           "<CdtDbtInd>CRDT</CdtDbtInd><Sts><Cd>BOOK</Cd></Sts>"
           "<BookgDt><DtTm>2024-03-02T08:00:00</DtTm></BookgDt><NtryDtls><TxDtls><RltdPties>"
           "<Dbtr><Pty><Nm>Big Client AG</Nm></Pty></Dbtr></RltdPties></TxDtls></NtryDtls></Ntry>\n"
           "<Ntry><Amt Ccy=\"CHF\">5</Amt><CdtDbtInd>DBIT</CdtDbtInd><Sts><Cd>PDNG</Cd></Sts>"
           "<BookgDt><Dt>2024-03-30</Dt></BookgDt><NtryDtls><TxDtls><Refs><EndToEndId>E2E-5"
           "</EndToEndId></Refs><RltdPties><Cdtr><Pty><Nm>Shop</Nm></Pty></Cdtr></RltdPties>"
           "</TxDtls></NtryDtls></Ntry>\n");
  const Statement st = bankfile::readCamt(bytes);
  EXPECT_EQ(st.account, "00123456");
  EXPECT_EQ(st.currency, "CHF");
  ASSERT_EQ(st.lines.size(), 2u);
  expectLine(st.lines[0], "2024-03-02", "12345678901.23", "R-9", "");
  EXPECT_EQ(st.lines[0].counterparty, "Big Client AG");
  EXPECT_TRUE(st.lines[0].booked);
  expectLine(st.lines[1], "2024-03-30", "-5", "E2E-5", "");
  EXPECT_EQ(st.lines[1].counterparty, "Shop");
  EXPECT_FALSE(st.lines[1].booked);
  EXPECT_EQ(*st.closingBalance, Decimal::parse("-12345678901.23"));
  EXPECT_EQ(st.closingDate, "2024-03-31");
}

TEST(Camt, BadFilesNameTheElement) {
  const std::string entry = "<Ntry><Amt Ccy=\"EUR\">1.00</Amt><CdtDbtInd>CRDT</CdtDbtInd>"
                            "<BookgDt><Dt>2024-01-05</Dt></BookgDt></Ntry>\n";
  const std::string good = camt("02", kAcct + entry);
  const auto with = [&](const std::string &from, const std::string &to) {
    std::string s = camt("02", kAcct + entry + entry);
    s.replace(s.rfind(from), from.size(), to);
    return s;
  };
  const struct {
    const char *what;
    std::string bytes;
    const char *message;
  } cases[] = {
      {"cut short", good.substr(0, good.find("<CdtDbtInd>")), "Premature end of document"},
      {"malformed", with("</Amt>", "</Amount>"), "line 8, column"},
      {"version", camt("10", kAcct + entry), "camt.053 version 001.10 is not read"},
      {"amount", with(">1.00<", ">1,00<"), "entry 2 (line 8): the amount \"1,00\" does not read"},
      {"signed amount", with(">1.00<", ">-1.00<"), "entry 2 (line 8): the amount \"-1.00\""},
      {"indicator", with(">CRDT<", ">CR<"), "entry 2 (line 8): CdtDbtInd \"CR\""},
      {"date", with("2024-01-05", "05.01.2024"), "entry 2 (line 8): the date \"05.01.2024\""},
      {"no date", with("<BookgDt><Dt>2024-01-05</Dt></BookgDt>", ""),
       "entry 2 (line 8): the Ntry has neither BookgDt nor ValDt"},
      {"no amount", with("<Amt Ccy=\"EUR\">1.00</Amt>", ""),
       "entry 2 (line 8): the Ntry has no Amt"},
      {"currency", with("Ccy=\"EUR\">1.00", "Ccy=\"USD\">1.00"),
       "entry 2 (line 8): an amount in USD on a statement in EUR"},
      {"empty", camt("02", kAcct), "the statement holds no lines"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    const std::string message = readError([&] { bankfile::readCamt(c.bytes); });
    EXPECT_NE(message.find(c.message), std::string::npos) << message;
  }
}

// ---- the format of a file ----

TEST(Sniff, TellsTheFormatsApartAndRefusesWhatIsNone) {
  EXPECT_EQ(bankfile::sniff("\xEF\xBB\xBF  OFXHEADER:100\n"), Format::Ofx);
  EXPECT_EQ(bankfile::sniff("<OFX>\n<SIGNONMSGSRSV1>"), Format::Ofx);
  EXPECT_EQ(bankfile::sniff("<?xml version=\"1.0\"?><?OFX OFXHEADER=\"200\"?><OFX>"), Format::Ofx);
  EXPECT_EQ(bankfile::sniff(camt("08", "")), Format::Camt053);
  EXPECT_EQ(bankfile::sniff("Date,Amount\n2024-01-01,5\n"), Format::Csv);
  for (const std::string &bad :
       {std::string(""), std::string(" \n\t"), std::string("Date,Amount\0", 12),
        std::string("<?xml version=\"1.0\"?><Document xmlns=\"urn:iso:std:iso:20022:tech:xsd:"
                    "camt.054.001.02\"/>"),
        std::string("<html><body>")}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(readError([&] { bankfile::sniff(bad); }).empty());
  }
}

// ---- CSV ----

TEST(Csv, QuotedFieldsLineBreaksBomAndEncodings) {
  const struct {
    const char *what;
    std::string bytes;
    char separator;
    bool latin1;
  } cases[] = {
      {"comma",
       "\xEF\xBB\xBF"
       "Date,Text,Amount\r\n2024-01-05,\"Smith, J.\r\nrent\",-1.5\r\n"
       "2024-01-06,\"say \"\"hi\"\"\",2\r\n",
       ',', false},
      {"semicolon",
       "Date;Text;Amount\n2024-01-05;\"Smith, J.\nrent\";-1,5\n2024-01-06;"
       "\"say \"\"hi\"\"\";2\n",
       ';', false},
      {"tab, Latin-1",
       "Date\tText\tAmount\n2024-01-05\t\"Smith, J.\nrent\"\t-1.5\n\n"
       "2024-01-06\t\"say \"\"hi\"\"\"\t2\n",
       '\t', true},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    std::string bytes = c.bytes;
    if (c.latin1)
      bytes.replace(bytes.find("rent"), 4, "r\xE9nt"); // "rént" in Latin-1
    const bankfile::CsvTable t = bankfile::readCsv(bytes);
    EXPECT_EQ(t.separator, c.separator);
    EXPECT_EQ(t.latin1, c.latin1);
    EXPECT_EQ(t.fileHash, sha256(bytes));
    ASSERT_EQ(t.records.size(), 3u);
    EXPECT_EQ(t.records[0][0], "Date"); // no BOM left on the first heading
    const std::string text = c.latin1 ? "Smith, J.\nr\xC3\xA9nt" : "Smith, J.\nrent";
    EXPECT_EQ(t.records[1][1].substr(0, 9), "Smith, J.");
    EXPECT_EQ(t.records[1][1].back(), 't');
    if (c.latin1) {
      EXPECT_EQ(t.records[1][1], text);
    }
    EXPECT_EQ(t.records[2][1], "say \"hi\"");
    // The record after the quoted line break starts two lines on (three after a blank line).
    EXPECT_EQ(t.recordLine, (std::vector<int>{1, 2, c.latin1 ? 5 : 4}));
  }
}

TEST(Csv, BrokenQuotingNamesItsLine) {
  const struct {
    const char *what;
    const char *bytes;
    const char *message;
  } cases[] = {
      {"cut inside a quoted field",
       "Date,Text,Amount\n2024-01-05,a,1\n2024-01-06,\"open\nstill,2\n",
       "line 3: a quoted field that begins here does not end"},
      {"quote inside a bare field", "Date,Text,Amount\n2024-01-05,a,1\n2024-01-06,x\"y,2\n",
       "line 3: the CSV does not parse"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    const std::string message = readError([&] { bankfile::readCsv(c.bytes); });
    EXPECT_NE(message.find(c.message), std::string::npos) << message;
  }
}

CsvMapping mapping(int header, int date, DateForm form, int amount, int debit, int credit,
                   DecimalMark mark, int description, int reference, int balance) {
  CsvMapping m;
  m.headerRow = header;
  m.dateColumn = date;
  m.dateForm = form;
  m.amountColumn = amount;
  m.debitColumn = debit;
  m.creditColumn = credit;
  m.decimalMark = mark;
  m.descriptionColumn = description;
  m.referenceColumn = reference;
  m.balanceColumn = balance;
  return m;
}

bool sameMapping(const CsvMapping &a, const CsvMapping &b) {
  return bankfile::mappingText(a) == bankfile::mappingText(b);
}

/// Every field of a statement as one text, to compare two readings.
std::string statementText(const Statement &st) {
  std::string s = st.fileHash + "|" + st.closingDate + "|" +
                  (st.closingBalance ? st.closingBalance->text() : "-") + "\n";
  for (const auto &l : st.lines)
    s += l.date + "|" + l.amount.text() + "|" + l.reference + "|" + l.description + "|" +
         std::to_string(l.sourceLine) + "\n";
  return s;
}

struct CsvCase {
  const char *what;
  std::string bytes;
  CsvMapping guess;
  bool dateOpen, markOpen;
  std::vector<std::pair<std::string, std::string>> lines; // date, amount
  const char *closing;                                    // nullptr: none
};

TEST(Csv, GuessesTheMappingAndAppliesIt) {
  const CsvCase cases[] = {
      {"signed amount, running balance, ISO dates",
       "Date,Description,Reference,Amount,Balance\n"
       "2024-01-05,Rent,R1,\"-1,200.00\",800.00\n"
       "2024-01-09,Sales,R2,\"2,000.50\",\"2,800.50\"\n",
       mapping(0, 0, DateForm::Iso, 3, -1, -1, DecimalMark::Point, 1, 2, 4),
       false,
       false,
       {{"2024-01-05", "-1200"}, {"2024-01-09", "2000.5"}},
       "2800.50"},
      {"German export: lines above the table, decimal comma, Soll and Haben, newest first",
       "Kontoauszug;Girokonto\nIBAN;DE89370400440532013000\n\n" // a blank line is no record

       "Buchungstag;Verwendungszweck;Soll;Haben;Saldo\n"
       "28.02.2024;Zinsen;;0,12;1.234,56\n"
       "03.02.2024;\"Miete; Februar\";1.000,00;;1.234,44\n",
       mapping(2, 0, DateForm::DayDotMonth, -1, 2, 3, DecimalMark::Comma, 1, -1, 4),
       false,
       false,
       {{"2024-02-28", "0.12"}, {"2024-02-03", "-1000"}},
       "1234.56"},
      {"money out and in without telling headings; day and month both 12 or under",
       "When,What,Out,In\n01/02/2024,Fee,2.50,\n03/02/2024,Refund,,7.25\n",
       mapping(0, 0, DateForm::DayMonthSlash, -1, 2, 3, DecimalMark::Point, 1, -1, -1),
       true,
       false,
       {{"2024-02-01", "-2.5"}, {"2024-02-03", "7.25"}},
       nullptr},
      {"whole figures only: no decimal mark to ask for",
       "Date,Text,Amount\n2024-01-05,a,100\n2024-01-06,b,-20\n",
       mapping(0, 0, DateForm::Iso, 2, -1, -1, DecimalMark::Point, 1, -1, -1),
       false,
       false,
       {{"2024-01-05", "100"}, {"2024-01-06", "-20"}},
       nullptr},
      {"month first, no headings, marks that decide nothing",
       "12/31/2024,Year end,\"1,234\"\n12/01/2024,Start,-5\n",
       mapping(-1, 0, DateForm::MonthDaySlash, 2, -1, -1, DecimalMark::Point, 1, -1, -1),
       false,
       true,
       {{"2024-12-31", "1234"}, {"2024-12-01", "-5"}},
       nullptr},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    const bankfile::CsvTable t = bankfile::readCsv(c.bytes);
    const bankfile::CsvGuess g = bankfile::guessMapping(t);
    EXPECT_TRUE(sameMapping(g.mapping, c.guess)) << bankfile::mappingText(g.mapping) << "\n"
                                                 << bankfile::mappingText(c.guess);
    EXPECT_EQ(g.dateFormOpen, c.dateOpen);
    EXPECT_EQ(g.decimalMarkOpen, c.markOpen);
    const Statement st = bankfile::applyMapping(t, c.guess);
    EXPECT_EQ(st.format, Format::Csv);
    EXPECT_EQ(st.fileHash, sha256(c.bytes));
    ASSERT_EQ(st.lines.size(), c.lines.size());
    for (std::size_t i = 0; i < c.lines.size(); ++i) {
      EXPECT_EQ(st.lines[i].date, c.lines[i].first);
      EXPECT_EQ(st.lines[i].amount, Decimal::parse(c.lines[i].second)) << st.lines[i].amount.text();
    }
    if (c.closing) {
      ASSERT_TRUE(st.closingBalance);
      EXPECT_EQ(*st.closingBalance, Decimal::parse(c.closing));
    } else {
      EXPECT_FALSE(st.closingBalance);
    }
    // Reading the file straight into a statement, without the table, gives the same.
    Files files;
    const Statement streamed = bankfile::read(files.write("s.csv", c.bytes));
    EXPECT_EQ(statementText(streamed), statementText(st));
  }
}

TEST(Csv, FiguresAsBanksWriteThem) {
  const struct {
    const char *cell;
    DecimalMark mark;
    const char *value; // nullptr: does not read
  } cases[] = {
      {"(12.50)", DecimalMark::Point, "-12.5"},
      {"12,50-", DecimalMark::Comma, "-12.5"},
      {"EUR 1,234.50", DecimalMark::Point, "1234.5"},
      {"1.234,50 EUR", DecimalMark::Comma, "1234.5"},
      {"\xE2\x82\xAC -7,10", DecimalMark::Comma, "-7.1"},
      {"$5", DecimalMark::Point, "5"},
      {"1 234.50", DecimalMark::Point, "1234.5"},
      {"1'234.50", DecimalMark::Point, "1234.5"},
      {"+0.1", DecimalMark::Point, "0.1"},
      {"12345678901.23", DecimalMark::Point, "12345678901.23"},
      {"1,2345.00", DecimalMark::Point, nullptr},
      {"12.5.0", DecimalMark::Point, nullptr},
      {"1e3", DecimalMark::Point, nullptr},
      {"12 USDX", DecimalMark::Point, nullptr},
      {"--1", DecimalMark::Point, nullptr},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.cell);
    const std::string bytes = std::string("Date;Amount\n2024-01-05;\"") + c.cell + "\"\n";
    CsvMapping m = mapping(0, 0, DateForm::Iso, 1, -1, -1, c.mark, -1, -1, -1);
    if (c.value) {
      const Statement st = bankfile::applyMapping(bankfile::readCsv(bytes), m);
      ASSERT_EQ(st.lines.size(), 1u);
      EXPECT_EQ(st.lines[0].amount, Decimal::parse(c.value)) << st.lines[0].amount.text();
    } else {
      EXPECT_NE(readError([&] {
                  bankfile::applyMapping(bankfile::readCsv(bytes), m);
                }).find("line 2: the amount"),
                std::string::npos);
    }
  }
}

TEST(Csv, LinesThatDoNotReadNameTheirLine) {
  const CsvMapping m =
      mapping(0, 0, DateForm::DayDotMonth, 2, -1, -1, DecimalMark::Comma, 1, -1, -1);
  const struct {
    const char *what;
    std::string bytes;
    CsvMapping mapping;
    const char *message;
  } cases[] = {
      {"date", "Datum;Text;Betrag\n05.01.2024;a;1,00\n\"31.02.\n2024\";b;2\n", m,
       "line 3: the date \"31.02.\n2024\" does not read as DD.MM.YYYY"},
      {"amount", "Datum;Text;Betrag\n05.01.2024;a;1,00\n06.01.2024;b;1,0,0\n", m,
       "line 3: the amount \"1,0,0\" does not read"},
      // A point-mark mapping must not read "12,50" as 1250.
      {"mark", "Date,Text,Amount\n2024-01-05,a,\"12,50\"\n",
       mapping(0, 0, DateForm::Iso, 2, -1, -1, DecimalMark::Point, 1, -1, -1),
       "line 2: the amount \"12,50\" does not read"},
      {"short line in the table", "Datum;Text;Betrag\n05.01.2024;a\n06.01.2024;b;1\n", m,
       "line 2: 2 fields where the table has 3"},
      {"no amount", "Datum;Text;Betrag\n05.01.2024;a;\n", m, "line 2: the line has no amount"},
      {"empty statement", "Datum;Text;Betrag\n", m, "the statement holds no lines"},
      {"no date column", "Datum;Text;Betrag\n05.01.2024;a;1\n",
       mapping(0, -1, DateForm::Iso, 2, -1, -1, DecimalMark::Point, 1, -1, -1),
       "no column of the file holds the dates"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    const std::string message =
        readError([&] { bankfile::applyMapping(bankfile::readCsv(c.bytes), c.mapping); });
    EXPECT_NE(message.find(c.message), std::string::npos) << message;
    Files files;
    const std::string path = files.write("bad.csv", c.bytes);
    EXPECT_EQ(readError([&] { bankfile::read(path, c.mapping); }), message);
  }
}

TEST(Csv, MappingTextRoundTripsAndRefusesOtherTexts) {
  const CsvMapping m =
      mapping(3, 0, DateForm::MonthDaySlash, -1, 2, 4, DecimalMark::Comma, 1, 5, 6);
  const std::optional<CsvMapping> back = bankfile::mappingFromText(bankfile::mappingText(m));
  ASSERT_TRUE(back);
  EXPECT_TRUE(sameMapping(*back, m));
  std::string text = bankfile::mappingText(m);
  for (const std::string &bad :
       {std::string(""), std::string("csv1"), text.substr(1), text + ";x=1",
        std::string(text).replace(text.find("mdy/"), 4, "ymd"),
        std::string(text).replace(text.find("date=0"), 6, "date=a")}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(bankfile::mappingFromText(bad));
  }
}

TEST(Read, CsvThroughTheGuessOrAGivenMapping) {
  Files files;
  const std::string bytes = "Date,Text,Amount\n2024-01-05,a,1.5\n2024-01-06,b,-2\n";
  const std::string path = files.write("s.csv", bytes);
  const Statement guessed = bankfile::read(path);
  EXPECT_EQ(guessed.fileHash, sha256(bytes));
  ASSERT_EQ(guessed.lines.size(), 2u);
  EXPECT_EQ(guessed.lines[1].description, "b");
  CsvMapping m = mapping(0, 0, DateForm::Iso, 2, -1, -1, DecimalMark::Point, -1, 1, -1);
  const Statement given = bankfile::read(path, m);
  EXPECT_EQ(given.lines[1].reference, "b");
  EXPECT_EQ(given.lines[1].description, "");
  EXPECT_NE(readError([&] { bankfile::read(files.write("none", "")); }).find("empty"),
            std::string::npos);
  EXPECT_EQ(
      readError([&] { bankfile::read(files.write("letter.txt", "Dear Sir,\nthank you.\n")); }),
      "the file is neither OFX, camt.053 nor a CSV table of dates and amounts");
}

TEST(Read, TheMappingStepSeesTheLinesReadGuessesOn) {
  // Lines past the first 5,000 that would change the guess (dates that read only as MM/DD)
  // are not seen by either.
  std::string csv = "Date,Text,Amount\n";
  for (int i = 0; i < 6000; ++i)
    csv += std::string(i < 5500 ? "01/02/2024" : "01/13/2024") + ",line,1.00\n";
  const bankfile::CsvTable start = bankfile::readCsvStart(csv);
  EXPECT_EQ(start.records.size(), 5000u);
  EXPECT_EQ(start.fileHash, sha256(csv));
  const bankfile::CsvGuess g = bankfile::guessMapping(start);
  EXPECT_TRUE(g.dateFormOpen);
  Files files;
  const std::string path = files.write("s.csv", csv);
  EXPECT_EQ(readError([&] { bankfile::read(path); }),
            "line 5502: the date \"01/13/2024\" does not read as DD/MM/YYYY");
  EXPECT_TRUE(g.mapping.dateForm == DateForm::DayMonthSlash) << bankfile::mappingText(g.mapping);
  CsvMapping m = g.mapping;
  m.dateForm = DateForm::MonthDaySlash;
  EXPECT_EQ(bankfile::read(path, m).lines.size(), 6000u);
}

TEST(Read, TheTickCancelsEachFormat) {
  std::string csv = "Date,Text,Amount\n", trn, ntry;
  for (int i = 0; i < 5000; ++i) {
    csv += "2024-01-05,line,1.00\n";
    trn += "<STMTTRN><TRNTYPE>DEBIT<DTPOSTED>20240105<TRNAMT>-1.00<FITID>F" + std::to_string(i) +
           "\n</STMTTRN>\n";
    ntry += "<Ntry><Amt Ccy=\"EUR\">1.00</Amt><CdtDbtInd>CRDT</CdtDbtInd>"
            "<BookgDt><Dt>2024-01-05</Dt></BookgDt></Ntry>\n";
  }
  Files files;
  for (const auto &[name, bytes] : {std::pair<std::string, std::string>{"s.csv", csv},
                                    {"s.ofx", ofx1(trn)},
                                    {"s.xml", camt("02", kAcct + ntry)}}) {
    SCOPED_TRACE(name);
    const std::string path = files.write(name, bytes);
    std::int64_t seen = 0;
    EXPECT_THROW(bankfile::read(path, std::nullopt,
                                [&](std::int64_t done) {
                                  seen = done;
                                  return false;
                                }),
                 Cancelled);
    EXPECT_GT(seen, 0);
    const Statement st = bankfile::read(path, std::nullopt, [](std::int64_t) { return true; });
    ASSERT_EQ(st.lines.size(), 5000u);
    // A long OFX statement goes to libofx in parts: each line keeps its own texts.
    if (name == "s.ofx") {
      for (const std::size_t i : {0u, 1999u, 2000u, 4999u})
        EXPECT_EQ(st.lines[i].reference, "F" + std::to_string(i));
    }
  }
}

} // namespace
