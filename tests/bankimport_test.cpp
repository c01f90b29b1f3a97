// Import Statement on the bank reconciliation screen: the bank's file read through the real
// readers, reviewed in the dialog and applied, for December of a small trading business's
// bank account; and every bad input refused with a box and nothing written.
#include "bankimport.h"

#include "bankrecon.h"
#include "dialogs.h"
#include "grid.h"
#include "recorder.h"
#include "ui.h"
#include "workdir.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QSpinBox>

#include <string>

namespace {

// ---- The books: the bank account (1200) of the year, cleared up to November except the
// November salary, which the bank pays out on 2 December ----

void seedBankAccount() {
  struct {
    const char *date, *jr, *amount, *description;
  } const lines[] = {
      {"20240102", "JV001", "50000.0", "Capital injection Owners Capital"},
      {"20240105", "PV001", "-8400.0", "Shop fittings Furniture & Fittings"},
      {"20240125", "PV002", "-4200.0", "Salary January Salary Expense"},
      {"20240205", "OR001", "6250.0", "Receipt INV-1001 Account Receivables"},
      {"20240212", "PV003", "-3820.5", "Payment PB-2001 Account Payables"},
      {"20240220", "PV004", "-412.8", "Electricity and water Utility Bills"},
      {"20240226", "PV005", "-4200.0", "Salary February Salary Expense"},
      {"20240326", "PV006", "-4200.0", "Salary March Salary Expense"},
      {"20240402", "JV002", "20000.0", "Term loan drawdown Bank Loan"},
      {"20240425", "PV007", "-4200.0", "Salary April Salary Expense"},
      {"20240510", "OR002", "7980.0", "Receipt INV-1002 Account Receivables"},
      {"20240515", "PV008", "-2650.0", "Stock purchase Inventory"},
      {"20240527", "PV009", "-4400.0", "Salary May Salary Expense"},
      {"20240603", "PV010", "-5140.0", "Payment PB-2002 Account Payables"},
      {"20240626", "PV011", "-4400.0", "Salary June Salary Expense"},
      {"20240708", "PV012", "-1260.0", "Insurance premium Insurance"},
      {"20240726", "PV013", "-4400.0", "Salary July Salary Expense"},
      {"20240820", "OR003", "9450.0", "Receipt INV-1003 Account Receivables"},
      {"20240827", "PV014", "-4400.0", "Salary August Salary Expense"},
      {"20240905", "PV015", "-1250.0", "Loan instalment Bank Loan"},
      {"20240916", "CD001", "2000.0", "Cash deposited to bank Cash on Hand"},
      {"20240926", "PV016", "-4400.0", "Salary September Salary Expense"},
      {"20241018", "PV017", "-640.0", "Office cleaning Office Expense"},
      {"20241028", "PV018", "-4600.0", "Salary October Salary Expense"},
      {"20241106", "OR004", "8120.0", "Receipt INV-1004 Account Receivables"},
      {"20241127", "PV019", "-4600.0", "Salary November Salary Expense"},
      {"20241203", "PV020", "-4380.0", "Payment PB-2003 Account Payables"},
      {"20241210", "PV021", "-455.6", "Electricity and water Utility Bills"},
      {"20241216", "SD005", "5600.0", "Online transfer sales Sales Income"},
      {"20241220", "PV022", "-1584.0", "Statutory contribution EPF Expense"},
      {"20241223", "PV023", "-4600.0", "Salary December Salary Expense"},
      {"20241227", "OR005", "120.35", "Interest received Other Income"},
  };
  std::string sql = "BEGIN;";
  for (const auto &l : lines) {
    const std::string d = l.date;
    sql += "INSERT INTO gl_tran (ac_id, ac_name, year, month, day, date, jr_no, amount,"
           " description) VALUES ('1200', 'Cash at Bank', '" +
           d.substr(0, 4) + "', '" + d.substr(4, 2) + "', '" + d.substr(6, 2) + "', '" + d +
           "', '" + l.jr + "', '" + l.amount + "', '" + l.description + "');";
  }
  sql += "UPDATE gl_tran SET txt1 = 'x' WHERE date < '20241201' AND jr_no <> 'PV019'; COMMIT;";
  sqlExec(sql);
}

// ---- The bank's December statement, in each of its forms: eight lines, the last a service
// charge the books lack; closing balance 26912.45 ----

const char *const kOfx102 = R"(OFXHEADER:100
DATA:OFXSGML
VERSION:102
SECURITY:NONE
ENCODING:USASCII
CHARSET:1252
COMPRESSION:NONE
OLDFILEUID:NONE
NEWFILEUID:NONE

<OFX>
<SIGNONMSGSRSV1><SONRS><STATUS><CODE>0<SEVERITY>INFO</STATUS>
<DTSERVER>20250102080000<LANGUAGE>ENG</SONRS></SIGNONMSGSRSV1>
<BANKMSGSRSV1><STMTTRNRS><TRNUID>1<STATUS><CODE>0<SEVERITY>INFO</STATUS>
<STMTRS><CURDEF>MYR
<BANKACCTFROM><BANKID>HLB<ACCTID>0012-3456<ACCTTYPE>CHECKING</BANKACCTFROM>
<BANKTRANLIST><DTSTART>20241201<DTEND>20241231
<STMTTRN><TRNTYPE>DEBIT<DTPOSTED>20241202<TRNAMT>-4600.00<FITID>DEC01<NAME>SALARY NOVEMBER</STMTTRN>
<STMTTRN><TRNTYPE>CHECK<DTPOSTED>20241204<TRNAMT>-4380.00<FITID>DEC02<CHECKNUM>PV020<NAME>CHEQUE PV020</STMTTRN>
<STMTTRN><TRNTYPE>DEBIT<DTPOSTED>20241211<TRNAMT>-455.60<FITID>DEC03<NAME>ELECTRICITY</STMTTRN>
<STMTTRN><TRNTYPE>CREDIT<DTPOSTED>20241216<TRNAMT>5600.00<FITID>DEC04<NAME>ONLINE TRANSFER</STMTTRN>
<STMTTRN><TRNTYPE>DEBIT<DTPOSTED>20241220<TRNAMT>-1584.00<FITID>DEC05<NAME>EPF</STMTTRN>
<STMTTRN><TRNTYPE>DEBIT<DTPOSTED>20241224<TRNAMT>-4600.00<FITID>DEC06<NAME>SALARY DECEMBER</STMTTRN>
<STMTTRN><TRNTYPE>INT<DTPOSTED>20241227<TRNAMT>120.35<FITID>DEC07<NAME>INTEREST</STMTTRN>
<STMTTRN><TRNTYPE>SRVCHG<DTPOSTED>20241231<TRNAMT>-15.00<FITID>DEC08<NAME>Service charge<MEMO>December</STMTTRN>
</BANKTRANLIST>
<LEDGERBAL><BALAMT>26912.45<DTASOF>20241231</LEDGERBAL>
</STMTRS></STMTTRNRS></BANKMSGSRSV1>
</OFX>
)";

/// One booked CAMT entry: amount, CRDT or DBIT, booking date, reference, text.
std::string camtEntry(const char *amount, const char *sign, const char *date, const char *ref,
                      const char *text, const char *status = "<Sts><Cd>BOOK</Cd></Sts>",
                      const std::string &ccy = "MYR") {
  return "<Ntry><Amt Ccy=\"" + ccy + "\">" + amount + "</Amt><CdtDbtInd>" + sign + "</CdtDbtInd>" +
         status + "<BookgDt><Dt>" + date + "</Dt></BookgDt><AcctSvcrRef>" + ref +
         "</AcctSvcrRef><NtryDtls><TxDtls><RmtInf><Ustrd>" + text +
         "</Ustrd></RmtInf></TxDtls></NtryDtls></Ntry>\n";
}

std::string camt053(const char *iban = "MY12HLBB0000000123456", const std::string &ccy = "MYR") {
  const char *booked = "<Sts><Cd>BOOK</Cd></Sts>";
  return std::string(R"(<?xml version="1.0" encoding="UTF-8"?>
<Document xmlns="urn:iso:std:iso:20022:tech:xsd:camt.053.001.08">
<BkToCstmrStmt>
<GrpHdr><MsgId>STMT-2024-12</MsgId><CreDtTm>2025-01-02T08:00:00</CreDtTm></GrpHdr>
<Stmt>
<Id>2024-12</Id>
<Acct><Id><IBAN>)") +
         iban + "</IBAN></Id><Ccy>" + ccy + "</Ccy></Acct>\n" +
         "<Bal><Tp><CdOrPrtry><Cd>CLBD</Cd></CdOrPrtry></Tp><Amt Ccy=\"" + ccy +
         "\">26912.45</Amt><CdtDbtInd>CRDT</CdtDbtInd><Dt><Dt>2024-12-31</Dt></Dt></Bal>\n" +
         camtEntry("4600.00", "DBIT", "2024-12-02", "C01", "SALARY NOVEMBER", booked, ccy) +
         camtEntry("4380.00", "DBIT", "2024-12-04", "C02", "PAYMENT PB-2003", booked, ccy) +
         camtEntry("455.60", "DBIT", "2024-12-11", "C03", "ELECTRICITY", booked, ccy) +
         camtEntry("5600.00", "CRDT", "2024-12-16", "C04", "ONLINE TRANSFER", booked, ccy) +
         camtEntry("1584.00", "DBIT", "2024-12-20", "C05", "EPF", booked, ccy) +
         camtEntry("4600.00", "DBIT", "2024-12-24", "C06", "SALARY DECEMBER", booked, ccy) +
         camtEntry("120.35", "CRDT", "2024-12-27", "C07", "INTEREST", booked, ccy) +
         camtEntry("15.00", "DBIT", "2024-12-31", "C08", "Service charge", booked, ccy) +
         camtEntry("99.00", "DBIT", "2024-12-31", "C09", "CARD PAYMENT", "<Sts><Cd>PDNG</Cd></Sts>",
                   ccy) +
         "</Stmt>\n</BkToCstmrStmt>\n</Document>\n";
}

// Semicolons, decimal commas, day-first dates, a heading block before the table and a running
// balance whose last value is the closing balance.
const char *const kCsv = "Account;0012-3456\n"
                         "Statement;December 2024\n"
                         "\n"
                         "Date;Description;Amount;Balance\n"
                         "02.12.2024;SALARY NOVEMBER;-4.600,00;32.226,70\n"
                         "04.12.2024;\"PAYMENT PB-2003; cheque\";-4.380,00;27.846,70\n"
                         "11.12.2024;ELECTRICITY;-455,60;27.391,10\n"
                         "16.12.2024;ONLINE TRANSFER;5.600,00;32.991,10\n"
                         "20.12.2024;EPF;-1.584,00;31.407,10\n"
                         "24.12.2024;SALARY DECEMBER;-4.600,00;26.807,10\n"
                         "27.12.2024;INTEREST;120,35;26.927,45\n"
                         "31.12.2024;Service charge;-15,00;26.912,45\n";

QString writeFile(const QString &name, const QByteArray &bytes) {
  QString path = QDir::current().filePath(name);
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
    throw std::runtime_error("cannot write the fixture " + path.toStdString());
  return path;
}

/// Everything an import may write.
SqlRows ledger() {
  SqlRows all = sqlRows("SELECT * FROM gl_tran ORDER BY id");
  for (const char *q : {"SELECT * FROM bank_import", "SELECT * FROM bank_csv_mapping"}) {
    const SqlRows more = sqlRows(q);
    all.insert(all.end(), more.begin(), more.end());
  }
  return all;
}

BankImportDialog *openDialog(QWidget *w) {
  ui::settle();
  return w->findChild<BankImportDialog *>(QStringLiteral("bankImportDialog"));
}

std::vector<QString> column(RecordGrid *grid, int col) {
  std::vector<QString> out;
  for (const QStringList &r : ui::rows(grid))
    out.push_back(r.value(col));
  return out;
}

constexpr int kStateColumn = 5;

class Import : public ::testing::Test {
protected:
  TempWorkdir dir;
  DialogRecorder boxes;
  ui::Window w;
  bankreconClass *screen = nullptr;
  void SetUp() override {
    seedBankAccount();
    screen = new bankreconClass(w.get());
    w->show();
  }
  /// Import Statement for 1200 with the file `path`.
  BankImportDialog *importFile(const QString &path) {
    ui::type(w.get(), "var_ac_code", QStringLiteral("1200"));
    boxes.answerOpen(path);
    ui::click(w.get(), "btn_import");
    return openDialog(w.get());
  }
  void expectOpenRequestOnly() {
    const std::vector<Box> shown = boxes.take();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].kind, QStringLiteral("open"));
  }
};

/// Posts the service charge (the line the books lack) against Office Expense (6400) through
/// the picker, applies, and checks what the screen then shows.
void postChargeAndApply(BankImportDialog *d, DialogRecorder &boxes, QWidget *w, int chargeRow) {
  auto *lines = ui::find<RecordGrid>(d, QStringLiteral("statementLines"));
  ui::clickRow(lines, chargeRow);
  auto *accounts = ui::find<RecordGrid>(d, QStringLiteral("accountList"));
  int row6400 = -1;
  for (int r = 0; r < accounts->records()->rowCount(); ++r)
    if (accounts->records()->text(r, 1) == QStringLiteral("6400"))
      row6400 = r;
  ASSERT_GE(row6400, 0);
  ui::clickRow(accounts, row6400);
  EXPECT_EQ(ui::row(lines, chargeRow).value(kStateColumn), QStringLiteral("Post"));
  EXPECT_EQ(ui::row(lines, chargeRow).value(9), QStringLiteral("6400 Office Expense"));
  ui::click(d, "btn_apply");
  boxes.expectOne(dialogs::kSuccessTitle,
                  QStringLiteral("Statement imported: 7 line(s) ticked, 1 pair(s) posted."));
  ui::settle();
  EXPECT_EQ(ui::text(w, "var_ac_code"), QStringLiteral("1200"));
  EXPECT_EQ(ui::text(w, "var_year"), QStringLiteral("2024"));
  EXPECT_EQ(ui::chosen(w, "var_month"), QStringLiteral("12"));
  EXPECT_EQ(ui::text(w, "var_search"), QStringLiteral("26912.45"));
  const QString statement =
      ui::find<QPlainTextEdit>(w, QStringLiteral("txt_bill_area"))->toPlainText();
  EXPECT_TRUE(statement.endsWith(QStringLiteral("Unreconciled Balance: 0.0\n")))
      << statement.toStdString();
}

TEST_F(Import, EachFormatReconcilesDecemberAndASecondImportChangesNothing) {
  const struct {
    const char *name;
    QByteArray bytes;
    int lines;     ///< statement lines shown
    int chargeRow; ///< the service charge's row
  } files[] = {
      {"december.ofx", kOfx102, 8, 7},
      {"december.xml", QByteArray::fromStdString(camt053()), 9, 7},
      {"december.csv", kCsv, 8, 7},
  };
  for (const auto &f : files) {
    SCOPED_TRACE(f.name);
    TempWorkdir fresh;
    seedBankAccount();
    const QString path = writeFile(QString::fromLatin1(f.name), f.bytes);
    BankImportDialog *d = importFile(path);
    expectOpenRequestOnly();
    ASSERT_TRUE(d);
    auto *lines = ui::find<RecordGrid>(d, QStringLiteral("statementLines"));
    std::vector<QString> states(7, QStringLiteral("Matched"));
    states.push_back(QStringLiteral("No book line"));
    if (f.lines == 9)
      states.push_back(QStringLiteral("Not booked"));
    EXPECT_EQ(column(lines, kStateColumn), states);
    // The November salary, still outstanding, clears on 2 December; December's salary later.
    EXPECT_EQ(ui::row(lines, 0).value(6).toStdString(),
              sqlValue("SELECT id FROM gl_tran WHERE jr_no = 'PV019'"));
    EXPECT_EQ(ui::row(lines, 5).value(6).toStdString(),
              sqlValue("SELECT id FROM gl_tran WHERE jr_no = 'PV023'"));
    EXPECT_TRUE(ui::rows(ui::find<RecordGrid>(d, QStringLiteral("outstandingLines"))).empty());
    postChargeAndApply(d, boxes, w.get(), f.chargeRow);
    EXPECT_EQ(sqlValue("SELECT count(*) FROM gl_tran WHERE ac_id = '1200' AND txt1 IS NOT 'x'"),
              "0");
    EXPECT_EQ(sqlRows("SELECT ac_id, amount, date FROM gl_tran WHERE id > 32 ORDER BY id"),
              (SqlRows{{"6400", "15.0", "20241228"}, {"1200", "-15.0", "20241228"}}));

    const SqlRows after = ledger();
    d = importFile(path);
    expectOpenRequestOnly();
    ASSERT_TRUE(d);
    std::vector<QString> again(8, QStringLiteral("Already imported"));
    if (f.lines == 9)
      again.push_back(QStringLiteral("Not booked"));
    EXPECT_EQ(column(ui::find<RecordGrid>(d, QStringLiteral("statementLines")), kStateColumn),
              again);
    ui::click(d, "btn_apply");
    boxes.expectOne(dialogs::kSuccessTitle,
                    QStringLiteral("Statement imported: 0 line(s) ticked, 0 pair(s) posted."));
    ui::settle();
    EXPECT_EQ(ledger(), after);
  }
}

TEST_F(Import, AnUndoneMatchStaysOutstandingAndAPickedCandidateIsTicked) {
  // Two book lines of -4600 within the window of the December salary: picked by hand.
  sqlExec("INSERT INTO gl_tran (ac_id, date, amount, description) VALUES"
          " ('1200', '20241225', '-4600.0', 'Bonus')");
  BankImportDialog *d = importFile(writeFile(QStringLiteral("december.ofx"), kOfx102));
  expectOpenRequestOnly();
  ASSERT_TRUE(d);
  auto *lines = ui::find<RecordGrid>(d, QStringLiteral("statementLines"));
  EXPECT_EQ(ui::row(lines, 5).value(kStateColumn), QStringLiteral("Ambiguous: pick one"));
  ui::clickRow(lines, 5);
  auto *candidates = ui::find<RecordGrid>(d, QStringLiteral("candidateLines"));
  ASSERT_EQ(ui::rows(candidates).size(), 2u);
  ui::clickRow(candidates, 0); // the salary of the 23rd
  EXPECT_EQ(ui::row(lines, 5).value(kStateColumn), QStringLiteral("Matched (picked)"));

  ui::clickRow(lines, 6); // interest: leave it outstanding
  ui::click(d, "btn_undo");
  EXPECT_EQ(ui::row(lines, 6).value(kStateColumn), QStringLiteral("Match undone"));
  const std::vector<QStringList> outstanding =
      ui::rows(ui::find<RecordGrid>(d, QStringLiteral("outstandingLines")));
  ASSERT_EQ(outstanding.size(), 2u);
  EXPECT_EQ(outstanding[0].value(3), QStringLiteral("Interest received Other Income"));
  EXPECT_EQ(outstanding[1].value(3), QStringLiteral("Bonus"));

  ui::click(d, "btn_apply");
  boxes.expectOne(dialogs::kSuccessTitle,
                  QStringLiteral("Statement imported: 6 line(s) ticked, 0 pair(s) posted."));
  ui::settle();
  EXPECT_EQ(sqlRows("SELECT jr_no, description FROM gl_tran WHERE ac_id = '1200'"
                    " AND txt1 IS NOT 'x' ORDER BY id"),
            (SqlRows{{"OR005", "Interest received Other Income"}, {"<NULL>", "Bonus"}}));
  // The service charge and the interest remain: the statement does not reconcile yet.
  const QString statement =
      ui::find<QPlainTextEdit>(w.get(), QStringLiteral("txt_bill_area"))->toPlainText();
  EXPECT_TRUE(statement.contains(QStringLiteral("20241227 Interest received Other Income 120.35")));
  EXPECT_FALSE(statement.endsWith(QStringLiteral("Unreconciled Balance: 0.0\n")));
}

TEST_F(Import, ColumnsTheDataLeavesOpenAreAskedChosenInTheReviewAndRemembered) {
  // Commas, quoted figures with thousands separators, debit and credit columns, and dates that
  // read both as day first and as month first.
  const QString path = writeFile(QStringLiteral("us.csv"),
                                 "Date,Details,Debit,Credit,Balance\n"
                                 "12/02/2024,SALARY NOVEMBER,\"4,600.00\",,\"32,226.70\"\n"
                                 "12/04/2024,\"CHEQUE\nPV020\",\"4,380.00\",,\"27,846.70\"\n"
                                 "12/11/2024,ELECTRICITY,455.60,,\"27,391.10\"\n");
  BankImportDialog *d = importFile(path);
  std::vector<Box> shown = boxes.take();
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[1].kind, QStringLiteral("info"));
  EXPECT_TRUE(shown[1].text.contains(QStringLiteral("dates"))) << shown[1].text.toStdString();
  ASSERT_TRUE(d);
  ASSERT_TRUE(ui::find<QWidget>(d, QStringLiteral("mappingBox"))->isVisibleTo(d));
  auto *lines = ui::find<RecordGrid>(d, QStringLiteral("statementLines"));

  // Month first: 2, 4 and 11 December; money out in the debit column.
  ui::choose(d, "var_date_form", QStringLiteral("MM/DD/YYYY"));
  ui::choose(d, "var_amount_column", QStringLiteral("(none)"));
  ui::choose(d, "var_debit_column", QStringLiteral("3: Debit"));
  ui::choose(d, "var_credit_column", QStringLiteral("4: Credit"));
  ui::choose(d, "var_balance_column", QStringLiteral("5: Balance"));
  ui::click(d, "btn_reread");
  EXPECT_EQ(column(lines, 1),
            (std::vector<QString>{QStringLiteral("2024-12-02"), QStringLiteral("2024-12-04"),
                                  QStringLiteral("2024-12-11")}));
  EXPECT_EQ(column(lines, 2),
            (std::vector<QString>{QStringLiteral("-4600.0"), QStringLiteral("-4380.0"),
                                  QStringLiteral("-455.6")}));
  EXPECT_EQ(column(lines, kStateColumn), std::vector<QString>(3, QStringLiteral("Matched")));
  EXPECT_EQ(ui::text(d, "var_closing"), QStringLiteral("27391.1"));
  ui::click(d, "btn_apply");
  boxes.expectOne(dialogs::kSuccessTitle,
                  QStringLiteral("Statement imported: 3 line(s) ticked, 0 pair(s) posted."));
  ui::settle();
  EXPECT_EQ(ui::chosen(w.get(), "var_month"), QStringLiteral("12"));

  // The next import of the account takes the chosen columns without asking.
  d = importFile(path);
  expectOpenRequestOnly();
  ASSERT_TRUE(d);
  EXPECT_EQ(ui::chosen(d, "var_date_form"), QStringLiteral("MM/DD/YYYY"));
  EXPECT_EQ(column(ui::find<RecordGrid>(d, QStringLiteral("statementLines")), kStateColumn),
            std::vector<QString>(3, QStringLiteral("Already imported")));
  ui::click(d, "btn_cancel");
  ui::settle();
}

TEST_F(Import, ALineTickedElsewhereDuringTheReviewStopsTheApply) {
  BankImportDialog *d = importFile(writeFile(QStringLiteral("december.ofx"), kOfx102));
  expectOpenRequestOnly();
  ASSERT_TRUE(d);
  sqlExec("UPDATE gl_tran SET txt1 = 'x' WHERE jr_no = 'PV021'");
  const SqlRows before = ledger();
  ui::click(d, "btn_apply");
  boxes.expectOne(dialogs::kErrorTitle, dialogs::kChangedElsewhere);
  EXPECT_EQ(ledger(), before);
  // The review starts again from the books as they stand: the electricity line is ticked now.
  EXPECT_EQ(
      ui::row(ui::find<RecordGrid>(d, QStringLiteral("statementLines")), 2).value(kStateColumn),
      QStringLiteral("Ticked already"));
}

TEST_F(Import, BadInputGivesItsBoxAndWritesNothing) {
  std::string truncatedOfx = kOfx102;
  truncatedOfx.resize(truncatedOfx.find("<STMTTRN><TRNTYPE>DEBIT<DTPOSTED>20241211"));
  const std::string badCamt = camt053().replace(camt053().find("</Stmt>"), 7, "</Ntry>");
  std::string badAmount = kCsv;
  badAmount.replace(badAmount.find("-455,60"), 7, "-45x,60");
  const struct {
    const char *name;
    QByteArray bytes;
    QString expected; ///< the start of the box's text
  } cases[] = {
      {"none.bin", QByteArray("PK\x03\x04\x00\x00binary", 12), QStringLiteral("Error due to : ")},
      {"empty.csv", QByteArray(), QStringLiteral("Error due to : ")},
      {"truncated.ofx", QByteArray::fromStdString(truncatedOfx), QStringLiteral("Error due to : ")},
      {"malformed.xml", QByteArray::fromStdString(badCamt), QStringLiteral("Error due to : ")},
      {"amount.csv", QByteArray::fromStdString(badAmount), QStringLiteral("Error due to : ")},
      {"nolines.csv", "Date;Description;Amount;Balance\n", bankimport::kEmptyStatement},
  };
  // The account's remembered columns: the amount that does not read is then named by its line.
  bankfile::CsvMapping columns;
  columns.headerRow = 3;
  columns.dateColumn = 0;
  columns.dateForm = bankfile::DateForm::DayDotMonth;
  columns.descriptionColumn = 1;
  columns.amountColumn = 2;
  columns.balanceColumn = 3;
  columns.decimalMark = bankfile::DecimalMark::Comma;
  sqlExec("INSERT INTO bank_csv_mapping (ac_id, mapping) VALUES ('1200', '" +
          bankfile::mappingText(columns) + "')");
  const SqlRows before = ledger();
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    const QString path = writeFile(QString::fromLatin1(c.name), c.bytes);
    ui::type(w.get(), "var_ac_code", QStringLiteral("1200"));
    boxes.answerOpen(path);
    ui::click(w.get(), "btn_import");
    std::vector<Box> shown = boxes.take();
    ASSERT_GE(shown.size(), 2u);
    EXPECT_EQ(shown[1].kind, QStringLiteral("error"));
    EXPECT_TRUE(shown[1].text.startsWith(c.expected)) << shown[1].text.toStdString();
    // A CSV whose columns do not read is still offered for a better mapping; nothing else is.
    BankImportDialog *d = openDialog(w.get());
    if (QByteArray(c.name) == "amount.csv") {
      ASSERT_TRUE(d);
      EXPECT_TRUE(shown[1].text.contains(QStringLiteral("line 7"))) << shown[1].text.toStdString();
      ui::click(d, "btn_cancel");
      ui::settle();
    } else {
      EXPECT_FALSE(d);
    }
    EXPECT_EQ(ledger(), before);
  }
}

TEST_F(Import, AnotherBankAccountOrCurrencyIsAskedAbout) {
  BankImportDialog *d =
      importFile(writeFile(QStringLiteral("december.xml"), QByteArray::fromStdString(camt053())));
  expectOpenRequestOnly();
  ASSERT_TRUE(d);
  ui::click(d, "btn_apply");
  boxes.take();
  ui::settle();
  const SqlRows before = ledger();

  const struct {
    const char *name;
    std::string file;
    const char *asked;
  } cases[] = {
      {"another IBAN", camt053("MY99OTHR0000000999999"),
       "This statement is of the bank account MY99OTHR0000000999999, but the last one imported "
       "into A/c 1200 was of MY12HLBB0000000123456. Import it all the same?"},
      {"another currency", camt053("MY12HLBB0000000123456", "SGD"),
       "This statement is in SGD, but the last one imported into A/c 1200 was in MYR. Import it "
       "all the same?"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    const QString path = writeFile(QStringLiteral("other.xml"), QByteArray::fromStdString(c.file));
    boxes.answerConfirm(false);
    EXPECT_FALSE(importFile(path));
    std::vector<Box> shown = boxes.take();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[1].text.toStdString(), c.asked);
    EXPECT_EQ(ledger(), before);

    boxes.answerConfirm(true);
    d = importFile(path);
    ASSERT_TRUE(d);
    EXPECT_EQ(boxes.take().size(), 2u);
    ui::click(d, "btn_cancel");
    ui::settle();
    EXPECT_EQ(ledger(), before);
  }
}

TEST_F(Import, WhatIsCheckedBeforeTheFileIsAskedFor) {
  // No A/c Code, an unknown one, and a ledger that bookinit has not brought up to date.
  ui::click(w.get(), "btn_import");
  boxes.expectOne(dialogs::kErrorTitle, bankimport::kTypeAccount);
  ui::type(w.get(), "var_ac_code", QStringLiteral("1299"));
  ui::click(w.get(), "btn_import");
  boxes.expectOne(dialogs::kErrorTitle, bankimport::kAccountNotFound);
  sqlExec("DROP TABLE bank_import");
  ui::type(w.get(), "var_ac_code", QStringLiteral("1200"));
  ui::click(w.get(), "btn_import");
  boxes.expectOne(dialogs::kErrorTitle, bankimport::kNeedsBookinit);
  EXPECT_EQ(sqlValue("SELECT count(*) FROM sqlite_master WHERE name = 'bank_import'"), "0");
  // A cancelled file dialog does nothing.
  sqlExec("CREATE TABLE bank_import (id INTEGER PRIMARY KEY AUTOINCREMENT, ac_id TEXT,"
          " bank_ref TEXT, statement_account TEXT, currency TEXT)");
  EXPECT_FALSE(importFile(QString()));
  expectOpenRequestOnly();
}

TEST_F(Import, ALongReadCanBeCancelledAndOtherwiseReadsEveryLine) {
  std::string big = "Date;Description;Amount\n";
  int lines = 0;
  const auto add = [&](const std::string &description) {
    big += "02.12.2024;" + description + ";-1,00\n";
    ++lines;
  };
  // A quoted description whose line break falls just before the end of the part the columns
  // are chosen on, and whose closing quote falls after it.
  while (big.size() < 256 * 1024 - 40)
    add("Card payment " + std::to_string(lines));
  add("\"Split\n" + std::string(60, 'x') + "\"");
  while (lines < 200000)
    add("Card payment " + std::to_string(lines));
  const QString path = writeFile(QStringLiteral("big.csv"), QByteArray::fromStdString(big));
  boxes.cancelProgressAt(1);
  EXPECT_FALSE(importFile(path));
  const std::vector<Box> shown = boxes.take();
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[1].kind, QStringLiteral("progress"));
  EXPECT_EQ(shown[1].text, QStringLiteral("Reading the statement"));

  BankImportDialog *d = importFile(path);
  expectOpenRequestOnly();
  ASSERT_TRUE(d);
  EXPECT_EQ(ui::find<RecordGrid>(d, QStringLiteral("statementLines"))->records()->rowCount(),
            lines);
  ui::click(d, "btn_cancel");
  ui::settle();
}

} // namespace
