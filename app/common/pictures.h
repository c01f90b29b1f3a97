#pragma once

#include <QPixmap>
#include <QString>

namespace pictures {

/// Starts the image library once; call before the first load (main and test mains do).
void initialise(const char *argv0);

/// The JPEG or PNG picture at `path`, resized with Lanczos3 to exactly `width` x `height`.
/// Throws std::runtime_error naming the file and the cause when it is missing or broken.
QPixmap load(const QString &path, int width, int height);

/// The picture at its own size. Throws as load().
QPixmap loadNatural(const QString &path);

} // namespace pictures
