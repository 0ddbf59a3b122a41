#pragma once

#include <QString>
#include <QStringList>

// The kinds of outside files the application opens as notes: Markdown and plain text, told by
// the file name's extension in any case ("Plan.MD" counts, "plan.pdf" does not).
namespace OutsideFileTypes {

inline const QStringList& extensions() {
  static const QStringList list{QStringLiteral("md"), QStringLiteral("markdown"),
                                QStringLiteral("mdown"), QStringLiteral("txt"),
                                QStringLiteral("text")};
  return list;
}

inline bool accepts(const QString& path) {
  const qsizetype slash = path.lastIndexOf(u'/');
  const qsizetype dot = path.lastIndexOf(u'.');
  if (dot <= slash + 1) return false;  // no extension, or a dot file's name alone
  return extensions().contains(path.mid(dot + 1).toLower());
}

}  // namespace OutsideFileTypes
