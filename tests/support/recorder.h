#pragma once

#include "dialogs.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <deque>
#include <utility>
#include <vector>

/// One box the program showed.
struct Box {
  QString kind; ///< "error", "info", "confirm", "save", "open", "progress" or "print"
  QPointer<QWidget> window;
  QString title;
  QString text;              ///< for kind "open", the filters joined by ";;"
  dialogs::SaveRequest save; ///< for kind "save"
  bool busy = false;         ///< the busy cursor was on when it came up
};

/// Records every message box and save dialog while it lives and answers them from a script.
/// A confirmation or save dialog that nothing scripted fails the test at once, as does any box
/// that comes up under the busy cursor; boxes that the test did not take() by the end fail it
/// too.
class DialogRecorder final : public dialogs::Dialogs {
public:
  DialogRecorder();
  ~DialogRecorder() override;

  void answerConfirm(bool yes) { confirms_.push_back(yes); }
  /// Answers every confirmation whose text begins with `prefix`, however often it comes and
  /// also when it never does, ahead of the scripted answers; it is logged as any other.
  void answerEveryConfirmStartingWith(const QString &prefix, bool yes) {
    standing_.emplace_back(prefix, yes);
  }
  /// The path the next save dialog returns; the empty text cancels it.
  void answerSave(const QString &path) { saves_.push_back(path); }
  /// The path the next open-file dialog returns; the empty text cancels it.
  void answerOpen(const QString &path) { opens_.push_back(path); }
  /// The next progress dialog is cancelled once its work reports `done` steps or more; it is
  /// logged as a box of kind "progress" with its text. Progress that nothing scripted goes on
  /// to the end and is not logged: a short test's work would not have shown it.
  void cancelProgressAt(std::int64_t done) { cancels_.push_back(done); }
  /// The next print preview paints once on `printer` (which the test set up, for example to PDF
  /// output), after giving it the preview's page layout; it is logged as a box of kind "print"
  /// with its title. A preview that nothing scripted fails the test.
  void answerPrint(QPrinter *printer) { printers_.push_back(printer); }

  /// Every box shown since the last take(), in order; the log is emptied.
  std::vector<Box> take();
  /// Takes the log and checks that it holds exactly one box with this title and text.
  void expectOne(const QString &title, const QString &text);
  /// Takes the log and checks that it is empty.
  void expectNone();

  void error(QWidget *parent, const QString &text) override;
  void info(QWidget *parent, const QString &title, const QString &text) override;
  bool confirm(QWidget *parent, const QString &text) override;
  QString saveFileName(QWidget *parent, const dialogs::SaveRequest &request) override;
  QString openFileName(QWidget *parent, const dialogs::OpenRequest &request) override;
  std::unique_ptr<dialogs::Progress> progress(QWidget *parent, const QString &label,
                                              std::int64_t total) override;
  void printPreview(QWidget *parent, const QString &title, const QPageLayout &layout,
                    const std::function<void(QPrinter &)> &paint) override;

private:
  dialogs::ScopedDialogs guard_;
  std::vector<Box> boxes_;
  std::deque<bool> confirms_;
  std::vector<std::pair<QString, bool>> standing_;
  std::deque<QString> saves_;
  std::deque<QString> opens_;
  std::deque<std::int64_t> cancels_;
  std::deque<QPrinter *> printers_;
};
