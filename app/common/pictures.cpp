// vips (glib) first: glib names a struct member "signals", which Qt defines as a macro.
// clang-format off
#include <vips/vips8>

#include "pictures.h"
// clang-format on

#include <QImage>

#include <stdexcept>
#include <string>

namespace pictures {
namespace {

std::string vipsMessage() {
  std::string msg = vips_error_buffer();
  vips_error_clear();
  while (!msg.empty() && (msg.back() == '\n' || msg.back() == ' '))
    msg.pop_back();
  // vips puts one message per line; the last one is the cause the user can act on.
  const auto nl = msg.rfind('\n');
  return nl == std::string::npos ? msg : msg.substr(nl + 1);
}

std::runtime_error fileError(const QString &path, const std::string &cause) {
  return std::runtime_error(path.toStdString() + ": " + (cause.empty() ? "cannot be read" : cause));
}

QPixmap toPixmap(vips::VImage img) {
  img = img.colourspace(VIPS_INTERPRETATION_sRGB);
  if (img.bands() == 1 || img.bands() == 2)
    img = img.bandjoin({img, img}); // grey to three bands (alpha, if any, is dropped below)
  if (!img.has_alpha())
    img = img.bandjoin_const({255});
  img = img.extract_band(0, vips::VImage::option()->set("n", 4)).cast(VIPS_FORMAT_UCHAR);
  size_t size = 0;
  void *mem = img.write_to_memory(&size);
  QImage image(static_cast<const uchar *>(mem), img.width(), img.height(), img.width() * 4,
               QImage::Format_RGBA8888);
  QPixmap pix = QPixmap::fromImage(image.copy());
  g_free(mem);
  return pix;
}

vips::VImage open(const QString &path) {
  const std::string p = path.toStdString();
  if (!vips_foreign_find_load(p.c_str())) {
    vips_error_clear();
    throw fileError(path, "No such file or not a JPEG or PNG picture");
  }
  // Read the whole file now, so a broken file fails here rather than at the first pixel.
  return vips::VImage::new_from_file(p.c_str(),
                                     vips::VImage::option()->set("access", VIPS_ACCESS_RANDOM));
}

} // namespace

void initialise(const char *argv0) {
  static const bool started = VIPS_INIT(argv0 ? argv0 : "brenvik") == 0;
  if (!started)
    throw std::runtime_error("the picture library could not start: " + vipsMessage());
}

QPixmap load(const QString &path, int width, int height) {
  try {
    vips::VImage img = open(path);
    img = img.resize(static_cast<double>(width) / img.width(),
                     vips::VImage::option()
                         ->set("vscale", static_cast<double>(height) / img.height())
                         ->set("kernel", VIPS_KERNEL_LANCZOS3));
    QPixmap pix = toPixmap(img);
    if (pix.width() != width || pix.height() != height)
      pix = pix.scaled(width, height, Qt::IgnoreAspectRatio,
                       Qt::SmoothTransformation); // an edge pixel lost to rounding
    return pix;
  } catch (const vips::VError &) {
    throw fileError(path, vipsMessage());
  }
}

QPixmap loadNatural(const QString &path) {
  try {
    return toPixmap(open(path));
  } catch (const vips::VError &) {
    throw fileError(path, vipsMessage());
  }
}

} // namespace pictures
