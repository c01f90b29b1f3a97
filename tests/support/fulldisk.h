#pragma once

// Ways to make a write fail as on a full or limited disk, for the tests of the safe saves.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QString>

#include <csignal>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>

/// A small tmpfs mounted on a fresh folder, where the test may mount one (root or
/// CAP_SYS_ADMIN); unmounted again at the end.
class Tmpfs {
public:
  explicit Tmpfs(const QString &point) : point_(QFile::encodeName(point).toStdString()) {
    QDir().mkpath(point);
    mounted_ =
        ::mount("tmpfs", point_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=256k,mode=0755") == 0;
  }
  ~Tmpfs() {
    if (mounted_)
      ::umount2(point_.c_str(), MNT_DETACH);
  }
  Tmpfs(const Tmpfs &) = delete;
  Tmpfs &operator=(const Tmpfs &) = delete;
  bool mounted() const { return mounted_; }
  bool readOnly() {
    return ::mount(nullptr, point_.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
  }
  /// Fills every free byte.
  void fill() {
    const int fd = ::open((point_ + "/filler").c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    ASSERT_GE(fd, 0);
    static const std::vector<char> chunk(4096, 'f');
    for (std::size_t n : {chunk.size(), std::size_t{1}})
      while (::write(fd, chunk.data(), n) > 0) {
      }
    ::close(fd);
  }

private:
  std::string point_;
  bool mounted_ = false;
};

/// While it lives, no file of this process may grow beyond `bytes`: a longer write fails with
/// EFBIG ("File too large"), as on a disk with a quota, without needing root.
class FileSizeLimit {
public:
  explicit FileSizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &previous_);
    handler_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = previous_;
    limit.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &previous_);
    std::signal(SIGXFSZ, handler_);
  }
  FileSizeLimit(const FileSizeLimit &) = delete;
  FileSizeLimit &operator=(const FileSizeLimit &) = delete;

private:
  rlimit previous_{};
  void (*handler_)(int) = nullptr;
};
