// The document of lines built on another thread: each line at its place by key, as
// QTextDocument::setPlainText lays out the text of the lines in key order.
#include "linedocument.h"

#include <gtest/gtest.h>

#include <QFont>
#include <QTextBlock>
#include <QTextDocument>
#include <QThread>

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

using Lines = std::vector<std::pair<std::int64_t, std::string>>;

std::string lineOf(std::int64_t key) {
  return "2025010" + std::to_string(key % 9 + 1) + " Line " + std::to_string(key) + " 1.0\n";
}

/// Every paragraph of `doc`, in order.
std::vector<QString> paragraphs(const QTextDocument &doc) {
  std::vector<QString> out;
  for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
    out.push_back(b.text());
  return out;
}

/// Builds `lines` in the order given, beside a document set out like `like`.
LineDocumentBuilder::Built build(const Lines &lines, const QTextDocument &like) {
  LineDocumentBuilder builder(like);
  for (const auto &[key, text] : lines)
    builder.add(key, text);
  return builder.finish();
}

/// The oracle: the lines' texts in ascending key, through Qt's own setPlainText.
void expectAsSetPlainText(const Lines &lines, const QTextDocument &like) {
  std::map<std::int64_t, std::string> byKey(lines.begin(), lines.end());
  std::string text;
  std::vector<std::int64_t> keys;
  for (const auto &[key, line] : byKey) {
    text += line;
    keys.push_back(key);
  }
  QTextDocument whole;
  whole.setPlainText(QString::fromStdString(text));

  const LineDocumentBuilder::Built built = build(lines, like);
  ASSERT_TRUE(built.document);
  const QTextDocument &doc = *built.document;
  EXPECT_EQ(doc.toPlainText(), whole.toPlainText());
  EXPECT_EQ(paragraphs(doc), paragraphs(whole));
  EXPECT_EQ(built.keys, keys);
  EXPECT_EQ(built.bytes, text.size());
  EXPECT_EQ(doc.thread(), QThread::currentThread());
  EXPECT_EQ(doc.defaultFont(), like.defaultFont());
  EXPECT_EQ(doc.documentMargin(), like.documentMargin());
  EXPECT_EQ(doc.isUndoRedoEnabled(), like.isUndoRedoEnabled());
  EXPECT_FALSE(doc.isUndoAvailable());
  EXPECT_FALSE(doc.isModified());
  EXPECT_NE(doc.documentLayout(), nullptr);
}

/// `count` lines whose keys come in two runs each ascending, the second reaching back among
/// the first (the bank's earlier lines, then the month's with lines posted late), and the
/// same keys in a random order.
std::pair<Lines, Lines> twoGroupsAndShuffled(std::int64_t count) {
  Lines groups;
  for (std::int64_t k = 0; k < count; k += 2)
    groups.emplace_back(k * 10, lineOf(k * 10));
  for (std::int64_t k = 1; k < count; k += 2)
    if (k % 50 == 1) // a few fall among the first run's keys
      groups.emplace_back(k * 10, lineOf(k * 10));
  for (std::int64_t k = 1; k < count; k += 2)
    if (k % 50 != 1)
      groups.emplace_back(count * 10 + k, lineOf(count * 10 + k));
  Lines shuffled = groups;
  std::mt19937 random(7);
  std::shuffle(shuffled.begin(), shuffled.end(), random);
  return {groups, shuffled};
}

TEST(LineDocument, LinesInAnyOrderAreLaidOutAsTheirTextInKeyOrder) {
  QTextDocument like;
  like.setDefaultFont(QFont(QStringLiteral("Monospace"), 13));
  like.setDocumentMargin(7);
  const auto [groups, shuffled] = twoGroupsAndShuffled(3000);
  Lines reversed = groups;
  std::reverse(reversed.begin(), reversed.end());
  const struct {
    const char *name;
    Lines lines;
  } cases[] = {
      {"none", {}},
      {"one", {{5, "20250101 Only 1.0\n"}}},
      {"ascending", {{1, "a\n"}, {2, "b\n"}, {3, "\n"}, {4, "d \u00e9\u20ac\n"}}},
      {"an empty line and a line separator", {{2, "\n"}, {1, "x\u2028y\n"}}},
      {"two groups, more than a batch", groups},
      {"reversed", reversed},
      {"shuffled", shuffled},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    expectAsSetPlainText(c.lines, like);
  }
}

TEST(LineDocument, ALineThatBreaksWithinOrAKeyTwiceGivesNoDocument) {
  QTextDocument like;
  const struct {
    const char *name;
    Lines lines;
  } cases[] = {
      {"a line break within", {{1, "a\n"}, {2, "b\nc\n"}}},
      {"a carriage return", {{1, "a\rb\n"}}},
      {"a carriage return before the break", {{1, "a\r\n"}}},
      {"a paragraph separator", {{1, "a\u2029b\n"}}},
      {"a frame mark", {{1, "a\ufdd0\n"}}},
      {"no line break at the end", {{1, "a\n"}, {2, "b"}}},
      {"a key twice, in a row", {{1, "a\n"}, {1, "b\n"}}},
      {"a key twice, apart", {{1, "a\n"}, {3, "c\n"}, {1, "b\n"}}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    const LineDocumentBuilder::Built built = build(c.lines, like);
    EXPECT_FALSE(built.document);
    EXPECT_TRUE(built.keys.empty());
  }
}

// Keys that alternate between two ends make every line an insert of its own: past a few
// thousand of them the caller writes the text itself.
TEST(LineDocument, LinesInterleavedOneByOneGiveUpRatherThanCostMore) {
  QTextDocument like;
  Lines lines;
  for (std::int64_t k = 0; k < 10000; ++k)
    lines.emplace_back(k % 2 == 0 ? k : 100000 - k, lineOf(k));
  EXPECT_FALSE(build(lines, like).document);
}

} // namespace
