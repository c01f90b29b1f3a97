#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

class QTextDocument;
class QThread;

/// Builds a plain text document of lines on a thread of its own while they are read, each line
/// at its place by its key (a ledger line's id) whatever order the lines come in, so that a long
/// text's document, about as dear to build as the lines are to read, is ready when the reading
/// ends. The document holds the lines as QTextDocument::setPlainText would make it of their text
/// in ascending key: one paragraph a line, and an empty last one.
class LineDocumentBuilder {
public:
  /// The document will belong to the calling thread and be set out as `like` is (its font, text
  /// option, margins and undo).
  explicit LineDocumentBuilder(const QTextDocument &like);
  /// Stops the building and discards what was built.
  ~LineDocumentBuilder();
  LineDocumentBuilder(const LineDocumentBuilder &) = delete;
  LineDocumentBuilder &operator=(const LineDocumentBuilder &) = delete;

  /// Adds a line of UTF-8 text that ends in its line break. A line that breaks anywhere else
  /// (a line break, a carriage return, a paragraph separator or a frame mark), or a key given
  /// twice, fails the building.
  void add(std::int64_t key, std::string_view line);

  struct Built {
    /// The lines in ascending key, with undo on and unmodified, of the thread that made the
    /// builder; none when the building failed.
    std::unique_ptr<QTextDocument> document;
    std::vector<std::int64_t> keys; ///< ascending
    std::size_t bytes = 0;          ///< of the lines' UTF-8 text
  };
  /// Waits for the lines added so far and hands their document over. Call it once.
  Built finish();

private:
  /// Lines in one text, so that a batch is a few blocks of memory, made on one thread and freed
  /// on the other.
  struct Batch {
    std::vector<std::int64_t> keys;
    std::vector<std::size_t> ends; ///< where each line's text ends
    std::string text;
  };
  void run();

  QThread *owner_;
  std::unique_ptr<QTextDocument> doc_; ///< made here, filled on the building thread
  bool undo_ = true;
  Batch batch_; ///< added, not yet handed to the building thread
  std::size_t bytes_ = 0;

  std::mutex mutex_;
  std::condition_variable wake_;
  std::vector<Batch> queue_;
  bool ended_ = false;
  bool cancelled_ = false;
  Built built_;
  std::thread thread_;
};
