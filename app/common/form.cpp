#include "form.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <limits>

namespace form {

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
