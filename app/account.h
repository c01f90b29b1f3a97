#pragma once

#include "form.h"
#include "journal.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>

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

/// The journal entry screen: posting, correcting and deleting transaction lines, with the
/// account picker, the transaction list, the balance caption, the date filter and the
/// unbalanced-date check.
class accountClass : public QObject {
  Q_OBJECT
public:
  /// Throws std::runtime_error when the frame's logo cannot be loaded.
  explicit accountClass(QWidget *window);

  static bool is_integer_length_4(const QString &text);
  static bool is_valid_float(const QString &text);

  /// The line Update and Delete act on, if any.
  std::optional<long long> selectedLine() const { return selected_; }

public slots:
  void add();
  void update();
  void delete_();
  void clear();
  void get_data_transaction(int row, const QStringList &texts);

  void show();
  void search();
  void get_data(int row, const QStringList &texts);
  void showTransaction();
  void showall();
  void filter();
  void showbalance();
  void checkunbalance();
  void get_data_checkunbalance(int row, const QStringList &texts);

  void update_date_time();
  void logout();

private:
  using Mode = form::EditButtons::Mode;
  /// The validation shared by Save and Update; shows the first failure and returns false.
  bool validate();
  journal::Line formLine() const;
  /// After "The selected transaction no longer exists": the list afresh and nothing selected.
  void lineGone();
  /// Sizes the ID and Jr No columns for `widestId` and the keys the list holds.
  void fitKeyColumns(std::optional<long long> widestId);

  QWidget *buildAccountsPanel(QWidget *parent);
  QWidget *buildJournalPanel(QWidget *parent);
  QWidget *buildTransactionList(QWidget *parent);
  QWidget *buildRightPanel(QWidget *parent);
  void setTabOrder();

  QWidget *window_;
  frame::FullSizeFrame *frame_;
  std::optional<long long> selected_;
  journal::ShownLine selectedShown_; ///< the selected line as the list showed it

  QComboBox *var_masterac = nullptr;
  QLineEdit *var_year = nullptr;
  QComboBox *var_month = nullptr;
  QComboBox *var_day = nullptr;
  QLineEdit *var_ac_code = nullptr;
  QLineEdit *var_ac_name = nullptr;
  QLineEdit *var_jrno = nullptr;
  QLineEdit *var_desc = nullptr;
  QLineEdit *var_amount = nullptr;
  form::EditButtons buttons;

  AccountPicker *picker = nullptr; ///< AccountTable and its search

  QLabel *lbl_balance = nullptr;
  RecordGrid *TransactionTable = nullptr;

  CalculatorPad *calculator = nullptr;
  QLineEdit *var_filter = nullptr;
  QPushButton *btn_filter = nullptr;
  QPushButton *btn_showall = nullptr;
  QPushButton *btn_checkunbalance = nullptr;
  RecordGrid *UnbalanceTable = nullptr;
};
