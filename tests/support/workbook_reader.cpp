#include "workbook_reader.h"

#include "numbers.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QProcess>

#include <stdexcept>
#include <utility>

Sheet readBack(const QString &path, int sheet) {
  QProcess p;
  p.start(QStringLiteral("/usr/bin/python3"),
          {QStringLiteral(BRENVIK_SOURCE_DIR "/tests/support/read_xlsx.py"), path,
           QString::number(sheet)});
  if (!p.waitForFinished(60000) || p.exitCode() != 0)
    throw std::runtime_error("the reader failed on " + path.toStdString() + ": " +
                             p.readAllStandardError().toStdString());
  const QJsonObject o = QJsonDocument::fromJson(p.readAllStandardOutput()).object();
  Sheet s;
  for (const QJsonValue n : o.value(QStringLiteral("sheets")).toArray())
    s.names << n.toString();
  for (const QJsonValue r : o.value(QStringLiteral("rows")).toArray()) {
    SheetRow row;
    for (const QJsonValue c : r.toArray()) {
      if (c.isNull()) {
        row.emplace_back();
        continue;
      }
      const QJsonArray kv = c.toArray();
      const std::string kind = kv[0].toString().toStdString();
      row.push_back(
          kind + ":" +
          (kind == "n" ? numbers::numberText(kv[1].toDouble()) : kv[1].toString().toStdString()));
    }
    while (!row.empty() && row.back().empty())
      row.pop_back();
    s.rows.push_back(std::move(row));
  }
  s.styled = o.value(QStringLiteral("styled")).toInt();
  s.formulas = o.value(QStringLiteral("formulas")).toInt();
  s.widths = o.value(QStringLiteral("widths")).toInt();
  return s;
}
