#pragma once

#include "bankfile.h"
#include "reconcile.h"

#include <QDialog>
#include <QString>

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class AccountPicker;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class RecordGrid;

/// "Import Statement" of the bank reconciliation: the bank's file read, matched against the
/// books and reviewed before anything is written.
namespace bankimport {

/// What the reconciliation screen shows after an Apply: the statement's account, end month and
/// closing balance.
struct Applied {
  QString acId;
  QString year;
  QString month;
  QString balance;
};

inline const QString kTypeAccount =
    QStringLiteral("Type the A/c Code of the bank account whose statement you import.");
inline const QString kAccountNotFound = QStringLiteral("A/c not found");
inline const QString kNeedsBookinit =
    QStringLiteral("This ledger has no place yet for imported statements: bookinit must be run "
                   "once on the ledger (the launcher does it when the program starts).");
inline const QString kEmptyStatement =
    QStringLiteral("The statement holds no lines, so there is nothing to import.");
inline const QString kNeedsClosingBalance =
    QStringLiteral("Type the statement's closing balance: the file gives none.");
inline const QString kClosingBalanceNotNumber =
    QStringLiteral("The closing balance is not a number.");
inline const QString kOnlyUnmatchedPosted =
    QStringLiteral("Only a line that no book line matches can be posted. Undo its match first.");
inline const QString kBookLineTaken =
    QStringLiteral("That book line is already matched to another statement line.");

/// Runs the import for the book account `acId` from `window`: checks the ledger and the account,
/// asks for the file, reads it behind a progress dialog with Cancel, asks before a statement of
/// another bank account or currency than the account's last import, and opens the review, which
/// stays up (window-modal) until Apply or Cancel. `done` runs after an Apply. Every failure is
/// reported in a box; nothing is written before Apply.
void start(QWidget *window, const QString &acId, std::function<void(const Applied &)> done);

} // namespace bankimport

/// The review of one statement: every line with its state, the book lines left outstanding,
/// the CSV columns where the file is CSV, and Apply.
class BankImportDialog : public QDialog {
  Q_OBJECT
public:
  BankImportDialog(QWidget *window, std::string acId, std::string acName, const QString &path,
                   bankfile::Statement statement, std::optional<bankfile::CsvTable> table,
                   const bankfile::CsvMapping &mapping);

signals:
  void applied(const bankimport::Applied &result);

public slots:
  /// Matches the statement against the books afresh (the window of days changed, or the books).
  void rematch();
  /// Reads the CSV again with the columns as now chosen, and matches it.
  void remap();
  void undo_match();
  void no_post();
  void apply();

private:
  void buildMappingBox(QGroupBox *box, int initialHeaderRow);
  void setMappingFields(const bankfile::CsvMapping &m);
  bankfile::CsvMapping mappingFromFields() const;
  void showLines();
  void showCandidates();
  void chooseLine(int row);
  void chooseCandidate(int row);
  void postTo(const QStringList &accountRow);
  QString stateText(std::size_t i) const;

  QWidget *window_;
  std::string acId_, acName_;
  QString path_;
  QString fileName_;
  bankfile::Statement statement_;
  std::optional<bankfile::CsvTable> table_; ///< a CSV file's first lines, for its columns
  std::vector<std::string> keys_;
  std::vector<reconcile::BookLine> book_;
  std::vector<reconcile::LineMatch> matches_;
  std::vector<std::optional<std::size_t>> tick_; ///< the book line each statement line ticks
  std::vector<std::string> postTo_, postName_;
  int selected_ = -1;

  QLabel *lbl_summary = nullptr;
  QSpinBox *var_window = nullptr;
  QLineEdit *var_closing = nullptr;
  QGroupBox *mappingBox = nullptr;
  QSpinBox *var_header_row = nullptr;
  QComboBox *var_date_column = nullptr, *var_date_form = nullptr, *var_amount_column = nullptr,
            *var_debit_column = nullptr, *var_credit_column = nullptr, *var_decimal_mark = nullptr,
            *var_description_column = nullptr, *var_reference_column = nullptr,
            *var_balance_column = nullptr;
  RecordGrid *statementLines = nullptr;
  RecordGrid *candidateLines = nullptr;
  RecordGrid *outstandingLines = nullptr;
  AccountPicker *picker = nullptr;
  QPushButton *btn_reread = nullptr;
  QPushButton *btn_undo = nullptr, *btn_nopost = nullptr, *btn_apply = nullptr,
              *btn_cancel = nullptr;
};
