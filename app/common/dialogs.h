#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>

class QPageLayout;
class QPrinter;
class QWidget;

/// Every message box and file dialog of the program goes through this seam, so that tests can
/// record and answer them.
namespace dialogs {

inline const QString kErrorTitle = QStringLiteral("Error");
inline const QString kConfirmTitle = QStringLiteral("Confirm");
inline const QString kSuccessTitle = QStringLiteral("Success");
inline const QString kDeleteTitle = QStringLiteral("Delete");
inline const QString kInfoTitle = QStringLiteral("Info");

// Texts that several screens show.
inline const QString kNoRecord = QStringLiteral("No record found");
inline const QString kSearchRequired = QStringLiteral("Search input should be required");
inline const QString kFilterRequired = QStringLiteral("Filter input should be required");
inline const QString kAllFieldsRequired = QStringLiteral("All fields must be required");
inline const QString kReallyDelete = QStringLiteral("Do you really want to delete?");
/// The status line after a save, before the file's path.
inline const QString kFileSaved = QStringLiteral("File saved: ");

/// The refusal of an Update whose record was changed by another window or program since this
/// window showed it; nothing is written and the form keeps what was typed.
inline const QString kChangedElsewhere = QStringLiteral(
    "This record was changed elsewhere since it was shown here, so nothing was saved. Show the "
    "list again and pick the record before you change it.");

/// What was refused because the record changed elsewhere: an Update or a Delete.
enum class Refused { Update, Delete };
/// How the screen shows its records afresh: its own list (the journal's Show All), or a search
/// (the chart, the users, the store), whose Clear also lists them again.
enum class PickAgain { FromTheList, BySearch };

/// The "changed elsewhere" refusal worded for the screen and the press; for an Update from the
/// list it is kChangedElsewhere.
inline QString changedElsewhere(Refused refused, PickAgain again) {
  const bool update = refused == Refused::Update;
  return QStringLiteral("This record was changed elsewhere since it was shown here, so nothing "
                        "was %1. %2 and pick the record before you %3 it.")
      .arg(update ? QStringLiteral("saved") : QStringLiteral("deleted"),
           again == PickAgain::FromTheList ? QStringLiteral("Show the list again")
                                           : QStringLiteral("Search again"),
           update ? QStringLiteral("change") : QStringLiteral("delete"));
}

/// What a save dialog offers.
struct SaveRequest {
  QString title;         ///< window title; empty for the platform's own
  QString defaultSuffix; ///< without the dot ("xlsx"); added to a typed name that has none
  QStringList filters;   ///< Qt name filters in order, e.g. "Excel (*.xlsx)"
};

/// What an open-file dialog offers.
struct OpenRequest {
  QString title;       ///< window title; empty for the platform's own
  QStringList filters; ///< Qt name filters in order, e.g. "OFX (*.ofx *.qfx)"
};

/// The progress of long work on the event loop's one thread: a dialog with a Cancel button that
/// appears only once the work has lasted about half a second, and keeps the windows painted.
class Progress {
public:
  virtual ~Progress() = default;
  /// `done` steps of the total given, or of an unknown total when that was 0; `label` replaces
  /// the dialog's text when given. Returns false once the user asked to cancel.
  virtual bool step(std::int64_t done, const QString &label = {}) = 0;
};

class Dialogs {
public:
  virtual ~Dialogs() = default;
  /// A modal error box titled "Error", owned by `parent`'s window.
  virtual void error(QWidget *parent, const QString &text) = 0;
  /// A modal information box with the given title.
  virtual void info(QWidget *parent, const QString &title, const QString &text) = 0;
  /// A modal yes/no box titled "Confirm"; true for Yes.
  virtual bool confirm(QWidget *parent, const QString &text) = 0;
  /// A modal save dialog; the chosen path, or the empty text when cancelled.
  virtual QString saveFileName(QWidget *parent, const SaveRequest &request) = 0;
  /// A modal dialog that picks an existing file; its path, or the empty text when cancelled.
  /// This default cancels.
  virtual QString openFileName(QWidget *parent, const OpenRequest &request);
  /// The progress of work for `parent`'s window, with `label` as its text, in `total` steps (0
  /// when not known). It blocks every window while shown and closes when destroyed. This default
  /// shows nothing and never cancels.
  virtual std::unique_ptr<Progress> progress(QWidget *parent, const QString &label,
                                             std::int64_t total);
  /// A modal print preview titled `title` for `parent`'s window, opening with `layout`, from
  /// which the user prints on one of the system's printers. `paint` paints the pages on the
  /// printer it is given, each time the preview or the print needs them; it must not throw.
  /// This default shows nothing and paints nothing.
  virtual void printPreview(QWidget *parent, const QString &title, const QPageLayout &layout,
                            const std::function<void(QPrinter &)> &paint);
};

/// The dialogs in use: the real Qt boxes unless a test installed others.
Dialogs &current();

/// Makes `d` the dialogs in use until the guard dies; the previous ones come back then.
class ScopedDialogs {
public:
  explicit ScopedDialogs(Dialogs *d);
  ~ScopedDialogs();
  ScopedDialogs(const ScopedDialogs &) = delete;
  ScopedDialogs &operator=(const ScopedDialogs &) = delete;

private:
  Dialogs *previous_;
};

/// The real Qt implementation (QMessageBox, QFileDialog).
Dialogs &qtDialogs();

// Shorthands for current().
inline void error(QWidget *parent, const QString &text) { current().error(parent, text); }
inline void info(QWidget *parent, const QString &title, const QString &text) {
  current().info(parent, title, text);
}
inline void success(QWidget *parent, const QString &text) {
  current().info(parent, kSuccessTitle, text);
}
inline bool confirm(QWidget *parent, const QString &text) {
  return current().confirm(parent, text);
}
inline QString saveFileName(QWidget *parent, const SaveRequest &request) {
  return current().saveFileName(parent, request);
}
inline QString openFileName(QWidget *parent, const OpenRequest &request) {
  return current().openFileName(parent, request);
}
inline std::unique_ptr<Progress> progress(QWidget *parent, const QString &label,
                                          std::int64_t total) {
  return current().progress(parent, label, total);
}

inline void printPreview(QWidget *parent, const QString &title, const QPageLayout &layout,
                         const std::function<void(QPrinter &)> &paint) {
  current().printPreview(parent, title, layout, paint);
}

/// How long work runs before its progress dialog appears.
inline constexpr int kProgressDelayMs = 500;

} // namespace dialogs
