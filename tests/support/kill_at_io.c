/* Preloaded into a program (LD_PRELOAD) to count its changes to the file system (a file created,
 * written, truncated, synced, renamed, linked, removed or given a mode) and to stop one of them:
 *   BRENVIK_KILL_AT=N     SIGKILL just before the N-th change
 *   BRENVIK_FAIL_AT=N     the N-th change fails with EIO instead, and the program goes on
 *   BRENVIK_COUNT_FILE=F  at exit, the number of changes is written to F
 * A test runs the program once for every N to see what it leaves behind when it dies or meets an
 * I/O error at any moment. Without these variables it changes nothing. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/uio.h>
#include <unistd.h>

static long events;
static long killAt = -1;
static long failAt = -1;

static long setting(const char *name) {
  const char *value = getenv(name);
  return value ? atol(value) : 0;
}

/* Counts one change; true when it is the one to fail. */
static int change(void) {
  if (killAt < 0) {
    killAt = setting("BRENVIK_KILL_AT");
    failAt = setting("BRENVIK_FAIL_AT");
  }
  ++events;
  if (events == killAt)
    kill(getpid(), SIGKILL);
  return events == failAt;
}

__attribute__((destructor)) static void reportCount(void) {
  const long counted = events; /* before the report's own file is made */
  const char *name = getenv("BRENVIK_COUNT_FILE");
  FILE *f = name ? fopen(name, "w") : NULL;
  if (f) {
    fprintf(f, "%ld\n", counted);
    fclose(f);
  }
}

#define CHANGE()                                                                                   \
  if (change()) {                                                                                  \
    errno = EIO;                                                                                   \
    return -1;                                                                                     \
  }

#define REAL(name)                                                                                 \
  static __typeof__(&name) real;                                                                   \
  if (!real)                                                                                       \
  *(void **)&real = dlsym(RTLD_NEXT, #name)

/* The mode is read only when the flags say that one was passed. */
#define OPEN_MODE(flags)                                                                           \
  mode_t mode = 0;                                                                                 \
  if ((flags) & (O_CREAT | O_TMPFILE)) {                                                           \
    va_list ap;                                                                                    \
    va_start(ap, flags);                                                                           \
    mode = (mode_t)va_arg(ap, int);                                                                \
    va_end(ap);                                                                                    \
  }                                                                                                \
  if ((flags) & (O_CREAT | O_TRUNC | O_TMPFILE))                                                   \
  CHANGE()

int open(const char *path, int flags, ...) {
  OPEN_MODE(flags)
  REAL(open);
  return real(path, flags, mode);
}
int open64(const char *path, int flags, ...) {
  OPEN_MODE(flags)
  REAL(open64);
  return real(path, flags, mode);
}
int openat(int dir, const char *path, int flags, ...) {
  OPEN_MODE(flags)
  REAL(openat);
  return real(dir, path, flags, mode);
}
int openat64(int dir, const char *path, int flags, ...) {
  OPEN_MODE(flags)
  REAL(openat64);
  return real(dir, path, flags, mode);
}
int creat(const char *path, mode_t mode) {
  CHANGE()
  REAL(creat);
  return real(path, mode);
}
int creat64(const char *path, mode_t mode) {
  CHANGE()
  REAL(creat64);
  return real(path, mode);
}
ssize_t write(int fd, const void *buf, size_t n) {
  CHANGE()
  REAL(write);
  return real(fd, buf, n);
}
ssize_t writev(int fd, const struct iovec *iov, int n) {
  CHANGE()
  REAL(writev);
  return real(fd, iov, n);
}
ssize_t pwrite(int fd, const void *buf, size_t n, off_t at) {
  CHANGE()
  REAL(pwrite);
  return real(fd, buf, n, at);
}
ssize_t pwrite64(int fd, const void *buf, size_t n, off64_t at) {
  CHANGE()
  REAL(pwrite64);
  return real(fd, buf, n, at);
}
int ftruncate(int fd, off_t size) {
  CHANGE()
  REAL(ftruncate);
  return real(fd, size);
}
int ftruncate64(int fd, off64_t size) {
  CHANGE()
  REAL(ftruncate64);
  return real(fd, size);
}
int fsync(int fd) {
  CHANGE()
  REAL(fsync);
  return real(fd);
}
int fdatasync(int fd) {
  CHANGE()
  REAL(fdatasync);
  return real(fd);
}
int fchmod(int fd, mode_t mode) {
  CHANGE()
  REAL(fchmod);
  return real(fd, mode);
}
int chmod(const char *path, mode_t mode) {
  CHANGE()
  REAL(chmod);
  return real(path, mode);
}
int unlink(const char *path) {
  CHANGE()
  REAL(unlink);
  return real(path);
}
int unlinkat(int dir, const char *path, int flags) {
  CHANGE()
  REAL(unlinkat);
  return real(dir, path, flags);
}
int rename(const char *from, const char *to) {
  CHANGE()
  REAL(rename);
  return real(from, to);
}
int renameat(int fromDir, const char *from, int toDir, const char *to) {
  CHANGE()
  REAL(renameat);
  return real(fromDir, from, toDir, to);
}
int renameat2(int fromDir, const char *from, int toDir, const char *to, unsigned flags) {
  CHANGE()
  REAL(renameat2);
  return real(fromDir, from, toDir, to, flags);
}
int link(const char *from, const char *to) {
  CHANGE()
  REAL(link);
  return real(from, to);
}
int linkat(int fromDir, const char *from, int toDir, const char *to, int flags) {
  CHANGE()
  REAL(linkat);
  return real(fromDir, from, toDir, to, flags);
}
