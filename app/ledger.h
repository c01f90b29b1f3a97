#pragma once

#include "ledgeraccount.h"
#include "report.h"

#include <QObject>
#include <QString>

#include <optional>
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
