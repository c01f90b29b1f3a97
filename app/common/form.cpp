#include "form.h"

#include "db.h"
#include "dialogs.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProxyStyle>
#include <QPushButton>

#include <limits>

namespace form {

namespace {

// The mask character is a style hint. A widget's own style sheet cannot change it once the
// application has a sheet (the entry is only repolished and keeps the style's dot), so the
// password entries share a style that answers "*" and passes every other question on.
class StarMaskStyle : public QProxyStyle {
public:
  int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                QStyleHintReturn *returnData) const override {
    if (hint == SH_LineEdit_PasswordCharacter)
      return '*';
    return QProxyStyle::styleHint(hint, option, widget, returnData);
  }
};

// Owned by the application, which outlives every window; a widget never owns the style it is
// given.
QStyle *starMaskStyle() {
  static QPointer<QStyle> style;
  if (!style) {
    style = new StarMaskStyle;
    style->setParent(QCoreApplication::instance());
  }
  return style;
}

} // namespace

QStringList monthChoices() {
  QStringList l{kSelect};
  for (int m = 1; m <= 12; ++m)
    l << QStringLiteral("%1").arg(m, 2, 10, QLatin1Char('0'));
  return l;
}

QStringList dayChoices() {
  QStringList l{kSelect};
  for (int d = 1; d <= 28; ++d)
    l << QStringLiteral("%1").arg(d, 2, 10, QLatin1Char('0'));
  return l;
}

QLineEdit *entry(const QString &var, QWidget *parent, bool readOnly) {
  auto *e = new QLineEdit(parent);
  e->setObjectName(var);
  e->setReadOnly(readOnly);
  // Qt cuts a line at 32767 characters unless told otherwise; a long text must be kept whole.
  e->setMaxLength(std::numeric_limits<int>::max());
  return e;
}

QLineEdit *passwordEntry(const QString &var, QWidget *parent) {
  QLineEdit *e = entry(var, parent);
  e->setEchoMode(QLineEdit::Password);
  e->setStyle(starMaskStyle());
  return e;
}

QComboBox *dropDown(const QString &var, const QStringList &choices, QWidget *parent) {
  auto *c = new QComboBox(parent);
  c->setObjectName(var);
  c->setEditable(false);
  c->addItems(choices);
  c->setMaxVisibleItems(14);
  return c;
}

void choose(QComboBox *box, const QString &text) {
  int i = box->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
  if (i < 0 && box->count() > 0 && box->itemText(0) == kSelect)
    i = 0;
  box->setCurrentIndex(i);
}

QLabel *caption(const QString &text, QWidget *field, QWidget *parent) {
  auto *l = new QLabel(text, parent);
  l->setBuddy(field);
  if (field)
    field->setAccessibleName(text);
  return l;
}

QPushButton *button(const QString &objectName, const QString &text, QWidget *parent) {
  auto *b = new QPushButton(text, parent);
  b->setObjectName(objectName);
  b->setAccessibleName(QString(text).replace(QLatin1Char('\n'), QLatin1Char(' ')));
  b->setAutoDefault(false);
  return b;
}

void chainTabs(std::initializer_list<QWidget *> chain) {
  QWidget *previous = nullptr;
  for (QWidget *w : chain) {
    if (previous)
      QWidget::setTabOrder(previous, w);
    previous = w;
  }
}

EditButtons::EditButtons(QWidget *parent, int minimumWidth)
    : btn_add(button(QStringLiteral("btn_add"), QStringLiteral("Save"), parent)),
      btn_update(button(QStringLiteral("btn_update"), QStringLiteral("Update"), parent)),
      btn_delete(button(QStringLiteral("btn_delete"), QStringLiteral("Delete"), parent)),
      btn_clear(button(QStringLiteral("btn_clear"), QStringLiteral("Clear"), parent)) {
  for (QPushButton *b : all())
    b->setMinimumWidth(minimumWidth);
}

void EditButtons::setMode(Mode mode) const {
  const bool adding = mode == Mode::Adding;
  btn_add->setEnabled(adding);
  btn_update->setEnabled(!adding);
  btn_delete->setEnabled(!adding);
}

QHBoxLayout *EditButtons::popupRow() const {
  auto *row = new QHBoxLayout;
  row->addStretch(3);
  for (QPushButton *b : all())
    row->addWidget(b);
  row->addStretch(1);
  return row;
}

SearchBar::SearchBar(const QString &title, std::span<const SearchBy> choices, QWidget *parent)
    : box(new QGroupBox(title, parent)), choices_(choices) {
  box->setObjectName(QStringLiteral("searchBox"));
  auto *h = new QHBoxLayout(box);
  h->setContentsMargins(10, 14, 10, 8);
  QStringList entries{kSelect};
  for (const SearchBy &by : choices_)
    entries << db::fromUtf8(by.entry);
  var_searchby = dropDown(QStringLiteral("var_searchby"), entries, box);
  var_searchby->setFixedWidth(160);
  var_searchtxt = entry(QStringLiteral("var_searchtxt"), box);
  var_searchtxt->setFixedWidth(280);
  btn_search = button(QStringLiteral("btn_search"), QStringLiteral("Search"), box);
  // The box shows no captions of its own; these name the two fields for screen readers.
  for (QLabel *l : {caption(QStringLiteral("Search By"), var_searchby, box),
                    caption(QStringLiteral("Search Text"), var_searchtxt, box)})
    l->hide();
  h->addWidget(var_searchby);
  h->addWidget(var_searchtxt);
  h->addWidget(btn_search);
  box->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
}

const SearchBy *SearchBar::validated(QWidget *window) const {
  const SearchBy *chosen = nullptr;
  for (const SearchBy &by : choices_)
    if (var_searchby->currentText() == db::fromUtf8(by.entry))
      chosen = &by;
  if (!chosen) {
    dialogs::error(window, QStringLiteral("Select Search by option"));
    return nullptr;
  }
  if (var_searchtxt->text().isEmpty()) {
    dialogs::error(window, dialogs::kSearchRequired);
    return nullptr;
  }
  return chosen;
}

void SearchBar::reset() const {
  var_searchtxt->clear();
  var_searchby->setCurrentIndex(0);
}

} // namespace form
