#pragma once

#include "ledgerdate.h"
#include "report.h"
#include "rows.h"

#include <QObject>
#include <QString>

#include <memory>
#include <optional>
#include <string>
#include <vector>

class AccountPicker;
class CalculatorPad;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;
class RecordGrid;

namespace frame {
class FullSizeFrame;
}

/// The ledger of one account, computed without widgets.
namespace ledger {

/// A period of whole months as ledger dates, both ends included.
using Period = ledgerdate::Period;

/// The period joined from the texts as typed, or nullopt while a year is empty or a month still
/// shows "Select". The years are not checked: any text is taken.
std::optional<Period> period(const QString &year, const QString &month, const QString &yearTo,
                             const QString &monthTo);

/// Writes the ledger of account `acCode` into `sink`, six cells a row (id, date, jr_no,
/// description, amount, bal): first the "b/f" row, whose amount is the exact sum of every earlier
/// line (empty when there is none), then each line of the period by date and, within a date, by
/// id. The balance runs exactly from the brought-forward sum and is shown rounded to 2 places.
/// The sink is cleared after the brought-forward sum is read, so a failure of that query leaves
/// it as it was. Throws SQLite::Exception on a database failure and
/// std::runtime_error on a line whose amount does not read as a number; the rows written before
/// the failure stay in the sink.
void accountLedger(const std::string &acCode, const Period &period, RowSink &sink);

/// The same rows as accountLedger(), read a page at a time: the lines of the days a page spans,
/// each day's opening balance carried from the brought-forward sum by the day totals. nullptr
/// when the totals cannot give it exactly (none kept, marked stale, or a line of the period or
/// before it whose amount they only count): accountLedger() then reads every line. Throws
/// SQLite::Exception.
std::unique_ptr<PagedRows> accountPages(const std::string &acCode, const Period &period);

/// Appends the lines of every account whose date contains `text` (LIKE rules), by id, five
/// cells a row (id, date, jr_no, description, amount). Throws SQLite::Exception.
void linesByDate(const QString &text, RowSink &sink);

} // namespace ledger

/// The ledger account screen: an account picker, the ledger of the chosen account over a period
/// of whole months, a date filter over all accounts, the workbook export and a calculator pad.
class ledgerClass : public QObject {
  Q_OBJECT
public:
  /// Throws std::runtime_error when the frame's logo cannot be loaded.
  explicit ledgerClass(QWidget *window);

public slots:
  /// Fills the account picker with every account.
  void show();
  /// Fills the account picker with the accounts whose name contains the search text.
  void search();
  /// Copies the picker's current row into A/c Code and Name, then runs showTransaction.
  void get_data();
  /// Runs showledger when the period is complete; does nothing otherwise.
  void showTransaction();
  /// Fills the ledger grid with the brought-forward row and the period's lines.
  void showledger();
  /// Fills the ledger grid with the lines of every account whose date contains the filter text.
  void filter();
  void save_treeview_to_excel();
  /// The ledger as shown, in the print preview or as a PDF file reported on the status line.
  void print();
  void save_pdf();
  void get_input(const QString &key);
  void clear_cal();
  void perform_cal();
  void update_date_time();
  void logout();

private:
  QWidget *buildAccounts(QWidget *body);
  QWidget *buildLedger(QWidget *body);
  QWidget *buildRightPanel(QWidget *body);
  void setTabOrder();
  std::optional<ledger::Period> currentPeriod() const;
  std::vector<report::Report> shownReport() const;

  QWidget *window_;
  frame::FullSizeFrame *frame_;

  AccountPicker *picker = nullptr; ///< chartac_Table and its search

  QLineEdit *var_year = nullptr;
  QComboBox *var_month = nullptr;
  QLineEdit *var_yearto = nullptr;
  QComboBox *var_monthto = nullptr;
  QLineEdit *var_ac_code = nullptr;
  QLineEdit *var_ac_name = nullptr;
  RecordGrid *TransactionTable = nullptr;
  QPushButton *btn_excel = nullptr;
  QLabel *status_label = nullptr;

  CalculatorPad *calculator = nullptr;
  QPushButton *btn_show_transaction = nullptr;
  QLineEdit *var_filter = nullptr;
  QPushButton *btn_filter = nullptr;
  QPushButton *btn_print = nullptr;
  QPushButton *btn_pdf = nullptr;
  /// What the grid shows, for its printed title and period line.
  QString shownTitle_, shownPeriod_;
  /// The rows a printed report lays out when the grid reads its rows in pages.
  mutable RecordTable printed_;
};
