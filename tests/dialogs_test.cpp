// The real message boxes behind the dialogs seam: title, text, owner window and buttons, driven
// as a user would answer them.
#include "dialogs.h"

#include "ui.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>

#include <functional>

namespace {

/// What the box looked like when it came up.
struct Shown {
  QString title, text;
  QWidget *owner = nullptr;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  QMessageBox::StandardButtons buttons;
  QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
  QString unexpected; ///< what came up instead of the one box
};

/// Runs `show`, which opens one box; reads the box and presses `answer` on it.
Shown answered(const std::function<void()> &show, QMessageBox::StandardButton answer) {
  Shown seen;
  bool came = false;
  seen.unexpected = ui::answerModal<QMessageBox>(show, [&](QMessageBox *box) {
    came = true;
    seen.title = box->windowTitle();
    seen.text = box->text();
    seen.owner = box->parentWidget();
    seen.icon = box->icon();
    seen.buttons = box->standardButtons();
    seen.defaultButton =
        box->defaultButton() ? box->standardButton(box->defaultButton()) : QMessageBox::NoButton;
    box->button(answer)->click();
  });
  if (!came && seen.unexpected.isEmpty())
    seen.unexpected = QStringLiteral("(no box came up)");
  return seen;
}

TEST(RealDialogs, BoxesCarryTheirTitleTextAndOwnerWindowAndNoIsTheDefault) {
  ui::Window window;
  auto *field = new QWidget(window.get()); // a box opened from inside the window
  window->show();
  dialogs::Dialogs &real = dialogs::qtDialogs();

  bool yes = true;
  const struct {
    const char *what;
    std::function<void()> show;
    QMessageBox::StandardButton answer;
    QString title, text;
    QMessageBox::Icon icon;
    QMessageBox::StandardButtons buttons;
    QMessageBox::StandardButton defaultButton;
  } cases[] = {
      {"error", [&] { real.error(field, QStringLiteral("Error due to : disk full")); },
       QMessageBox::Ok, QStringLiteral("Error"), QStringLiteral("Error due to : disk full"),
       QMessageBox::Critical, QMessageBox::Ok, QMessageBox::Ok},
      {"info", [&] { real.info(field, dialogs::kDeleteTitle, QStringLiteral("Deleted")); },
       QMessageBox::Ok, QStringLiteral("Delete"), QStringLiteral("Deleted"),
       QMessageBox::Information, QMessageBox::Ok, QMessageBox::Ok},
      {"confirm answered No", [&] { yes = real.confirm(field, dialogs::kReallyDelete); },
       QMessageBox::No, QStringLiteral("Confirm"), QStringLiteral("Do you really want to delete?"),
       QMessageBox::Question, QMessageBox::Yes | QMessageBox::No, QMessageBox::No},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    const Shown seen = answered(c.show, c.answer);
    EXPECT_EQ(seen.unexpected, QString());
    EXPECT_EQ(seen.title, c.title);
    EXPECT_EQ(seen.text, c.text);
    EXPECT_EQ(seen.owner, window.get()) << "the box belongs to the window, not to the field";
    EXPECT_EQ(seen.icon, c.icon);
    EXPECT_EQ(seen.buttons, c.buttons);
    EXPECT_EQ(seen.defaultButton, c.defaultButton);
  }
  EXPECT_FALSE(yes) << "No answers no";

  answered([&] { yes = real.confirm(field, dialogs::kReallyDelete); }, QMessageBox::Yes);
  EXPECT_TRUE(yes);
}

} // namespace

namespace {

TEST(RealDialogs, TheOpenFileDialogPicksAnExistingFileAndCancelGivesNothing) {
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("december.ofx"));
  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.close();
  ui::Window w;
  const dialogs::OpenRequest request{
      QStringLiteral("Import Statement"),
      {QStringLiteral("OFX (*.ofx *.qfx)"), QStringLiteral("All Files (*)")}};
  for (const bool accept : {true, false}) {
    SCOPED_TRACE(accept ? "accepted" : "cancelled");
    QString chosen = QStringLiteral("unset");
    const QString unexpected = ui::answerModal<QFileDialog>(
        [&] { chosen = dialogs::qtDialogs().openFileName(w.get(), request); },
        [&](QFileDialog *d) {
          EXPECT_EQ(d->objectName(), QStringLiteral("openDialog"));
          EXPECT_EQ(d->windowTitle(), QStringLiteral("Import Statement"));
          EXPECT_EQ(d->acceptMode(), QFileDialog::AcceptOpen);
          EXPECT_EQ(d->fileMode(), QFileDialog::ExistingFile);
          EXPECT_EQ(d->nameFilters(), request.filters);
          EXPECT_EQ(d->parentWidget(), w.get());
          if (!accept) {
            d->reject();
            return;
          }
          d->setDirectory(dir.path());
          d->selectFile(file);
          static_cast<QDialog *>(d)->accept(); // as the Open button does
        });
    EXPECT_TRUE(unexpected.isEmpty()) << unexpected.toStdString();
    EXPECT_EQ(chosen, accept ? file : QString());
  }
}

} // namespace
