#pragma once

#include <QString>

#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <vector>

/// A crash-point recorder for SQLite: a VFS over the system's "unix" one that numbers every
/// write, truncation, fsync and delete of the files in one folder, and every fsync of the folder
/// itself, and tells at any of those moments what the folder would hold after a kill or after a
/// power cut there.
///
/// A kill leaves every file as the system holds it. A power cut keeps only what was made
/// durable: a file's bytes as of its last fsync, and the folder's names (which file exists) as
/// of the folder's last fsync; everything written since is lost. The files in the folder when
/// recording starts count as durable.
///
/// The image at an event is the state just before the event takes effect, which is exactly
/// what a crash there leaves; taking it does not disturb the run, so one run of an operation
/// yields the crash images of all of its events.
namespace crashpoint {

enum class Kind { Write, Truncate, Sync, Delete, FolderSync };
const char *kindName(Kind k);

struct Event {
  Kind kind;
  std::string file; ///< the file's name in the folder (for FolderSync, the file it was for)
};

/// A folder's files after a crash: name -> bytes.
using Image = std::map<std::string, std::string>;

/// Called before each event takes effect, with its number from 0.
using Observer = std::function<void(std::size_t index, const Event &event)>;

/// Starts recording the files of `folder`; the recorder is SQLite's default VFS until stop(),
/// so every connection opened meanwhile goes through it. Connections must be opened after start.
void start(const QString &folder, Observer observer = {});
/// Stops recording; the system's VFS is the default again. The events stay readable.
void stop();

/// The events recorded since the last start().
const std::vector<Event> &events();

/// The folder's files as a kill now would leave them.
Image killImage();
/// The folder's files as a power cut now would leave them.
Image powerCutImage();

/// Writes `image` into the empty folder `dir`.
void writeImage(const Image &image, const QString &dir);

} // namespace crashpoint
