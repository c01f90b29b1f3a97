#include "report.h"

#include "clock.h"
#include "db.h"
#include "dialogs.h"
#include "grid.h"
#include "numbers.h"
#include "op.h"
#include "safefile.h"
#include "storedetails.h"

#include <SQLiteCpp/Database.h>

#include <QFile>
#include <QFont>
#include <QFontMetricsF>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPdfWriter>
#include <QPen>
#include <QPrinter>

#include <algorithm>
#include <array>
#include <memory>
#include <optional>
#include <stdexcept>

namespace report {

QPageSize::PageSizeId pageSizeFor(const QLocale &locale) {
  static constexpr QLocale::Territory kLetter[] = {
      QLocale::Belize,       QLocale::Canada,      QLocale::Chile,      QLocale::Colombia,
      QLocale::CostaRica,    QLocale::Guatemala,   QLocale::Mexico,     QLocale::Nicaragua,
      QLocale::Panama,       QLocale::Philippines, QLocale::PuertoRico, QLocale::ElSalvador,
      QLocale::UnitedStates, QLocale::Venezuela};
  return std::ranges::find(kLetter, locale.territory()) != std::end(kLetter) ? QPageSize::Letter
                                                                             : QPageSize::A4;
}

QPageLayout pageLayout(const QLocale &locale) {
  return QPageLayout(QPageSize(pageSizeFor(locale)), QPageLayout::Portrait,
                     QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter);
}

Business business(SQLite::Database &conn) {
  const storedetails::Business b = storedetails::business(conn);
  return {.name = db::fromUtf8(b.name),
          .licence = db::fromUtf8(b.licence),
          .address = db::fromUtf8(b.address)};
}

namespace {

/// "2024/12" from a ledger date: the year is all but its last four characters.
QString yearMonth(std::string_view date) {
  if (date.size() < 4)
    return db::fromUtf8(date);
  const std::string_view year = date.substr(0, date.size() - 4);
  const std::string_view month = date.substr(date.size() - 4, 2);
  return db::fromUtf8(year) + QLatin1Char('/') + db::fromUtf8(month);
}

} // namespace

QString periodText(std::string_view from, std::string_view to) {
  return QStringLiteral("Period: ") + yearMonth(from) + QStringLiteral(" to ") + yearMonth(to);
}

QString asAtText(std::string_view date) {
  QString day;
  if (date.size() >= 4)
    day = QLatin1Char('/') + db::fromUtf8(date.substr(date.size() - 2));
  return QStringLiteral("As at ") + yearMonth(date) + day;
}

std::vector<Column> columnsOf(const RecordModel &grid, std::initializer_list<Align> aligns) {
  std::vector<Column> out;
  const auto *align = aligns.begin();
  for (const GridColumn &c : grid.columns()) {
    out.push_back({c.heading, static_cast<double>(std::max(c.width, 1)),
                   align != aligns.end() ? *align : Align::Text});
    if (align != aligns.end())
      ++align;
  }
  return out;
}

QString documentTitle(const std::vector<Report> &reports) {
  QStringList titles;
  for (const Report &r : reports)
    titles << r.title;
  return titles.join(QStringLiteral(", "));
}

std::int64_t workSteps(const std::vector<Report> &reports) {
  std::int64_t rows = 0;
  for (const Report &r : reports)
    rows += r.rows ? static_cast<std::int64_t>(r.rows->rowCount()) : 0;
  return 2 * rows;
}

namespace {

/// Text widths of one font. Most cells are short ASCII (codes, dates, figures): their width is
/// the sum of the letters' advances, read once, which spares shaping every cell twice on a
/// ledger of many pages.
class Widths {
public:
  Widths(const QFont &font, QPaintDevice *device) : metrics_(font, device) {
    for (int c = 0; c < 128; ++c)
      ascii_[static_cast<std::size_t>(c)] = metrics_.horizontalAdvance(QChar(c));
  }
  double of(std::string_view text) const {
    double w = 0;
    for (const char ch : text) {
      const auto c = static_cast<unsigned char>(ch);
      if (c >= 128 || c < 32)
        return metrics_.horizontalAdvance(db::fromUtf8(text));
      w += ascii_[c];
    }
    return w;
  }
  const QFontMetricsF &metrics() const { return metrics_; }

private:
  QFontMetricsF metrics_;
  std::array<double, 128> ascii_{};
};

/// The lengths on a page, in the device's pixels.
class Layout {
public:
  Layout(QPagedPaintDevice &device, const Business &business, const QDateTime &printed,
         const Tick &tick)
      : device_(device), business_(business), printed_(printed), tick_(tick),
        dpi_(device.logicalDpiY()), width_(device.width()), height_(device.height()) {
    const auto font = [](double points, bool bold) {
      QFont f(QStringLiteral("DejaVu Sans"));
      f.setPointSizeF(points);
      f.setBold(bold);
      // No ligatures: a search for "Profit" must find the letters f and i, not one glyph.
      f.setStyleStrategy(QFont::PreferNoShaping);
      return f;
    };
    body_ = font(9, false);
    bold_ = font(9, true);
    small_ = font(7.5, false);
    name_ = font(13, true);
    title_ = font(11.5, true);
    bodyWidths_.emplace(body_, &device);
    boldWidths_.emplace(bold_, &device);
    pad_ = mm(2);
    rowPad_ = mm(0.7);
    rowHeight_ = bodyWidths_->metrics().lineSpacing() + 2 * rowPad_;
    footerHeight_ = QFontMetricsF(small_, &device).lineSpacing() + mm(3);
  }

  void paint(const std::vector<Report> &reports) {
    std::vector<Paged> paged;
    paged.reserve(reports.size());
    int pages = 0;
    for (const Report &r : reports) {
      paged.push_back(paginate(r));
      pages += static_cast<int>(paged.back().pageStart.size());
    }
    QPainter painter;
    if (!painter.begin(&device_))
      throw std::runtime_error("the pages cannot be painted");
    int page = 0;
    for (std::size_t i = 0; i < reports.size(); ++i) {
      const Paged &p = paged[i];
      for (std::size_t k = 0; k < p.pageStart.size(); ++k) {
        if (page > 0 && !device_.newPage())
          throw std::runtime_error("no room for a new page");
        ++page;
        paintPage(painter, reports[i], p, k, page, pages);
      }
    }
    if (!painter.end())
      throw std::runtime_error("the pages cannot be finished");
  }

private:
  /// A report cut into pages: the columns' places, each row's height and each page's first row.
  struct Paged {
    std::vector<double> x, w;
    std::vector<float> height;
    std::vector<std::size_t> pageStart;
    std::size_t lastTotal = SIZE_MAX;
  };

  double mm(double v) const { return v * dpi_ / 25.4; }

  void step() {
    if (++done_ % 1024 == 0 && tick_ && !tick_(done_))
      throw Cancelled();
  }

  const Widths &widthsFor(RowRole role) const {
    return role == RowRole::Detail ? *bodyWidths_ : *boldWidths_;
  }
  const QFont &fontFor(RowRole role) const { return role == RowRole::Detail ? body_ : bold_; }

  static Qt::Alignment alignOf(const Column &c, std::string_view text) {
    switch (c.align) {
    case Align::Figures: return Qt::AlignRight;
    case Align::Mixed: return numbers::readDecimal(text) ? Qt::AlignRight : Qt::AlignLeft;
    case Align::Text: break;
    }
    return Qt::AlignLeft;
  }

  /// A text wider than its column, or of more than one line, is set in a box of its own height.
  static bool boxed(const Widths &widths, std::string_view text, double room) {
    return text.find('\n') != std::string_view::npos || widths.of(text) > room;
  }

  static bool hasHeads(const Report &r) {
    return std::ranges::any_of(r.columns, [](const Column &c) { return !c.heading.isEmpty(); });
  }

  /// The lines at the head of a report's first page: font and text.
  std::vector<std::pair<const QFont *, QString>> headLines(const Report &r) const {
    std::vector<std::pair<const QFont *, QString>> lines;
    if (!business_.name.isEmpty())
      lines.emplace_back(&name_, business_.name);
    if (!business_.licence.isEmpty())
      lines.emplace_back(&body_, QStringLiteral("Licence No: ") + business_.licence);
    for (const QString &l : business_.address.split(QLatin1Char('\n'))) {
      if (!l.trimmed().isEmpty())
        lines.emplace_back(&body_, l.trimmed());
    }
    lines.emplace_back(nullptr, QString()); // a gap
    lines.emplace_back(&title_, r.title);
    if (!r.period.isEmpty())
      lines.emplace_back(&body_, r.period);
    lines.emplace_back(&body_, QStringLiteral("Printed: ") +
                                   printed_.toString(QStringLiteral("yyyy-MM-dd HH:mm")));
    return lines;
  }

  QString runningHead(const Report &r) const {
    return business_.name.isEmpty() ? r.title : business_.name + QStringLiteral(" - ") + r.title;
  }

  /// Paints (or only measures, without a painter) the head of page `k`; returns its height.
  double head(QPainter *painter, const Report &r, std::size_t k) const {
    double y = 0;
    const auto line = [&](const QFont &font, const QString &text) {
      const QFontMetricsF fm(font, &device_);
      const QRectF box =
          fm.boundingRect(QRectF(0, y, width_, 1e9), Qt::AlignLeft | Qt::TextWordWrap, text);
      if (painter) {
        painter->setFont(font);
        painter->drawText(QRectF(0, y, width_, box.height()), Qt::AlignLeft | Qt::TextWordWrap,
                          text);
      }
      y += std::max(box.height(), fm.lineSpacing());
    };
    if (k == 0) {
      for (const auto &[font, text] : headLines(r)) {
        if (font)
          line(*font, text);
        else
          y += mm(3);
      }
      y += mm(3);
    } else {
      line(small_, runningHead(r));
      y += mm(2);
    }
    if (hasHeads(r)) {
      const double top = y;
      y += boldWidths_->metrics().lineSpacing() + 2 * rowPad_;
      if (painter) {
        painter->setFont(bold_);
        const Paged &p = *current_;
        for (std::size_t c = 0; c < r.columns.size(); ++c) {
          const Qt::Alignment a =
              r.columns[c].align == Align::Figures ? Qt::AlignRight : Qt::AlignLeft;
          painter->drawText(QRectF(p.x[c] + pad_, top, p.w[c] - 2 * pad_, y - top),
                            static_cast<int>((a | Qt::AlignVCenter).toInt()) | Qt::TextWordWrap,
                            r.columns[c].heading);
        }
        painter->setPen(QPen(Qt::black, mm(0.3)));
        painter->drawLine(QPointF(0, y), QPointF(width_, y));
      }
      y += mm(1);
    }
    return y;
  }

  Paged paginate(const Report &r) {
    Paged p;
    double total = 0;
    for (const Column &c : r.columns)
      total += c.width;
    double x = 0;
    for (const Column &c : r.columns) {
      const double w = total > 0 ? width_ * c.width / total : width_;
      p.x.push_back(x);
      p.w.push_back(w);
      x += w;
    }
    const std::size_t rows = r.rows ? r.rows->rowCount() : 0;
    for (std::size_t i = 0; i < rows; ++i) {
      if (r.rows->role(i) == RowRole::Total)
        p.lastTotal = i;
    }
    p.height.resize(rows);
    for (std::size_t i = 0; i < rows; ++i) {
      const RowRole role = r.rows->role(i);
      const Widths &widths = widthsFor(role);
      double h = rowHeight_;
      const std::size_t cells = std::min(r.rows->cellCount(i), p.w.size());
      for (std::size_t c = 0; c < cells; ++c) {
        const Cell cell = r.rows->cell(i, c);
        if (!cell || cell->empty())
          continue;
        const double room = p.w[c] - 2 * pad_;
        if (boxed(widths, *cell, room))
          h = std::max(h, widths.metrics()
                                  .boundingRect(QRectF(0, 0, room, 1e9), Qt::TextWordWrap,
                                                db::fromUtf8(*cell))
                                  .height() +
                              2 * rowPad_);
      }
      if (i == p.lastTotal)
        h += mm(1.2);
      p.height[i] = static_cast<float>(h);
      step();
    }
    // The first page's head is taller than the others'.
    current_ = &p;
    const double bottom = height_ - footerHeight_;
    const double firstTop = head(nullptr, r, 0);
    const double otherTop = head(nullptr, r, 1);
    p.pageStart.push_back(0);
    double y = firstTop;
    for (std::size_t i = 0; i < rows; ++i) {
      if (y + p.height[i] > bottom && p.pageStart.back() != i) {
        p.pageStart.push_back(i);
        y = otherTop;
      }
      y += p.height[i];
    }
    return p;
  }

  void paintRow(QPainter &painter, const Report &r, const Paged &p, std::size_t i, double top) {
    const RowRole role = r.rows->role(i);
    const Widths &widths = widthsFor(role);
    const QFontMetricsF &fm = widths.metrics();
    if (role != fontRole_) {
      painter.setFont(fontFor(role));
      fontRole_ = role;
    }
    const std::size_t cells = std::min(r.rows->cellCount(i), p.w.size());
    const bool ruled = role == RowRole::SubTotal || role == RowRole::Total;
    for (std::size_t c = 0; c < cells; ++c) {
      const Cell cell = r.rows->cell(i, c);
      if (!cell || cell->empty())
        continue;
      const QString text = db::fromUtf8(*cell);
      const double left = p.x[c] + pad_;
      const double room = p.w[c] - 2 * pad_;
      const Qt::Alignment align = alignOf(r.columns[c], *cell);
      if (ruled && align == Qt::AlignRight) {
        painter.setPen(QPen(Qt::black, mm(role == RowRole::Total ? 0.3 : 0.15)));
        painter.drawLine(QPointF(left, top + mm(0.2)), QPointF(left + room, top + mm(0.2)));
        if (i == p.lastTotal) {
          const double under = top + p.height[i] - mm(1.0);
          painter.drawLine(QPointF(left, under), QPointF(left + room, under));
          painter.drawLine(QPointF(left, under + mm(0.7)), QPointF(left + room, under + mm(0.7)));
        }
      }
      if (boxed(widths, *cell, room)) {
        painter.drawText(QRectF(left, top + rowPad_, room, p.height[i]),
                         static_cast<int>((align | Qt::AlignTop).toInt()) | Qt::TextWordWrap, text);
        continue;
      }
      const double x = align == Qt::AlignRight ? left + room - widths.of(*cell) : left;
      painter.drawText(QPointF(x, top + rowPad_ + fm.ascent()), text);
    }
  }

  void paintPage(QPainter &painter, const Report &r, const Paged &p, std::size_t k, int page,
                 int pages) {
    current_ = &p;
    painter.setPen(Qt::black);
    double y = head(&painter, r, k);
    fontRole_.reset();
    const std::size_t end = k + 1 < p.pageStart.size() ? p.pageStart[k + 1] : p.height.size();
    for (std::size_t i = p.pageStart[k]; i < end; ++i) {
      paintRow(painter, r, p, i, y);
      y += p.height[i];
      step();
    }
    painter.setFont(small_);
    painter.setPen(Qt::black);
    painter.drawText(QRectF(0, height_ - footerHeight_, width_, footerHeight_),
                     Qt::AlignHCenter | Qt::AlignBottom,
                     QStringLiteral("Page %1 of %2").arg(page).arg(pages));
  }

  QPagedPaintDevice &device_;
  const Business &business_;
  QDateTime printed_;
  const Tick &tick_;
  double dpi_, width_, height_;
  QFont body_, bold_, small_, name_, title_;
  std::optional<Widths> bodyWidths_, boldWidths_;
  std::optional<RowRole> fontRole_; ///< the row font the painter holds; none after a head
  double pad_ = 0, rowPad_ = 0, rowHeight_ = 0, footerHeight_ = 0;
  const Paged *current_ = nullptr;
  std::int64_t done_ = 0;
};

} // namespace

void paint(QPagedPaintDevice &device, const Business &business, const std::vector<Report> &reports,
           const QDateTime &printed, const Tick &tick) {
  Layout(device, business, printed, tick).paint(reports);
}

void writePdf(const std::string &path, const QPageLayout &layout, const Business &business,
              const std::vector<Report> &reports, const QDateTime &printed, const Tick &tick) {
  safefile::PendingFile pending(path, safefile::Mode::LikeTarget);
  {
    QFile file(QFile::decodeName(QByteArray::fromStdString(pending.path())));
    if (!file.open(QIODevice::WriteOnly))
      throw std::runtime_error("cannot write " + path + ": " + db::utf8(file.errorString()));
    {
      // The writer sends each page to the file when the next begins, so a long ledger is
      // never held whole.
      QPdfWriter writer(&file);
      writer.setPageLayout(layout);
      writer.setResolution(600);
      writer.setCreator(QStringLiteral("Brenvik Account"));
      writer.setTitle(documentTitle(reports));
      paint(writer, business, reports, printed, tick);
    }
    if (!file.flush() || file.error() != QFileDevice::NoError)
      throw std::runtime_error("cannot write " + path + ": " + db::utf8(file.errorString()));
    file.close();
  }
  pending.commit();
}

} // namespace report

void print_reports(QWidget *window, const std::vector<report::Report> &reports) {
  report::Business business;
  if (reports.empty() ||
      !op::read(window, [&](SQLite::Database &conn) { business = report::business(conn); }))
    return;
  const QDateTime printed = clock_::now();
  std::optional<QString> failure;
  dialogs::printPreview(
      window, report::documentTitle(reports), report::pageLayout(QLocale()),
      [&](QPrinter &printer) {
        failure =
            op::attempt([&] {
              const std::unique_ptr<dialogs::Progress> progress =
                  dialogs::progress(window, QStringLiteral("Printing"), report::workSteps(reports));
              try {
                report::paint(printer, business, reports, printed,
                              [&progress](std::int64_t done) { return progress->step(done); });
              } catch (const Cancelled &) {
                // The pages painted so far are all the preview shows.
              }
            }).failure;
      });
  if (failure)
    dialogs::error(window, db::errorText(*failure));
}

void save_reports_pdf(QWidget *window, QLabel *status, const std::vector<report::Report> &reports) {
  const dialogs::SaveRequest request{
      QStringLiteral("Save as PDF"), QStringLiteral("pdf"), {QStringLiteral("PDF (*.pdf)")}};
  const QString path = dialogs::saveFileName(window, request);
  if (path.isEmpty())
    return;
  bool cancelled = false;
  if (!op::run(window, [&] {
        const report::Business business =
            db::read([](SQLite::Database &conn) { return report::business(conn); });
        const std::unique_ptr<dialogs::Progress> progress = dialogs::progress(
            window, QStringLiteral("Writing ") + path, report::workSteps(reports));
        try {
          report::writePdf(QFile::encodeName(path).toStdString(), report::pageLayout(QLocale()),
                           business, reports, clock_::now(),
                           [&progress](std::int64_t done) { return progress->step(done); });
        } catch (const Cancelled &) {
          cancelled = true; // the earlier file, and what the status says of it, stay as they were
        } catch (...) {
          status->clear(); // an earlier "File saved: " would claim a save that did not happen
          throw;
        }
      }))
    return;
  if (cancelled)
    return;
  status->setText(dialogs::kFileSaved + path);
}
