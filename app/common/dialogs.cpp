#include "dialogs.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QMessageBox>
#include <QPageLayout>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QProgressDialog>

#include <algorithm>
#include <climits>

namespace dialogs {
namespace {

class NoProgress final : public Progress {
public:
  bool step(std::int64_t, const QString &) override { return true; }
};

class QtProgress final : public Progress {
public:
  QtProgress(QWidget *parent, const QString &label, std::int64_t total)
      : dialog_(label, QStringLiteral("Cancel"), 0, total > 0 ? kScale : 0,
                parent ? parent->window() : nullptr),
        total_(total) {
    dialog_.setObjectName(QStringLiteral("progressDialog"));
    dialog_.setWindowTitle(parent ? parent->window()->windowTitle() : QString());
    // Every window waits: a Logout elsewhere must not close the window whose work runs.
    dialog_.setWindowModality(Qt::ApplicationModal);
    dialog_.setAutoClose(false);
    dialog_.setAutoReset(false);
    dialog_.setMinimumDuration(INT_MAX); // shown by step(), which knows how long the work ran
    started_.start();
  }
  ~QtProgress() override {
    if (arrow_)
      QApplication::restoreOverrideCursor();
  }

  bool step(std::int64_t done, const QString &label) override {
    // A look every few hundredths of a second keeps the work fast and the window live.
    if (label.isEmpty() && painted_.isValid() && painted_.elapsed() < 40)
      return !dialog_.wasCanceled();
    if (!dialog_.isVisible()) {
      if (started_.elapsed() < kProgressDelayMs)
        return true;
      dialog_.show();
      // The busy cursor would hide that Cancel can be pressed.
      QApplication::setOverrideCursor(Qt::ArrowCursor);
      arrow_ = true;
    }
    if (!label.isEmpty())
      dialog_.setLabelText(label);
    if (total_ > 0)
      dialog_.setValue(
          static_cast<int>(std::clamp<std::int64_t>(done, 0, total_) * kScale / total_));
    QApplication::processEvents();
    painted_.start();
    return !dialog_.wasCanceled();
  }

private:
  static constexpr int kScale = 1000;
  QProgressDialog dialog_;
  std::int64_t total_;
  QElapsedTimer started_, painted_;
  bool arrow_ = false;
};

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
  QString openFileName(QWidget *parent, const OpenRequest &request) override {
    QFileDialog dialog(parent ? parent->window() : nullptr, request.title);
    dialog.setObjectName(QStringLiteral("openDialog"));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilters(request.filters);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
      return {};
    return dialog.selectedFiles().constFirst();
  }
  std::unique_ptr<Progress> progress(QWidget *parent, const QString &label,
                                     std::int64_t total) override {
    return std::make_unique<QtProgress>(parent, label, total);
  }
  void printPreview(QWidget *parent, const QString &title, const QPageLayout &layout,
                    const std::function<void(QPrinter &)> &paint) override {
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageLayout(layout);
    printer.setDocName(title);
    QPrintPreviewDialog dialog(&printer, parent ? parent->window() : nullptr);
    dialog.setObjectName(QStringLiteral("printPreview"));
    dialog.setWindowTitle(title);
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog,
                     [&paint](QPrinter *p) { paint(*p); });
    dialog.exec();
  }
};

Dialogs *&slot() {
  static Dialogs *installed = nullptr;
  return installed;
}

} // namespace

std::unique_ptr<Progress> Dialogs::progress(QWidget *, const QString &, std::int64_t) {
  return std::make_unique<NoProgress>();
}

void Dialogs::printPreview(QWidget *, const QString &, const QPageLayout &,
                           const std::function<void(QPrinter &)> &) {}

QString Dialogs::openFileName(QWidget *, const OpenRequest &) { return {}; }

Dialogs &qtDialogs() {
  static QtDialogs real;
  return real;
}

Dialogs &current() { return slot() ? *slot() : qtDialogs(); }

ScopedDialogs::ScopedDialogs(Dialogs *d) : previous_(slot()) { slot() = d; }
ScopedDialogs::~ScopedDialogs() { slot() = previous_; }

} // namespace dialogs
