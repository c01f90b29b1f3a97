#include "crashpoint.h"

#include <sqlite3.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <stdexcept>

#include <unistd.h>

namespace crashpoint {

namespace {

/// One file's data on the disk: what its last fsync made durable.
struct Inode {
  std::string durable;
};

struct State {
  bool recording = false;
  std::string folder; ///< canonical, without a trailing slash
  Observer observer;
  std::vector<Event> events;
  std::vector<Inode> inodes;
  std::map<std::string, std::size_t> names;        ///< name -> inode, as the system holds them
  std::map<std::string, std::size_t> durableNames; ///< as of the folder's last fsync
  std::optional<std::string> syncing;              ///< the file whose fsync is under way
};

State &state() {
  static State s;
  return s;
}

sqlite3_vfs *unixVfs() {
  static sqlite3_vfs *v = [] {
    sqlite3_vfs *found = sqlite3_vfs_find("unix");
    if (!found)
      throw std::runtime_error("SQLite has no unix VFS");
    return found;
  }();
  return v;
}

std::string readFile(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string canonicalFolder(const std::string &path) {
  char *real = ::realpath(path.c_str(), nullptr);
  if (!real)
    return path;
  std::string out(real);
  std::free(real);
  return out;
}

/// The name within the recorded folder of a path SQLite gives, or nullopt when it lies
/// elsewhere (or nothing is being recorded).
std::optional<std::string> nameInFolder(const char *path) {
  State &s = state();
  if (!s.recording || !path)
    return std::nullopt;
  const std::string p(path);
  const std::size_t slash = p.rfind('/');
  if (slash == std::string::npos)
    return std::nullopt;
  if (canonicalFolder(p.substr(0, slash)) != s.folder)
    return std::nullopt;
  return p.substr(slash + 1);
}

std::string pathOf(const std::string &name) { return state().folder + '/' + name; }

void fire(Kind kind, const std::string &name) {
  State &s = state();
  const Event e{kind, name};
  if (s.observer)
    s.observer(s.events.size(), e);
  s.events.push_back(e);
}

// --- the folder's fsync: the unix VFS opens the folder through this system call just before
// it syncs it, after a journal's first fsync and after a delete that asks for it.

using OpenDirectory = int (*)(const char *, int *);
OpenDirectory systemOpenDirectory = nullptr;

int recordingOpenDirectory(const char *file, int *fd) {
  if (const std::optional<std::string> name = nameInFolder(file)) {
    State &s = state();
    if (s.syncing) // the file's own fsync came first
      s.inodes[s.names.at(*s.syncing)].durable = readFile(pathOf(*s.syncing));
    fire(Kind::FolderSync, *name);
    s.durableNames = s.names;
  }
  return systemOpenDirectory(file, fd);
}

// --- files ------------------------------------------------------------------------------

struct File {
  sqlite3_file base;
  sqlite3_file *real;
  std::string *name; ///< the name of a file of the recorded folder; null for any other
};

File *self(sqlite3_file *f) { return reinterpret_cast<File *>(f); }

int fileClose(sqlite3_file *f) {
  const int rc = self(f)->real->pMethods->xClose(self(f)->real);
  delete self(f)->name;
  self(f)->name = nullptr;
  return rc;
}
int fileRead(sqlite3_file *f, void *buf, int n, sqlite3_int64 off) {
  return self(f)->real->pMethods->xRead(self(f)->real, buf, n, off);
}
int fileWrite(sqlite3_file *f, const void *buf, int n, sqlite3_int64 off) {
  if (self(f)->name && state().recording)
    fire(Kind::Write, *self(f)->name);
  return self(f)->real->pMethods->xWrite(self(f)->real, buf, n, off);
}
int fileTruncate(sqlite3_file *f, sqlite3_int64 size) {
  if (self(f)->name && state().recording)
    fire(Kind::Truncate, *self(f)->name);
  return self(f)->real->pMethods->xTruncate(self(f)->real, size);
}
int fileSync(sqlite3_file *f, int flags) {
  State &s = state();
  const bool recorded = self(f)->name && s.recording && s.names.count(*self(f)->name);
  if (!recorded)
    return self(f)->real->pMethods->xSync(self(f)->real, flags);
  const std::string name = *self(f)->name;
  fire(Kind::Sync, name);
  s.syncing = name;
  const int rc = self(f)->real->pMethods->xSync(self(f)->real, flags);
  s.syncing.reset();
  if (rc == SQLITE_OK)
    s.inodes[s.names.at(name)].durable = readFile(pathOf(name));
  return rc;
}
int fileSize(sqlite3_file *f, sqlite3_int64 *size) {
  return self(f)->real->pMethods->xFileSize(self(f)->real, size);
}
int fileLock(sqlite3_file *f, int level) {
  return self(f)->real->pMethods->xLock(self(f)->real, level);
}
int fileUnlock(sqlite3_file *f, int level) {
  return self(f)->real->pMethods->xUnlock(self(f)->real, level);
}
int fileCheckReservedLock(sqlite3_file *f, int *out) {
  return self(f)->real->pMethods->xCheckReservedLock(self(f)->real, out);
}
int fileControl(sqlite3_file *f, int op, void *arg) {
  return self(f)->real->pMethods->xFileControl(self(f)->real, op, arg);
}
int fileSectorSize(sqlite3_file *f) { return self(f)->real->pMethods->xSectorSize(self(f)->real); }
int fileDeviceCharacteristics(sqlite3_file *f) {
  return self(f)->real->pMethods->xDeviceCharacteristics(self(f)->real);
}
int fileShmMap(sqlite3_file *f, int region, int size, int extend, void volatile **p) {
  return self(f)->real->pMethods->xShmMap(self(f)->real, region, size, extend, p);
}
int fileShmLock(sqlite3_file *f, int offset, int n, int flags) {
  return self(f)->real->pMethods->xShmLock(self(f)->real, offset, n, flags);
}
void fileShmBarrier(sqlite3_file *f) { self(f)->real->pMethods->xShmBarrier(self(f)->real); }
int fileShmUnmap(sqlite3_file *f, int deleteFlag) {
  return self(f)->real->pMethods->xShmUnmap(self(f)->real, deleteFlag);
}
int fileFetch(sqlite3_file *f, sqlite3_int64 off, int n, void **p) {
  return self(f)->real->pMethods->xFetch(self(f)->real, off, n, p);
}
int fileUnfetch(sqlite3_file *f, sqlite3_int64 off, void *p) {
  return self(f)->real->pMethods->xUnfetch(self(f)->real, off, p);
}

const sqlite3_io_methods kFileMethods = {3,
                                         fileClose,
                                         fileRead,
                                         fileWrite,
                                         fileTruncate,
                                         fileSync,
                                         fileSize,
                                         fileLock,
                                         fileUnlock,
                                         fileCheckReservedLock,
                                         fileControl,
                                         fileSectorSize,
                                         fileDeviceCharacteristics,
                                         fileShmMap,
                                         fileShmLock,
                                         fileShmBarrier,
                                         fileShmUnmap,
                                         fileFetch,
                                         fileUnfetch};

// --- the VFS ----------------------------------------------------------------------------

int vfsOpen(sqlite3_vfs *, sqlite3_filename path, sqlite3_file *f, int flags, int *outFlags) {
  File *file = self(f);
  file->real = reinterpret_cast<sqlite3_file *>(file + 1);
  const std::optional<std::string> name = nameInFolder(path);
  file->name = name ? new std::string(*name) : nullptr;
  State &s = state();
  const bool existed = file->name && ::access(path, F_OK) == 0;
  const int rc = unixVfs()->xOpen(unixVfs(), path, file->real, flags, outFlags);
  if (rc != SQLITE_OK || !file->real->pMethods) {
    delete file->name;
    file->name = nullptr;
    f->pMethods = nullptr;
    return rc;
  }
  if (file->name && !s.names.count(*file->name)) {
    // A new file holds nothing durable, and its name is on the disk only once the folder is
    // synced. A file made behind the recorder's back counts as durable.
    s.inodes.push_back({existed ? readFile(path) : std::string()});
    s.names[*file->name] = s.inodes.size() - 1;
    if (existed)
      s.durableNames[*file->name] = s.inodes.size() - 1;
  }
  f->pMethods = &kFileMethods;
  return rc;
}

int vfsDelete(sqlite3_vfs *, const char *path, int syncFolder) {
  if (const std::optional<std::string> name = nameInFolder(path)) {
    fire(Kind::Delete, *name);
    state().names.erase(*name); // before the folder's fsync that the delete may ask for
  }
  return unixVfs()->xDelete(unixVfs(), path, syncFolder);
}

int vfsAccess(sqlite3_vfs *, const char *path, int flags, int *out) {
  return unixVfs()->xAccess(unixVfs(), path, flags, out);
}
int vfsFullPathname(sqlite3_vfs *, const char *path, int n, char *out) {
  return unixVfs()->xFullPathname(unixVfs(), path, n, out);
}
void *vfsDlOpen(sqlite3_vfs *, const char *path) { return unixVfs()->xDlOpen(unixVfs(), path); }
void vfsDlError(sqlite3_vfs *, int n, char *out) { unixVfs()->xDlError(unixVfs(), n, out); }
void (*vfsDlSym(sqlite3_vfs *, void *h, const char *sym))(void) {
  return unixVfs()->xDlSym(unixVfs(), h, sym);
}
void vfsDlClose(sqlite3_vfs *, void *h) { unixVfs()->xDlClose(unixVfs(), h); }
int vfsRandomness(sqlite3_vfs *, int n, char *out) {
  return unixVfs()->xRandomness(unixVfs(), n, out);
}
int vfsSleep(sqlite3_vfs *, int us) { return unixVfs()->xSleep(unixVfs(), us); }
int vfsCurrentTime(sqlite3_vfs *, double *t) { return unixVfs()->xCurrentTime(unixVfs(), t); }
int vfsGetLastError(sqlite3_vfs *, int n, char *out) {
  return unixVfs()->xGetLastError(unixVfs(), n, out);
}
int vfsCurrentTimeInt64(sqlite3_vfs *, sqlite3_int64 *t) {
  return unixVfs()->xCurrentTimeInt64(unixVfs(), t);
}

sqlite3_vfs &recorderVfs() {
  static sqlite3_vfs v = [] {
    sqlite3_vfs out{};
    out.iVersion = 2;
    out.szOsFile = static_cast<int>(sizeof(File)) + unixVfs()->szOsFile;
    out.mxPathname = unixVfs()->mxPathname;
    out.zName = "crashpoint";
    out.xOpen = vfsOpen;
    out.xDelete = vfsDelete;
    out.xAccess = vfsAccess;
    out.xFullPathname = vfsFullPathname;
    out.xDlOpen = vfsDlOpen;
    out.xDlError = vfsDlError;
    out.xDlSym = vfsDlSym;
    out.xDlClose = vfsDlClose;
    out.xRandomness = vfsRandomness;
    out.xSleep = vfsSleep;
    out.xCurrentTime = vfsCurrentTime;
    out.xGetLastError = vfsGetLastError;
    out.xCurrentTimeInt64 = vfsCurrentTimeInt64;
    return out;
  }();
  return v;
}

void installOnce() {
  static const bool done = [] {
    sqlite3_vfs *u = unixVfs();
    systemOpenDirectory = reinterpret_cast<OpenDirectory>(u->xGetSystemCall(u, "openDirectory"));
    if (!systemOpenDirectory || u->xSetSystemCall(u, "openDirectory",
                                                  reinterpret_cast<sqlite3_syscall_ptr>(
                                                      recordingOpenDirectory)) != SQLITE_OK)
      throw std::runtime_error("the unix VFS does not let its folder fsync be watched");
    if (sqlite3_vfs_register(&recorderVfs(), 0) != SQLITE_OK)
      throw std::runtime_error("cannot register the crash-point VFS");
    return true;
  }();
  (void)done;
}

} // namespace

const char *kindName(Kind k) {
  switch (k) {
  case Kind::Write: return "write";
  case Kind::Truncate: return "truncate";
  case Kind::Sync: return "fsync";
  case Kind::Delete: return "delete";
  case Kind::FolderSync: return "folder fsync";
  }
  return "?";
}

void start(const QString &folder, Observer observer) {
  installOnce();
  State &s = state();
  s = State{};
  s.folder = canonicalFolder(QDir(folder).absolutePath().toStdString());
  s.observer = std::move(observer);
  for (const QString &name : QDir(folder).entryList(QDir::Files)) {
    s.inodes.push_back({readFile(pathOf(name.toStdString()))});
    s.names[name.toStdString()] = s.inodes.size() - 1;
  }
  s.durableNames = s.names;
  s.recording = true;
  sqlite3_vfs_register(&recorderVfs(), 1);
}

void stop() {
  state().recording = false;
  state().observer = {};
  sqlite3_vfs_register(unixVfs(), 1);
}

const std::vector<Event> &events() { return state().events; }

Image killImage() {
  Image out;
  for (const auto &[name, inode] : state().names)
    out[name] = readFile(pathOf(name));
  return out;
}

Image powerCutImage() {
  const State &s = state();
  Image out;
  for (const auto &[name, inode] : s.durableNames)
    out[name] = s.inodes[inode].durable;
  return out;
}

void writeImage(const Image &image, const QString &dir) {
  for (const auto &[name, bytes] : image) {
    QFile f(QDir(dir).filePath(QString::fromStdString(name)));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        f.write(bytes.data(), static_cast<qint64>(bytes.size())) !=
            static_cast<qint64>(bytes.size()))
      throw std::runtime_error("cannot write " + f.fileName().toStdString());
  }
}

} // namespace crashpoint
