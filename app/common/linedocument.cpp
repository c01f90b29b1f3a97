#include "linedocument.h"

#include "db.h"

#include <QPlainTextDocumentLayout>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QThread>

#include <algorithm>
#include <exception>
#include <string_view>

namespace {

/// Lines are handed to the building thread in runs of this many, one lock and one wake each.
constexpr std::size_t kBatch = 256;
/// Inserts into the document, past which building it costs more than writing it whole.
constexpr std::size_t kRunsAtMost = 4096;

/// Whether `line` is one paragraph as setPlainText reads it: a line break at its end and no
/// other break (a carriage return, a paragraph separator or a frame mark) in it.
bool oneParagraph(std::string_view line) {
  if (line.empty() || line.back() != '\n')
    return false;
  line.remove_suffix(1);
  if (line.find_first_of("\n\r") != std::string_view::npos)
    return false;
  for (const std::string_view mark :
       {std::string_view("\u2029"), std::string_view("\ufdd0"), std::string_view("\ufdd1")})
    if (line.find(mark) != std::string_view::npos)
      return false;
  return true;
}

} // namespace

LineDocumentBuilder::LineDocumentBuilder(const QTextDocument &like)
    : owner_(QThread::currentThread()), doc_(std::make_unique<QTextDocument>()) {
  // Set out before the building thread takes it: each of these goes over every paragraph once
  // there are some.
  doc_->setDefaultFont(like.defaultFont());
  doc_->setDefaultTextOption(like.defaultTextOption());
  doc_->setDocumentMargin(like.documentMargin());
  doc_->setIndentWidth(like.indentWidth());
  doc_->setUseDesignMetrics(like.useDesignMetrics());
  doc_->setDefaultCursorMoveStyle(like.defaultCursorMoveStyle());
  undo_ = like.isUndoRedoEnabled();
  doc_->setUndoRedoEnabled(false);
  doc_->moveToThread(nullptr); // the building thread pulls it in
  thread_ = std::thread([this] { run(); });
}

LineDocumentBuilder::~LineDocumentBuilder() {
  if (!thread_.joinable())
    return;
  {
    const std::lock_guard lock(mutex_);
    cancelled_ = true;
  }
  wake_.notify_one();
  thread_.join();
}

void LineDocumentBuilder::add(std::int64_t key, std::string_view line) {
  bytes_ += line.size();
  batch_.keys.push_back(key);
  batch_.text += line;
  batch_.ends.push_back(batch_.text.size());
  if (batch_.keys.size() < kBatch)
    return;
  {
    const std::lock_guard lock(mutex_);
    queue_.push_back(std::move(batch_));
  }
  batch_ = {};
  wake_.notify_one();
}

LineDocumentBuilder::Built LineDocumentBuilder::finish() {
  {
    const std::lock_guard lock(mutex_);
    if (!batch_.keys.empty())
      queue_.push_back(std::move(batch_));
    ended_ = true;
  }
  wake_.notify_one();
  thread_.join();
  built_.bytes = bytes_;
  if (!built_.document)
    built_.keys.clear();
  return std::move(built_);
}

void LineDocumentBuilder::run() {
  std::unique_ptr<QTextDocument> doc = std::move(doc_);
  doc->moveToThread(QThread::currentThread());
  try {
    // The keys of the paragraphs in the document, in order; the last paragraph is the empty one
    // after the last line.
    std::vector<std::int64_t> &keys = built_.keys;
    // Lines that go in together, one after the other, before the paragraph of keys[at] (at the
    // end when at is keys.size()): the lines that follow every key so far, or those that fall
    // between the same two.
    struct Run {
      std::size_t at = 0;
      std::vector<std::int64_t> keys;
      std::string text;
    } run;
    std::size_t runs = 0;
    const auto putRun = [&] {
      if (run.keys.empty())
        return;
      QTextCursor place(doc->findBlockByNumber(static_cast<int>(run.at)));
      place.insertText(db::fromUtf8(run.text));
      keys.insert(keys.begin() + static_cast<std::ptrdiff_t>(run.at), run.keys.begin(),
                  run.keys.end());
      run.keys.clear();
      run.text.clear();
      ++runs;
    };
    // Puts the line in the run, or in a new run where it goes; false when it cannot be built.
    const auto add = [&](std::int64_t key, std::string_view line) {
      if (!oneParagraph(line))
        return false;
      auto next = std::lower_bound(keys.begin(), keys.end(), key);
      if (next != keys.end() && *next == key)
        return false;
      if (run.keys.empty() || static_cast<std::size_t>(next - keys.begin()) != run.at ||
          key <= run.keys.back()) {
        putRun();
        // Lines interleaved one by one with those already in would go in one by one, dearer
        // than the caller's own writing of the whole text.
        if (runs > kRunsAtMost)
          return false;
        next = std::lower_bound(keys.begin(), keys.end(), key);
        if (next != keys.end() && *next == key)
          return false;
        run.at = static_cast<std::size_t>(next - keys.begin());
      }
      run.keys.push_back(key);
      run.text += line;
      return true;
    };
    for (;;) {
      std::vector<Batch> taken;
      {
        std::unique_lock lock(mutex_);
        wake_.wait(lock, [&] { return cancelled_ || ended_ || !queue_.empty(); });
        if (cancelled_)
          return; // the document goes with this thread
        if (queue_.empty())
          break;
        taken.swap(queue_);
      }
      for (const Batch &batch : taken)
        for (std::size_t i = 0, begin = 0; i < batch.keys.size(); begin = batch.ends[i], ++i)
          if (!add(batch.keys[i],
                   std::string_view(batch.text).substr(begin, batch.ends[i] - begin)))
            return;
      putRun();
    }
    // The plain text view's layout, which goes over every paragraph once when it is set: here
    // rather than on the view's thread. It lays out only the paragraphs the view shows.
    doc->setDocumentLayout(new QPlainTextDocumentLayout(doc.get()));
    doc->setUndoRedoEnabled(undo_);
    doc->setModified(false);
    // Only the thread an object lives in may hand it to another.
    doc->moveToThread(owner_);
    built_.document = std::move(doc);
  } catch (const std::exception &) {
    // Out of memory while building: the caller writes the text itself.
  }
}
