#include "dialogs.h"

#include <QFileDialog>
#include <QMessageBox>

namespace dialogs {
namespace {

class QtDialogs final : public Dialogs {
public:
  void error(QWidget *parent, const QString &text) override {
    QMessageBox::critical(parent ? parent->window() : nullptr, kErrorTitle, text);
  }
  void info(QWidget *parent, const QString &title, const QString &text) override {
    QMessageBox::information(parent ? parent->window() : nullptr, title, text);
  }
  bool confirm(QWidget *parent, const QString &text) override {
    return QMessageBox::question(parent ? parent->window() : nullptr, kConfirmTitle, text,
                                 QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::No) == QMessageBox::Yes;
  }
  QString saveFileName(QWidget *parent, const SaveRequest &request) override {
    // A dialog object, not the static helper: only an object takes a default suffix.
    QFileDialog dialog(parent ? parent->window() : nullptr, request.title);
    dialog.setObjectName(QStringLiteral("saveDialog"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix(request.defaultSuffix);
    dialog.setNameFilters(request.filters);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
      return {};
    return dialog.selectedFiles().constFirst();
  }
};

Dialogs *&slot() {
  static Dialogs *installed = nullptr;
  return installed;
}

} // namespace

Dialogs &qtDialogs() {
  static QtDialogs real;
  return real;
}

Dialogs &current() { return slot() ? *slot() : qtDialogs(); }

ScopedDialogs::ScopedDialogs(Dialogs *d) : previous_(slot()) { slot() = d; }
ScopedDialogs::~ScopedDialogs() { slot() = previous_; }

} // namespace dialogs
