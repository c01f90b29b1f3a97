#pragma once

#include "ledgerdate.h"

#include <QString>
#include <QStringList>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

/// Small builders for form fields, so every entry carries its variable's name as objectName
/// and its caption as buddy label and accessible name.
namespace form {

/// "Select" first, then "01" to "12".
QStringList monthChoices();
/// "Select" first, then "01" to "28".
QStringList dayChoices();
inline const QString kSelect =
    QString::fromLatin1(ledgerdate::kSelect.data(), qsizetype(ledgerdate::kSelect.size()));

QLineEdit *entry(const QString &var, QWidget *parent, bool readOnly = false);
/// An entry that shows each typed character as "*"; text() stays what was typed.
QLineEdit *passwordEntry(const QString &var, QWidget *parent);
/// A read-only drop-down showing its first choice.
QComboBox *dropDown(const QString &var, const QStringList &choices, QWidget *parent);
/// The caption of `field`, set as its buddy; the field's accessible name becomes `text`.
QLabel *caption(const QString &text, QWidget *field, QWidget *parent);
QPushButton *button(const QString &objectName, const QString &text, QWidget *parent);

} // namespace form
