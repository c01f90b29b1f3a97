#include "form.h"

#include <QComboBox>
#include <QCoreApplication>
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

} // namespace form
