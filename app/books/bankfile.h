#pragma once

// The bank's own statement file, read into plain lines: OFX/QFX (libofx), ISO 20022 CAMT.053
// (QXmlStreamReader) and CSV (libcsv, through a column mapping). GUI-free: UTF-8 std::string
// and numbers::Decimal, never a double.

#include "numbers.h"
#include "rows.h"

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace bankfile {

enum class Format { Ofx, Camt053, Csv };

/// A file that does not read: the message names the line or element where it went wrong, and is
/// shown after "Error due to : ".
class ReadError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

/// One line of the bank's statement. `amount` is signed as the bank account's ledger posts it:
/// money in (a credit on the bank's side) is positive.
struct StatementLine {
  std::string date;        ///< "YYYY-MM-DD", the booking date (else the value date)
  numbers::Decimal amount; ///< exact, read from the file's text
  std::string reference;   ///< the bank's own id (FITID, AcctSvcrRef, NtryRef or EndToEndId);
                           ///< for CSV the mapped reference column, may be empty
  std::string checkNumber; ///< OFX CHECKNUM, empty elsewhere
  std::string description; ///< NAME/MEMO, Ustrd/AddtlNtryInf, the mapped description
  std::string counterparty;
  bool booked = true; ///< false for a CAMT entry whose Sts is not BOOK: shown, never matched
  int sourceLine = 0; ///< the file's line (CSV, OFX) or the entry's ordinal (CAMT), for messages
};

struct Statement {
  Format format = Format::Ofx;
  std::string account;  ///< OFX ACCTID, CAMT IBAN (or Othr/Id); empty for CSV
  std::string currency; ///< OFX CURDEF, CAMT Ccy; empty for CSV
  std::optional<numbers::Decimal> closingBalance; ///< LEDGERBAL/BALAMT, CAMT CLBD, the CSV
                                                  ///< running balance's last value
  std::string closingDate;                        ///< "YYYY-MM-DD" when the file gives it
  std::vector<StatementLine> lines;               ///< in the file's order
  std::string fileHash;                           ///< hex SHA-256 of the file's bytes
};

/// The format of a file by its first bytes (a BOM and blanks skipped): "OFXHEADER:" or "<OFX"
/// or an "<?OFX" processing instruction is OFX, an XML document whose root is "Document" in a
/// camt.053 namespace is CAMT.053, anything else that is text is taken for CSV. Throws ReadError
/// for an empty file or one with NUL bytes (no statement at all).
Format sniff(const std::string &bytes);

/// Reads an OFX 1.x (SGML) or 2.x (XML) statement through libofx. Throws ReadError.
Statement readOfx(const std::string &path, const Tick &tick = {});
/// Reads a CAMT.053 statement (versions 001.02 to 001.08). Throws ReadError.
Statement readCamt(const std::string &bytes, const Tick &tick = {});

// ---- CSV: the table first, then a mapping onto it ----

/// The raw table of a CSV file: the separator and encoding as found, every record's fields as
/// UTF-8 (Latin-1 converted), the BOM removed.
struct CsvTable {
  char separator = ',';
  bool latin1 = false;
  std::vector<std::vector<std::string>> records;
  std::vector<int> recordLine; ///< the file line each record starts on (1-based)
  std::string fileHash;        ///< hex SHA-256 of the file's bytes, for the statement
};
/// Parses with libcsv: quoted fields with separators and line breaks inside; the separator is
/// the one of ',', ';' and '\t' that splits the most records into the same number of fields.
/// Throws ReadError (an unterminated quote names its line).
CsvTable readCsv(const std::string &bytes, const Tick &tick = {});
/// The first 5,000 lines' records of a CSV file, for the mapping step: read() guesses on the
/// same lines, so guessMapping of this table is the mapping read() uses when given none.
CsvTable readCsvStart(const std::string &bytes);
/// The table of a CSV file's first bytes, on which its columns are chosen. When the file goes on
/// (`cut`), the part is cut after a whole line; a cut inside a quoted field that spans lines is
/// moved back a line until it reads. Throws ReadError.
CsvTable readCsvPreview(std::string bytes, bool cut);

enum class DateForm { Iso, DayDotMonth, DayMonthSlash, MonthDaySlash };
enum class DecimalMark { Point, Comma };
/// "YYYY-MM-DD", "DD.MM.YYYY", "DD/MM/YYYY" or "MM/DD/YYYY", as the user is asked.
std::string dateFormText(DateForm form);

/// Which columns hold what (0-based; -1 for none), and how dates and numbers are written.
struct CsvMapping {
  int headerRow = 0; ///< the record that holds the headings; the lines follow it. -1: the
                     ///< table has no headings (lines above it of another width are skipped)
  int dateColumn = -1;
  DateForm dateForm = DateForm::Iso;
  int amountColumn = -1; ///< one signed amount, or else:
  int debitColumn = -1;  ///< money out, as a positive or negative figure
  int creditColumn = -1; ///< money in
  DecimalMark decimalMark = DecimalMark::Point;
  int descriptionColumn = -1;
  int referenceColumn = -1;
  int balanceColumn = -1; ///< a running balance: its last value is the closing balance
};

/// The guess from the data, and what the data leaves open (the dialog asks for those).
struct CsvGuess {
  CsvMapping mapping;
  bool dateFormOpen = false;    ///< e.g. every date reads both as DD/MM and as MM/DD
  bool decimalMarkOpen = false; ///< e.g. only "1,234" figures
};
CsvGuess guessMapping(const CsvTable &table);

/// The statement the mapping gives; a date or amount that does not read throws ReadError
/// naming the file line.
Statement applyMapping(const CsvTable &table, const CsvMapping &mapping);

/// The mapping as one text, for the remembered mapping of a book account, and back (nullopt
/// for a text that is not one).
std::string mappingText(const CsvMapping &mapping);
std::optional<CsvMapping> mappingFromText(const std::string &text);

/// Reads any of the three: sniff, then the reader. For CSV, `mapping` is used when given,
/// else the guess on the file's first lines; the records go straight into the statement, so a
/// long file is never held as a CsvTable. `tick` is called with the lines read so far; when it
/// returns false the reading stops with Cancelled. Throws ReadError.
Statement read(const std::string &path, const std::optional<CsvMapping> &mapping = {},
               const Tick &tick = {});

} // namespace bankfile
