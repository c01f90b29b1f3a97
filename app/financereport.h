#pragma once

#include "report.h"
#include "statements.h"

#include <QObject>

#include <initializer_list>
#include <optional>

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

/// The financial statement screen: a period of whole months, the three statements side by side,
/// their workbook export and a calculator pad.
class financereportClass : public QObject {
  Q_OBJECT
public:
  /// Builds the three statements for the default period. Throws std::runtime_error when the
  /// frame's logo cannot be loaded.
  explicit financereportClass(QWidget *window);

public slots:
  /// Builds the three statements for the chosen period; refuses incomplete inputs.
  void search();
  /// Each builds its statement for the period the inputs give now (the default period while
  /// they are incomplete).
  void showTrialbalance();
  void showIncomestatement();
  void showBalanceSheet();
  /// Saves `grid` as a workbook and reports it on the status line.
  void save_treeview_to_excel(RecordGrid *grid);
  /// The statement of `grid` in the print preview, or as a PDF file reported on the status line.
  void print(RecordGrid *grid);
  void save_pdf(RecordGrid *grid);
  /// The three statements in one document, each from a new page.
  void print_all();
  void save_pdf_all();
  void get_input(const QString &key);
  void clear_cal();
  void perform_cal();
  void update_date_time();
  void logout();

private:
  enum class Statement { TrialBalance, IncomeStatement, BalanceSheet };

  QWidget *buildLeftPanel(QWidget *body);
  QWidget *buildCentre(QWidget *body);
  QWidget *buildRightPanel(QWidget *body);
  void setTabOrder();

  /// The period the inputs give, or nullopt while they are incomplete.
  std::optional<statements::Period> chosenPeriod() const;
  /// The chosen period, or the default period while the inputs are incomplete.
  statements::Period currentPeriod() const;
  /// Reads the ledger once for `period`, in one snapshot and behind the progress dialog, then
  /// builds each statement of `which` in order; each reports its own failure. A Cancel of the
  /// read leaves every statement as it was and shows nothing.
  void build(const statements::Period &period, std::initializer_list<Statement> which);
  /// The statement `grid` shows, as a printed report: its title and the period it was built for.
  report::Report reportOf(RecordGrid *grid) const;

  QWidget *window_;
  frame::FullSizeFrame *frame_;
  QLineEdit *var_year = nullptr;
  QComboBox *var_month = nullptr;
  QLineEdit *var_yearto = nullptr;
  QComboBox *var_monthto = nullptr;
  QPushButton *btn_search = nullptr;
  RecordGrid *trialbalanceTable = nullptr;
  RecordGrid *incomestatementTable = nullptr;
  RecordGrid *balancesheetTable = nullptr;
  CalculatorPad *calculator = nullptr;
  QPushButton *btn_save_trialbalance = nullptr;
  QLabel *status_label = nullptr;
  QPushButton *btn_save_incomestatement = nullptr;
  QPushButton *btn_save_balancesheet = nullptr;
  QPushButton *btn_print_trialbalance = nullptr;
  QPushButton *btn_pdf_trialbalance = nullptr;
  QPushButton *btn_print_incomestatement = nullptr;
  QPushButton *btn_pdf_incomestatement = nullptr;
  QPushButton *btn_print_balancesheet = nullptr;
  QPushButton *btn_pdf_balancesheet = nullptr;
  QPushButton *btn_print_all = nullptr;
  QPushButton *btn_pdf_all = nullptr;
  /// The period each statement's grid was last built for (trial balance, income statement,
  /// balance sheet).
  statements::Period shown_[3];
};
