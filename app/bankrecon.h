#pragma once

#include "ledgerdate.h"
#include "numbers.h"
#include "rows.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class CalculatorPad;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QWidget;
class RecordGrid;

namespace frame {
class FullSizeFrame;
}

/// The reconciliation of one account against the bank's statement, without widgets.
namespace bankrecon {

/// The tick mark of a line cleared by the bank; every other value of txt1 means not cleared.
inline constexpr std::string_view kCleared = "x";

/// Ledger dates of the month's first and last day (YYYYMM01, YYYYMM28), from the texts as typed.
using ledgerdate::monthEnd;
using ledgerdate::monthStart;

/// A line of the statement: an account line not yet cleared. NULL texts read as empty.
struct OutstandingLine {
  std::int64_t id = 0;
  std::string date;
  std::string description;
  std::string amount; ///< as stored
};

/// The bank grid: id, date, description, amount, txt1 of the account's lines: first those dated
/// before `start` that are not cleared (NULL mark included), then every line from `start` to
/// `end` inclusive; each group in ascending id. When `outstanding` is given, the listed lines
/// that are not cleared are appended to it in ascending id: the statement's outstanding lines.
/// Rows read before a failure stay in `sink`. Throws SQLite::Exception.
void bankLines(std::string_view acId, std::string_view start, std::string_view end, RowSink &sink,
               std::vector<OutstandingLine> *outstanding = nullptr);

/// The account's name in the chart; nullopt when no account has the code (a NULL name reads as
/// the empty text). Throws SQLite::Exception.
std::optional<std::string> accountName(std::string_view acId);

/// The exact sum of the account's amounts dated up to and including `end`; 0 when there are
/// none. Throws SQLite::Exception.
numbers::Decimal bookBalance(std::string_view acId, std::string_view end);

/// The account's lines dated up to and including `end` that are not cleared, in ascending id.
/// Throws SQLite::Exception.
std::vector<OutstandingLine> outstandingLines(std::string_view acId, std::string_view end);

/// A double-click on line `id`: the empty text when the grid showed it cleared, "x" otherwise,
/// written and committed only while the line still holds what the grid showed (cleared or not);
/// false, with nothing written, when it no longer does. Throws std::runtime_error when there
/// is no such line and SQLite::Exception on a database failure.
bool setTick(std::int64_t id, bool shownCleared);

/// After line `row` of a bank grid read by bankLines for the month from `start` was ticked
/// (`cleared`) or unticked: the grid and the statement's outstanding lines (ascending id) as a
/// fresh bankLines would list them, from what they held and without reading the ledger. An
/// earlier line that is now cleared leaves the grid; any other keeps its row with the new mark.
void markTick(RecordTable &grid, std::vector<OutstandingLine> &outstanding, std::size_t row,
              std::string_view start, bool cleared);

/// The Bank Statement Balance text as an exact number. Throws std::invalid_argument, naming the
/// text, when it does not read as a decimal number.
numbers::Decimal readBankBalance(std::string_view text);

/// What the reconciliation statement is made of.
struct StatementInput {
  std::string monthEnd; ///< YYYYMM28
  std::string accountName;
  std::string bankBalance; ///< the Bank Statement Balance exactly as typed
  numbers::Decimal bookBalance;
  std::vector<OutstandingLine> outstanding;
};

/// The head of the statement (its first eight lines, each ending in a line break).
std::string statementHead(const StatementInput &in);

/// The whole statement into `out` (replacing what it held): the head, one line per outstanding
/// line, then the adjusted bank balance (the bank's balance plus the outstanding amounts) and the
/// unreconciled balance (book minus adjusted), both exact and unrounded, as number text.
/// Throws std::invalid_argument when the bank balance or a line's amount does not read as a
/// number; `out` then holds what was written before that point.
void writeStatement(const StatementInput &in, std::string &out);

} // namespace bankrecon

/// The bank reconciliation screen: ticks lines as cleared and composes the statement.
class bankreconClass : public QObject {
  Q_OBJECT
public:
  /// Throws std::runtime_error when the frame's logo cannot be loaded.
  explicit bankreconClass(QWidget *window);

public slots:
  void search();
  void show();
  /// The tick: toggles the cleared mark of the grid row whose texts are given (the first is the
  /// line's id).
  void double_tap(int row, const QStringList &texts);
  void save_file();
  /// The statement area as it stands, in the print preview or as a PDF file reported on the
  /// status line.
  void print();
  void save_pdf();
  /// Reads the bank's statement file for the A/c Code, matches it and, after the review,
  /// applies it; then shows the statement's month.
  void import_statement();
  void update_date_time();
  void logout();

protected:
  /// Space on the bank grid toggles the current row, as a double-click does.
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  QWidget *buildLeftPanel(QWidget *body);
  QWidget *buildMiddlePanel(QWidget *body);
  QWidget *buildRightPanel(QWidget *body);
  void setTabOrder();
  /// show(), also collecting the outstanding lines when asked; false after a reported failure.
  bool fillGrid(std::vector<bankrecon::OutstandingLine> *outstanding);
  /// After a tick written on line `id`, shown on grid row `row`: the mark in the grid and the
  /// statement from what the last Search holds; false when that Search is not what the fields
  /// ask for now.
  bool showTick(int row, std::int64_t id, bool cleared);
  /// "As at" the month end the month fields give; empty while they are incomplete.
  QString monthLine() const;

  /// What the last complete Search listed and wrote, with the fields it was asked for.
  struct Shown {
    std::string code, year, month, bankBalance;
    bankrecon::StatementInput in;
  };
  std::optional<Shown> shown_;

  QWidget *window_;
  frame::FullSizeFrame *frame_;
  QLineEdit *var_ac_code = nullptr;
  QLineEdit *var_ac_name = nullptr;
  QLineEdit *var_year = nullptr;
  QComboBox *var_month = nullptr;
  QLineEdit *var_search = nullptr; ///< the Bank Statement Balance, as the bank's statement gives it
  QLineEdit *var_bookbal = nullptr;
  QPushButton *btn_search = nullptr;
  CalculatorPad *calculator = nullptr;
  RecordGrid *chartac_Table =
      nullptr; ///< the bank account's lines of the month and earlier uncleared
  QPlainTextEdit *txt_bill_area = nullptr;
  QPushButton *btn_save = nullptr;
  QPushButton *btn_import = nullptr;
  QLabel *status_label = nullptr;
  QPushButton *btn_print = nullptr;
  QPushButton *btn_pdf = nullptr;
};
