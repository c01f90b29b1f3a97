// Reading the bank's statement files: a 10,000-line statement of each format, and a 100 MB file
// of each with its peak memory. The files are written once per run into a temporary folder.

#include "bankfile.h"
#include "bench_support.h"

#include <QTemporaryDir>

#include <cstdio>
#include <fstream>
#include <map>
#include <string>

namespace {

enum class Kind { Ofx, Camt, Csv };

std::string amountOf(long i) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%s%ld.%02ld", i % 3 == 0 ? "" : "-", 1 + (i * 37) % 5000,
                i % 100);
  return buf;
}

std::string dayOf(long i, const char *form) {
  char buf[16];
  std::snprintf(buf, sizeof buf, form, 1 + (i % 28));
  return buf;
}

/// A statement of January 2024 of `lines` lines.
std::string statement(Kind kind, long lines) {
  std::string s;
  switch (kind) {
  case Kind::Ofx:
    s = "OFXHEADER:100\nDATA:OFXSGML\nVERSION:102\nSECURITY:NONE\nENCODING:USASCII\n"
        "CHARSET:1252\nCOMPRESSION:NONE\nOLDFILEUID:NONE\nNEWFILEUID:NONE\n\n<OFX>\n"
        "<SIGNONMSGSRSV1><SONRS><STATUS><CODE>0<SEVERITY>INFO</STATUS><DTSERVER>20240131"
        "<LANGUAGE>ENG</SONRS></SIGNONMSGSRSV1>\n"
        "<BANKMSGSRSV1><STMTTRNRS><TRNUID>1<STATUS><CODE>0<SEVERITY>INFO</STATUS>\n<STMTRS>"
        "<CURDEF>EUR\n<BANKACCTFROM><BANKID>1<ACCTID>12345678<ACCTTYPE>CHECKING</BANKACCTFROM>\n"
        "<BANKTRANLIST><DTSTART>20240101<DTEND>20240131\n";
    for (long i = 0; i < lines; ++i)
      s += "<STMTTRN>\n<TRNTYPE>OTHER\n<DTPOSTED>" + dayOf(i, "202401%02d") + "\n<TRNAMT>" +
           amountOf(i) + "\n<FITID>T" + std::to_string(i) + "\n<NAME>Payee " +
           std::to_string(i % 97) + "\n<MEMO>Invoice " + std::to_string(i) + "\n</STMTTRN>\n";
    s += "</BANKTRANLIST>\n<LEDGERBAL><BALAMT>100.00<DTASOF>20240131</LEDGERBAL>\n</STMTRS>"
         "</STMTTRNRS></BANKMSGSRSV1>\n</OFX>\n";
    break;
  case Kind::Camt:
    s = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Document xmlns=\"urn:iso:std:iso:20022:"
        "tech:xsd:camt.053.001.02\"><BkToCstmrStmt><GrpHdr><MsgId>1</MsgId></GrpHdr><Stmt>"
        "<Id>1</Id><Acct><Id><IBAN>DE89370400440532013000</IBAN></Id><Ccy>EUR</Ccy></Acct>\n"
        "<Bal><Tp><CdOrPrtry><Cd>CLBD</Cd></CdOrPrtry></Tp><Amt Ccy=\"EUR\">100.00</Amt>"
        "<CdtDbtInd>CRDT</CdtDbtInd><Dt><Dt>2024-01-31</Dt></Dt></Bal>\n";
    for (long i = 0; i < lines; ++i) {
      std::string a = amountOf(i);
      const bool debit = a[0] == '-';
      if (debit)
        a.erase(0, 1);
      s += "<Ntry><Amt Ccy=\"EUR\">" + a + "</Amt><CdtDbtInd>" + (debit ? "DBIT" : "CRDT") +
           "</CdtDbtInd><Sts>BOOK</Sts><BookgDt><Dt>" + dayOf(i, "2024-01-%02d") +
           "</Dt></BookgDt><AcctSvcrRef>T" + std::to_string(i) +
           "</AcctSvcrRef><NtryDtls><TxDtls><RltdPties><Cdtr><Nm>Payee " + std::to_string(i % 97) +
           "</Nm></Cdtr></RltdPties><RmtInf><Ustrd>Invoice " + std::to_string(i) +
           "</Ustrd></RmtInf></TxDtls></NtryDtls></Ntry>\n";
    }
    s += "</Stmt></BkToCstmrStmt></Document>\n";
    break;
  case Kind::Csv:
    s = "Date;Description;Reference;Amount;Balance\n";
    for (long i = 0; i < lines; ++i) {
      std::string a = amountOf(i);
      a[a.find('.')] = ',';
      s += dayOf(i, "%02d.01.2024") + ";\"Payee " + std::to_string(i % 97) + "; invoice " +
           std::to_string(i) + "\";T" + std::to_string(i) + ";" + a + ";100,00\n";
    }
    break;
  }
  return s;
}

/// The file of `kind` with `lines` lines, or of about `megabytes` MB when that is not 0.
std::string fileOf(Kind kind, long lines, long megabytes) {
  static QTemporaryDir dir;
  static std::map<std::tuple<Kind, long, long>, std::string> made;
  const auto key = std::make_tuple(kind, lines, megabytes);
  if (auto it = made.find(key); it != made.end())
    return it->second;
  if (megabytes)
    lines = megabytes * 1000000 / static_cast<long>(statement(kind, 1000).size() / 1000);
  const std::string path =
      dir.filePath(QString("s%1_%2_%3").arg(static_cast<int>(kind)).arg(lines).arg(megabytes))
          .toStdString();
  std::ofstream(path, std::ios::binary) << statement(kind, lines);
  return made[key] = path;
}

void readFile(benchmark::State &state, Kind kind, long lines, long megabytes) {
  const std::string path = fileOf(kind, lines, megabytes);
  bench::resetPeak();
  std::size_t read = 0;
  for (auto _ : state) {
    try {
      const bankfile::Statement st = bankfile::read(path);
      read = st.lines.size();
    } catch (const bankfile::ReadError &e) {
      state.SkipWithError(e.what());
      break;
    }
    benchmark::DoNotOptimize(read);
  }
  state.counters["lines"] = static_cast<double>(read);
  state.counters["peak_MB"] = bench::peakMB();
}

const bool registered = [] {
  for (const auto &[name, kind] :
       {std::pair{"ofx", Kind::Ofx}, std::pair{"camt", Kind::Camt}, std::pair{"csv", Kind::Csv}}) {
    benchmark::RegisterBenchmark(
        (std::string("bankfile_read/") + name + "/10000").c_str(),
        [kind = kind](benchmark::State &s) { readFile(s, kind, 10000, 0); })
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark((std::string("bankfile_read_100MB/") + name).c_str(),
                                 [kind = kind](benchmark::State &s) { readFile(s, kind, 0, 100); })
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(1);
  }
  return true;
}();

} // namespace
