#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

/// A file is written under a temporary name beside its final place and moved there in one
/// rename once it is complete, so that a failure or a crash part-way leaves the earlier file, or
/// no file, exactly as it was.
namespace safefile {

/// The permissions of the finished file.
enum class Mode {
  Private,    ///< 0600, whatever the file it replaces had
  LikeTarget, ///< those of the file it replaces; for a new file 0666 less the umask
};

/// What commit() may put the new file in place of.
enum class Replace {
  Any,       ///< whatever file has the final name
  EmptyFile, ///< nothing, or an empty regular file (never a symbolic link)
};

/// Thrown by commit() when the final name holds something that Replace does not allow, for
/// example a file another program made in the meantime.
struct Taken : std::runtime_error {
  using std::runtime_error::runtime_error;
};

/// Flushes the folder that holds `file` to the disk, so that a file just renamed into it keeps
/// its new name after a power cut. A folder that cannot be flushed (some file systems refuse) is
/// passed over: the file is in place by then.
void flushFolderOf(const std::string &file);

class PendingFile {
public:
  /// Creates a new, empty temporary file in the folder of `target`. A symbolic link `target`
  /// is followed to the file it leads to, which is the one replaced; the link stays as it is.
  /// Throws std::runtime_error with the system's reason when no file can be made there.
  PendingFile(const std::string &target, Mode mode);
  /// Removes the temporary file unless it was committed.
  ~PendingFile();
  PendingFile(const PendingFile &) = delete;
  PendingFile &operator=(const PendingFile &) = delete;

  /// The temporary file's name, for a writer that opens the file itself.
  const std::string &path() const { return temp_; }
  /// The name the file will have (a symbolic link's destination).
  const std::string &finalPath() const { return final_; }

  /// Appends `bytes` to the temporary file. Throws std::runtime_error with the system's reason
  /// (a full disk, a quota) when not every byte is written; commit() must not follow then.
  void write(std::string_view bytes);

  /// Flushes the file to the disk, renames it to its final name and flushes the folder, so
  /// that the finished file survives a power cut. Throws Taken (see Replace), or
  /// std::runtime_error with the system's reason; the temporary file is then removed by the
  /// destructor and the final name keeps what it held.
  void commit(Replace replace = Replace::Any);

private:
  std::string final_;
  std::string temp_;
  int fd_ = -1;
  bool committed_ = false;
};

} // namespace safefile
