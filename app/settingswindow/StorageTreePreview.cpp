/*
 * Turns a storage configuration into a text tree and shows it as rows of labels. The static
 * functions work from their arguments alone: lines() decides which entries appear and how deep,
 * using relative() to shorten paths, and prefixed() turns a depth into indentation. The widget
 * keeps the list it last drew and rebuilds its rows only when setLines() receives a different one.
 */
#include "app/settingswindow/StorageTreePreview.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "app/settingswindow/SettingsParts.h"
#include "core/text/CanonicalPath.h"
#include "core/vault/LibraryLayout.h"

using SettingsParts::Face;

// The slash added to the root keeps a sibling with the same beginning out: with root "/a/Notes",
// "/a/Notes/x/y.md" gives "x/y.md", but "/a/Notes2/z" gives just "z". A path equal to the root
// also falls through to its last component.
QString StorageTreePreview::relative(const QString& path, const QString& root) {
  const QString p = CanonicalPath::standardized(path);
  const QString r = CanonicalPath::standardized(root);
  if (p.startsWith(r + u'/')) return p.mid(r.size() + 1);
  return CanonicalPath::lastComponent(p);
}

QList<StorageTreePreview::Line> StorageTreePreview::lines(const Input& in) {
  const VaultConfig& config = in.config;
  const QString root = CanonicalPath::standardized(config.vaultRoot);
  const QString pages = CanonicalPath::standardized(CanonicalPath::parentFolder(config.mainPad));
  // The first visible project without a parent serves as the example; it stays empty when there is
  // none.
  std::optional<Project> sample;
  for (const Project& p : in.projects) {
    if (!p.parentSlug()) {
      sample = p;
      break;
    }
  }
  const QString n1 = QStringLiteral("Seite „") + in.privatePageName + QStringLiteral("“");
  const QString n2 = QStringLiteral("Seite „") + in.workPageName + QStringLiteral("“");
  const QString projectName = sample ? sample->name : QStringLiteral("Kunde A");
  const QString nz = QStringLiteral("Projekt-Vododi");

  QList<Line> out;
  out.append({0, CanonicalPath::lastComponent(root) + u'/', {}});
  const bool equal = pages == root;
  // Equality counts as inside, so the block after the switch adds the page files only when neither
  // branch here has.
  const bool inside = equal || pages.startsWith(root + u'/');
  if (equal) {
    out.append({1, QStringLiteral("Privat.md"), n1});
    out.append({1, QStringLiteral("Arbeit.md"), n2});
  } else if (inside) {
    out.append({1, relative(pages, root) + u'/', QStringLiteral("Seiten der Startseite")});
    out.append({2, QStringLiteral("Privat.md"), n1});
    out.append({2, QStringLiteral("Arbeit.md"), n2});
  }
  switch (config.layout) {
    case StorageLayout::libraryFlat:
      out.append(
          {1, projectName + u'/', QStringLiteral("Projekte direkt im Ordner (alter Aufbau)")});
      out.append({2, LibraryLayout::legacyVododiName, nz});
      break;
    case StorageLayout::vaultMap:
      out.append({1, QStringLiteral("scripts/project-map.json"), QStringLiteral("Projektliste")});
      // This path needs a real project, so the line is dropped without a sample; the other layouts
      // fall back to the placeholder name.
      if (sample) out.append({1, relative(config.vododiFile(*sample), root), nz});
      out.append({1, QStringLiteral("Inbox.md"), QStringLiteral("Capture mit Projekt")});
      break;
    case StorageLayout::library:
    case StorageLayout::vaultFolders: {
      qsizetype topLevel = 0;
      for (const Project& p : in.allProjects)
        if (!p.parentSlug()) ++topLevel;
      out.append(
          {1, CanonicalPath::lastComponent(config.projectsRoot()) + u'/',
           QString::number(topLevel) + QStringLiteral(" Projekte, Unterordner = Subprojekte")});
      out.append({2, projectName + u'/', {}});
      out.append({3, LibraryLayout::vododiName(projectName, config.layout), nz});
      out.append({3, QStringLiteral("attachments/"), QStringLiteral("Bilder, Handschrift")});
      break;
    }
  }
  // Outside the switch because library shares its case with vaultFolders, which gets no such
  // entry.
  if (config.layout == StorageLayout::library)
    out.append({1, QStringLiteral(".tamblix/"),
                QStringLiteral("Kennzeichen der Bibliothek (unsichtbar)")});
  // Pages outside the root become a second tree, starting again at depth 0.
  if (!inside) {
    out.append({0, HomePath::abbreviate(pages, in.home) + u'/', QStringLiteral("Seiten-Ordner")});
    out.append({1, QStringLiteral("Privat.md"), n1});
    out.append({1, QStringLiteral("Arbeit.md"), n2});
  }
  return out;
}

QString StorageTreePreview::prefixed(const Line& line) {
  QString text;
  if (line.depth > 1) text = QString(u' ').repeated(4 * (line.depth - 1));
  if (line.depth >= 1) text += QStringLiteral("└ ");
  return text + line.name;
}

StorageTreePreview::StorageTreePreview(QWidget* parent)
    : QWidget(parent), m_column(new QVBoxLayout(this)) {
  setObjectName(QStringLiteral("storageTree"));
  m_column->setContentsMargins(0, 0, 0, 0);
  m_column->setSpacing(3);
}

void StorageTreePreview::setLines(const QList<Line>& lines) {
  // An unchanged list keeps the existing labels, and with them any text the user has selected.
  if (lines == m_lines) return;
  m_lines = lines;
  // Deleting a layout item leaves its widget alive, so the widget has to go first.
  while (QLayoutItem* item = m_column->takeAt(0)) {
    delete item->widget();
    delete item;
  }
  for (const Line& line : lines) {
    auto* row = new QWidget(this);
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(8);
    auto* name = new ElidedLabel(QString(), 0.92, Face::mono, 11, QFont::Normal, row);
    name->setFullText(prefixed(line));
    name->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Short names get their full width plus 2 pixels; the cap lets long ones shrink. A text 150
    // wide asks for 152, one 500 wide for 320.
    name->setMinimumWidth(qMin(name->fontMetrics().horizontalAdvance(prefixed(line)) + 2, 320));
    h->addWidget(name);
    if (!line.note.isEmpty()) {
      auto* note = new InkLabel(line.note, 0.55, Face::system, 11, QFont::Normal, row);
      note->setTextInteractionFlags(Qt::TextSelectableByMouse);
      h->addWidget(note);
    }
    h->addStretch(1);
    m_column->addWidget(row);
  }
}
