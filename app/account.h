#pragma once

#include "form.h"
#include "ledgerdate.h"
#include "numbers.h"
#include "rows.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>
#include <string>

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

/// The journal's data functions: no widgets, one connection per call, bound parameters only.
/// They throw SQLite::Exception (or std::exception) on a database failure.
namespace journal {

/// The most lines the transaction list shows.
inline constexpr int kListLimit = 500;

/// The columns a transaction line is written with; `amount` is already in amount form.
struct Line {
  std::string acId;
  std::string acName;
  std::string year;
  std::string month;
  std::string day;
  std::string jrNo;
  std::string amount;
  std::string description;

  /// The ledger date: year, month and day joined.
  std::string date() const { return ledgerdate::join(year, month, day); }
};

/// Writes one line and commits; returns its id.
long long postLine(const Line &line);

enum class PairResult { Posted, MasterMissing, ZeroAmount };

/// Writes a posting pair in one transaction: a line for the account of `line` with `amount`
/// rounded to the hundredth, and a line for the master account with the opposite amount; the
/// debit line gets the smaller id. `line.amount` is ignored, and each line's description is
/// `line.description`, a blank and the other side's account name. Nothing is written when the
/// master code is not in the chart or the rounded amount is zero.
PairResult postPair(const Line &line, double amount, const std::string &masterCode);

/// A line's texts as the transaction list showed them (nullopt for NULL).
struct ShownLine {
  std::optional<std::string> date, jrNo, acId, acName, description, amount;
};

enum class UpdateResult { Updated, Gone, Changed };

/// Rewrites every form column of line `id`, but only while the line still holds exactly the
/// texts of `shown`; the test is part of the one UPDATE, so no other write can come between.
/// Gone when no such line exists, Changed (nothing written) when it differs from `shown`.
UpdateResult updateLine(long long id, const Line &line, const ShownLine &shown);
/// Deletes line `id`, guarded as updateLine is: Updated when it went, Gone when no such line
/// exists, Changed (nothing deleted) when it differs from `shown`.
UpdateResult deleteLine(long long id, const ShownLine &shown);

/// The key the transaction list is filled by: year, month and day texts joined.
QString listKey(const QString &year, const QString &month, const QString &day);
/// The list key of a form with no date in it.
inline const QString kNoDateKey = QStringLiteral("SelectSelect");

/// The transaction list's columns: id, date, jr_no, ac_id, ac_name, description, amount.
/// The 500 lines with the latest dates, newest date first, newest line first within a date.
void latestLines(RowSink &sink);
/// At most 500 lines whose date equals `date`, highest id first.
void linesOfDate(const QString &date, RowSink &sink);
/// Every line whose date contains `text` (LIKE rules, "%" and "_" stay wildcards), id order.
/// Returns the largest line id of the ledger (nullopt for none), read on the same connection.
std::optional<long long> linesMatchingDate(const QString &text, RowSink &sink);
/// Up to this many matching lines the date filter reads them through the date index; above
/// it, it reads the whole table once. Both give the same rows.
inline constexpr long long kNarrowFilterLines = 50000;
/// What showTransaction lists for `key`: the latest lines for kNoDateKey, else that date's.
/// Returns the largest line id of the ledger (nullopt for none), read on the same connection:
/// the widest ID there is, for the width of the ID column.
std::optional<long long> transactionList(const QString &key, RowSink &sink);

/// The exact sum of every line's amount; nullopt when gl_tran holds no lines.
std::optional<numbers::Decimal> balance();
/// "Balance: [total]" with the total rounded as an amount is (Decimal::roundedAmount);
/// "Balance: [0]" for no lines.
QString balanceCaption(const std::optional<numbers::Decimal> &total);

/// The dates whose exactly summed amounts, rounded to a whole number (halves away from zero),
/// are not zero, in date order: {date, sum with one decimal}. False, with nothing written, when
/// gl_tran holds no lines.
bool unbalancedDates(RowSink &sink);

/// The master account code of a Master Account choice ("Cash at Bank | 1200" -> "1200");
/// nullopt for "Select".
std::optional<std::string> masterCode(const QString &choice);

/// The Master Account choices in order, "Select" first.
QStringList masterChoices();

} // namespace journal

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
