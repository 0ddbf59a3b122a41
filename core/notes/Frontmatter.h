#pragma once

#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// The block of properties at the head of a note: a small subset of YAML between two "---"
// lines. Text in, text out; a malformed block simply yields fewer entries. Lines are split at
// line feeds only, so a carriage return stays part of its line.
namespace Frontmatter {

class Value {
 public:
  enum class Kind { text, list };

  Value() = default;  // the empty text
  static Value text(const QString& text);
  static Value list(const QStringList& items);

  Kind kind() const { return m_kind; }
  bool isList() const { return m_kind == Kind::list; }
  // The text of a `text` value; empty for a list.
  const QString& string() const { return m_text; }
  // A list as it is; a text as one item, or no item when it is empty.
  QStringList items() const;

  bool operator==(const Value&) const = default;

 private:
  Kind m_kind = Kind::text;
  QString m_text;
  QStringList m_items;
};

struct Entry {
  QString key;  // spelled as in the file
  Value value;
  bool operator==(const Entry&) const = default;
};

struct Split {
  QString head;  // the block with the line break after its closing line
  QString body;
  bool operator==(const Split&) const = default;
};

// Lines of the block, both delimiter lines included; 0 when there is none.
int lineCount(const QStringList& lines);
int lineCountOf(const QString& text);

// head + body always gives the text back; head is empty without a block.
Split split(const QString& text);

// Entries in file order; a key written twice gives two entries.
QList<Entry> parse(const QString& text);
// The first entry whose key matches case-insensitively.
std::optional<Value> value(const QString& key, const QString& text);
// Names from "tags" without a leading "#"; system tags dropped, duplicates kept.
QStringList tags(const QString& text);
// The same from a note's text in UTF-8, reading only the block: the index reads the tags
// of every note on each build.
QStringList tagsOfUtf8(QByteArrayView text);
// Tags under "project/" or "type/", any case.
bool isSystemTag(const QString& name);

// Sets the key (matched case-insensitively, keeping the file's spelling and the value's
// inline or block form), adding it before the closing line or creating a block.
QString setting(const QString& key, const Value& value, const QString& text);
// Removes the key; a block left empty is removed as well.
QString removing(const QString& key, const QString& text);
// Lays entries over a note: missing keys are added, tags are united, every other value
// already in the note wins.
QString merging(const QList<Entry>& entries, const QString& text);

}  // namespace Frontmatter
