#pragma once

#include "ledgerdate.h"

#include <QLineEdit>
#include <QPushButton>
#include <QString>
#include <QStringList>

#include <array>
#include <initializer_list>
#include <span>
#include <string_view>

class QComboBox;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QWidget;

/// The pieces the screens build their forms from, so that every entry carries its variable's
/// name as objectName and its caption as buddy label and accessible name. How a screen names its
/// members and builds its regions: docs/screens.md.
namespace form {

inline const QString kSelect =
    QString::fromLatin1(ledgerdate::kSelect.data(), qsizetype(ledgerdate::kSelect.size()));
/// "Select" first, then "01" to "12".
QStringList monthChoices();
/// "Select" first, then "01" to "28".
QStringList dayChoices();

QLineEdit *entry(const QString &var, QWidget *parent, bool readOnly = false);
/// An entry that shows each typed character as "*"; text() stays what was typed.
QLineEdit *passwordEntry(const QString &var, QWidget *parent);
/// A read-only drop-down showing its first choice.
QComboBox *dropDown(const QString &var, const QStringList &choices, QWidget *parent);
/// Shows the choice whose text is exactly `text`. When the list offers none: its "Select" entry
/// if it begins with one, else no choice at all.
void choose(QComboBox *box, const QString &text);
/// The caption of `field`, set as its buddy; the field's accessible name becomes `text`.
QLabel *caption(const QString &text, QWidget *field, QWidget *parent);
QPushButton *button(const QString &objectName, const QString &text, QWidget *parent);

/// Tab and Shift+Tab go through `chain` in this order; a screen calls it once, with its controls
/// in reading order.
void chainTabs(std::initializer_list<QWidget *> chain);

/// Save, Update, Delete and Clear of a form that adds and corrects records, and the one place
/// that says which of them may be pressed. Clear always may.
class EditButtons {
public:
  enum class Mode {
    Adding, ///< on opening and after Clear: Save, not Update or Delete
    Editing ///< after a row click: Update and Delete, not Save
  };

  EditButtons() = default;
  /// The four buttons on `parent`, named btn_add, btn_update, btn_delete and btn_clear, each at
  /// least `minimumWidth` wide.
  EditButtons(QWidget *parent, int minimumWidth);

  void setMode(Mode mode) const;
  /// Save, Update, Delete and Clear to the screen's slots add, update, delete_ and clear.
  template <typename Screen> void connectTo(Screen *screen) const {
    QObject::connect(btn_add, &QPushButton::clicked, screen, &Screen::add);
    QObject::connect(btn_update, &QPushButton::clicked, screen, &Screen::update);
    QObject::connect(btn_delete, &QPushButton::clicked, screen, &Screen::delete_);
    QObject::connect(btn_clear, &QPushButton::clicked, screen, &Screen::clear);
  }
  /// In screen order.
  std::array<QPushButton *, 4> all() const { return {btn_add, btn_update, btn_delete, btn_clear}; }
  /// The four in a row of their own right of the centre, as the pop-up forms show them.
  QHBoxLayout *popupRow() const;

  QPushButton *btn_add = nullptr;
  QPushButton *btn_update = nullptr;
  QPushButton *btn_delete = nullptr;
  QPushButton *btn_clear = nullptr;
};

/// One entry of a search-by list: the text the list shows and the column it searches. A screen's
/// constexpr table of them is the one place where a column name meets its search statement.
struct SearchBy {
  std::string_view entry;
  std::string_view column;
};

/// The search bar above a pop-up form: a titled box with the search-by list ("Select" first), the
/// search text and Search. The screen places `box`, centred.
class SearchBar {
public:
  SearchBar() = default;
  /// `choices` must outlive the bar.
  SearchBar(const QString &title, std::span<const SearchBy> choices, QWidget *parent);

  /// The chosen entry when a search can run. Else nullptr, after "Select Search by option" (while
  /// the list shows "Select") or "Search input should be required" in an error box owned by
  /// `window`.
  const SearchBy *validated(QWidget *window) const;
  /// Back to "Select" and no text.
  void reset() const;
  /// Search, and Enter in the search text, to the screen's slot search.
  template <typename Screen> void connectTo(Screen *screen) const {
    QObject::connect(btn_search, &QPushButton::clicked, screen, &Screen::search);
    QObject::connect(var_searchtxt, &QLineEdit::returnPressed, screen, &Screen::search);
  }

  QGroupBox *box = nullptr;
  QComboBox *var_searchby = nullptr;
  QLineEdit *var_searchtxt = nullptr;
  QPushButton *btn_search = nullptr;

private:
  std::span<const SearchBy> choices_;
};

} // namespace form
