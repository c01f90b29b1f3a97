#include "workdir.h"

#include "ledgerfile.h"
#include "schema.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

namespace {

/// Seeding hashes two passwords; do it once per test process and copy the file after that.
const QString &seededTemplate() {
  static QTemporaryDir dir;
  static const QString file = [] {
    QString f = dir.filePath(QString::fromLatin1(ledgerfile::kName));
    SQLite::Database db(f.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    schema::initialise(db, "123");
    return f;
  }();
  return file;
}

void copyDir(const QString &from, const QString &to) {
  QDir().mkpath(to);
  for (const QString &name : QDir(from).entryList(QDir::Files))
    QFile::copy(from + QLatin1Char('/') + name, to + QLatin1Char('/') + name);
}

} // namespace

QString sourceImagesDir() { return QStringLiteral(BRENVIK_SOURCE_DIR "/images"); }
QString binDir() { return QStringLiteral(BRENVIK_BIN_DIR); }

TempWorkdir::TempWorkdir(Db db) : previous_(QDir::currentPath()) {
  if (!dir_.isValid())
    throw std::runtime_error("cannot make a temporary directory");
  copyDir(sourceImagesDir(), dir_.filePath(QStringLiteral("images")));
  if (db == Db::Seeded)
    QFile::copy(seededTemplate(), dir_.filePath(QString::fromLatin1(ledgerfile::kName)));
  QDir::setCurrent(dir_.path());
}

TempWorkdir::~TempWorkdir() { QDir::setCurrent(previous_); }

SqlRows sqlRows(const std::string &query) {
  SQLite::Database db(ledgerfile::kName, SQLite::OPEN_READWRITE);
  SQLite::Statement q(db, query);
  SqlRows rows;
  while (q.executeStep()) {
    std::vector<std::string> row;
    row.reserve(static_cast<std::size_t>(q.getColumnCount()));
    for (int i = 0; i < q.getColumnCount(); ++i)
      row.push_back(q.getColumn(i).isNull() ? std::string("<NULL>") : q.getColumn(i).getString());
    rows.push_back(std::move(row));
  }
  return rows;
}

void sqlExec(const std::string &statements) {
  SQLite::Database db(ledgerfile::kName, SQLite::OPEN_READWRITE);
  db.exec(statements);
}

std::string sqlValue(const std::string &query) {
  const SqlRows rows = sqlRows(query);
  if (rows.size() != 1 || rows[0].size() != 1)
    throw std::runtime_error("expected one value from: " + query);
  return rows[0][0];
}
