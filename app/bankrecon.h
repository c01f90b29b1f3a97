#pragma once

#include "reconciliation.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <optional>
#include <string>

class CalculatorPad;
class LineDocumentBuilder;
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
  /// The account's name, the book balance and the statement from what a Search read, the
  /// account known; a part that was not read (its failure reported) ends the statement after
  /// its head. What the statement was written from when it was written whole.
  std::optional<bankrecon::StatementInput> showStatement(bankrecon::SearchRead &read,
                                                         bankrecon::StatementInput in,
                                                         LineDocumentBuilder *lines);
  /// The statement of `in` in the area as showStatementText would put it, its outstanding lines
  /// from the document `lines` built while they were read; false, with the area as it was, when
  /// that document is not of those lines or a line's amount does not read.
  bool showBuilt(LineDocumentBuilder &lines, const bankrecon::StatementInput &in);
  /// Keeps statementText_ only while the area's document holds it.
  void watchStatement();
  /// After the statement `text` went into the area: unmodified, the cursor at the start, the
  /// area at the top, and the text held for the next change while the area holds it line for
  /// line.
  void statementWritten(const std::string &text);
  /// After a tick written on line `id`, shown on grid row `row`: the mark in the grid and the
  /// statement from what the last Search holds; false when that Search is not what the fields
  /// ask for now.
  bool showTick(int row, std::int64_t id, bool cleared);
  /// "As at" the month end the month fields give; empty while they are incomplete.
  QString monthLine() const;
  /// Puts the statement `text` (UTF-8) in the statement area as setPlainText would: the cursor
  /// at the start, the area scrolled to the top, no undo. While the area still holds the text
  /// it was last given, only the lines that differ are changed, so a tick or a Search of the
  /// same month does not lay out every outstanding line again.
  void showStatementText(const std::string &text);

  /// What the last complete Search listed and wrote, with the fields it was asked for.
  struct Shown {
    std::string code, year, month, bankBalance;
    bankrecon::StatementInput in;
  };
  std::optional<Shown> shown_;
  /// What the statement area was last given, while it holds exactly that (no edit since, and
  /// no character that setPlainText reads as a paragraph break other than the line break).
  std::optional<std::string> statementText_;
  bool writingStatement_ = false;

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
