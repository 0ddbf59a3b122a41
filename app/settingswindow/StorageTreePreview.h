#pragma once

#include <QList>
#include <QString>
#include <QWidget>

#include "core/vault/Project.h"
#include "core/vault/VaultConfig.h"

class QVBoxLayout;

// How the notes of a storage configuration lie on disk, drawn as a small folder tree: the
// root, the two board pages, the projects folder with one sample project, and the layout's
// own files. The lines are computed from the configuration; the widget only draws them.
class StorageTreePreview : public QWidget {
  Q_OBJECT
 public:
  struct Line {
    int depth = 0;  // 0 is a top-level entry
    QString name;   // a folder's name ends with "/"
    QString note;   // shown beside the name; empty for none
    bool operator==(const Line&) const = default;
  };

  struct Input {
    VaultConfig config;
    QList<Project> projects;     // the visible ones; the sample is taken from them
    QList<Project> allProjects;  // hidden ones too; counted
    QString privatePageName;
    QString workPageName;
    QString home;  // shown as "~" where a path begins with it
  };
  static QList<Line> lines(const Input& input);
  // "    " × (depth − 1), "└ " from depth 1 on, then the name.
  static QString prefixed(const Line& line);
  // The path below the root, or its last component when it lies elsewhere.
  static QString relative(const QString& path, const QString& root);

  explicit StorageTreePreview(QWidget* parent = nullptr);
  void setLines(const QList<Line>& lines);
  const QList<Line>& shownLines() const { return m_lines; }

 private:
  QList<Line> m_lines;
  QVBoxLayout* m_column;
};
