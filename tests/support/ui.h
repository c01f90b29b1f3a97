#pragma once

#include "grid.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

/// Helpers that drive a screen as a user would, on the offscreen platform.
namespace ui {

/// The child of `root` with this objectName; fails the test when there is none.
template <typename T> T *find(QWidget *root, const QString &name) {
  T *w = root->findChild<T *>(name);
  if (!w)
    throw std::runtime_error("no widget named " + name.toStdString());
  return w;
}

/// Clicks the button with the mouse; a disabled button does nothing, as for a user.
void click(QWidget *root, const QString &button);
/// Replaces the entry's text as if typed.
void type(QWidget *root, const QString &entry, const QString &text);
QString text(QWidget *root, const QString &entry);
/// Chooses the drop-down entry with exactly this text; fails when there is none.
void choose(QWidget *root, const QString &dropDown, const QString &choice);
QString chosen(QWidget *root, const QString &dropDown);
bool enabled(QWidget *root, const QString &button);

/// Presses and releases the left button over the row (scrolled into view first).
void clickRow(RecordGrid *grid, int row);
void doubleClickRow(RecordGrid *grid, int row);
/// Releases the left button on the empty part of the grid below the last row.
void clickBelowRows(RecordGrid *grid);
QStringList row(RecordGrid *grid, int r);
std::vector<QStringList> rows(RecordGrid *grid);

/// The headings and cells of the grid whose text is wider than their column leaves room for, as
/// "row r, column c: text"; empty when every text is shown whole. The grid must be laid out.
std::vector<std::string> cutCells(RecordGrid *grid);
/// True when the grid's columns are wider than its view, so that a sideways scrollbar shows.
bool scrollsSideways(RecordGrid *grid);

/// Runs deferred deletions and pending events (windows closed by Logout go here).
void settle();

/// Runs `open`, which brings up a modal window and waits for its answer, and hands the window to
/// `answer`, which closes it, when it is a `Modal`. Any other modal window would hang the test: it
/// is closed unanswered, and its title returned. A `Modal` that stays up through 300 answers is
/// given up; "(it did not close)" then. The empty text when all went as asked.
template <typename Modal>
QString answerModal(const std::function<void()> &open, const std::function<void(Modal *)> &answer) {
  QString unexpected;
  int tries = 0;
  QTimer poll;
  poll.setInterval(10);
  QObject::connect(&poll, &QTimer::timeout, [&] {
    QWidget *modal = QApplication::activeModalWidget();
    auto *expected = qobject_cast<Modal *>(modal);
    if (!expected) {
      if (modal) {
        unexpected = modal->windowTitle();
        modal->close();
      }
      return;
    }
    if (++tries > 300) {
      unexpected = QStringLiteral("(it did not close)");
      modal->close();
      return;
    }
    answer(expected);
  });
  poll.start();
  open();
  poll.stop();
  return unexpected;
}

/// The program's application style sheet for the guard's life, as main() sets it before any
/// window is built; a few things (the password mask) look different under it.
class ProgramLook {
public:
  ProgramLook();
  ~ProgramLook();
  ProgramLook(const ProgramLook &) = delete;
  ProgramLook &operator=(const ProgramLook &) = delete;
};

/// Types `typed` into the empty entry key by key; it must show one "*" for each character and
/// keep the typed text.
void expectStarMask(QLineEdit *entry, const QString &typed);

/// A top-level window for a screen under test; deleted with the holder unless already gone.
class Window {
public:
  Window();
  ~Window();
  QWidget *get() const { return w_; }
  QWidget *operator->() const { return w_; }
  bool alive() const { return !w_.isNull(); }

private:
  QPointer<QWidget> w_;
};

} // namespace ui
