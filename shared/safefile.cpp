#include "safefile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace safefile {
namespace {

namespace fs = std::filesystem;

[[noreturn]] void fail(const std::string &what, int error = errno) {
  throw std::runtime_error(what + ": " + std::strerror(error));
}

/// `target`, or the file at the end of the chain of symbolic links that starts there.
std::string destination(const std::string &target) {
  fs::path p = target;
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st;
    if (::lstat(p.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
      return p.string();
    std::error_code ec;
    const fs::path to = fs::read_symlink(p, ec);
    if (ec)
      fail("cannot follow the link " + p.string(), ec.value());
    p = p.parent_path() / to; // an absolute destination replaces the whole path
  }
  fail("cannot follow the link " + target, ELOOP);
}

std::string folderOf(const std::string &file) {
  const fs::path parent = fs::path(file).parent_path();
  return parent.empty() ? std::string(".") : parent.string();
}

/// Moves `from` to `to` only while nothing has the name `to`.
void renameToFreeName(const std::string &from, const std::string &to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
    return;
  if (errno == EEXIST)
    throw Taken(to + " was made by another program meanwhile");
  if (errno != EINVAL && errno != ENOSYS)
    fail("cannot move the new file to " + to);
  // A file system without the exclusive rename: a hard link is exclusive as well.
  if (::link(from.c_str(), to.c_str()) != 0) {
    if (errno == EEXIST)
      throw Taken(to + " was made by another program meanwhile");
    fail("cannot move the new file to " + to);
  }
  ::unlink(from.c_str());
}

} // namespace

void flushFolderOf(const std::string &file) {
  const int fd = ::open(folderOf(file).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0)
    return;
  ::fsync(fd);
  ::close(fd);
}

PendingFile::PendingFile(const std::string &target, Mode mode) : final_(destination(target)) {
  const fs::path name = fs::path(final_).filename();
  const std::string folder = folderOf(final_);
  std::random_device entropy;
  for (int attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, ".%08x", static_cast<unsigned>(entropy()));
    temp_ = (fs::path(folder) / ("." + name.string() + suffix)).string();
    fd_ = ::open(temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                 mode == Mode::Private ? 0600 : 0666);
    if (fd_ < 0 && errno != EEXIST)
      fail("cannot create a file in " + folder);
  }
  if (fd_ < 0)
    fail("cannot create a file in " + folder, EEXIST);
  struct stat existing;
  if (mode == Mode::LikeTarget && ::stat(final_.c_str(), &existing) == 0 &&
      S_ISREG(existing.st_mode) && ::fchmod(fd_, existing.st_mode & 07777) != 0) {
    const int error = errno;
    ::close(fd_);
    ::unlink(temp_.c_str());
    fail("cannot give the new file the permissions of " + final_, error);
  }
}

PendingFile::~PendingFile() {
  if (fd_ >= 0)
    ::close(fd_);
  if (!committed_)
    ::unlink(temp_.c_str());
}

void PendingFile::write(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR)
      continue;
    if (n < 0)
      fail("cannot write " + final_);
    if (n == 0)
      fail("cannot write " + final_, ENOSPC);
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

void PendingFile::commit(Replace replace) {
  // Other writers may have written through their own descriptors; the flush covers the file.
  if (::fsync(fd_) != 0)
    fail("cannot write " + final_);
  const int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0)
    fail("cannot write " + final_);

  if (replace == Replace::Any) {
    if (::rename(temp_.c_str(), final_.c_str()) != 0)
      fail("cannot put the new file in place of " + final_);
  } else {
    struct stat st;
    if (::lstat(final_.c_str(), &st) == 0) {
      if (!S_ISREG(st.st_mode) || st.st_size != 0)
        throw Taken(final_ + " was made by another program meanwhile");
      if (::rename(temp_.c_str(), final_.c_str()) != 0)
        fail("cannot put the new file in place of " + final_);
    } else if (errno == ENOENT) {
      renameToFreeName(temp_, final_);
    } else {
      fail("cannot look at " + final_);
    }
  }
  committed_ = true;
  // A power cut after the rename could otherwise lose the folder's new entry.
  flushFolderOf(final_);
}

} // namespace safefile
