#pragma once

#include <QString>
#include <QTemporaryDir>

#include <string>
#include <vector>

/// A temporary working directory holding images/ and, unless asked otherwise, a brenvik.db
/// seeded exactly as bookinit seeds it (initial password "123"). The process works in it while
/// the object lives.
class TempWorkdir {
public:
  enum class Db { Seeded, None };
  explicit TempWorkdir(Db db = Db::Seeded);
  ~TempWorkdir();

  QString path() const { return dir_.path(); }
  QString file(const QString &name) const { return dir_.filePath(name); }

private:
  QTemporaryDir dir_;
  QString previous_;
};

/// The source tree's images/ folder.
QString sourceImagesDir();
/// The built programs' folder (build/bin).
QString binDir();

using SqlRows = std::vector<std::vector<std::string>>;
/// Runs `query` on brenvik.db in the working directory; NULL reads as "<NULL>".
SqlRows sqlRows(const std::string &query);
/// Runs statements on brenvik.db in the working directory.
void sqlExec(const std::string &statements);
/// The single value of a one-row, one-column query.
std::string sqlValue(const std::string &query);
