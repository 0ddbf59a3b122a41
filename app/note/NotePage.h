#pragma once

#include <QDateTime>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

#include "app/editor/BlockLayout.h"
#include "app/note/NoteMeta.h"
#include "app/note/OutlinePanel.h"
#include "app/settings/SettingEnums.h"
#include "core/text/Clock.h"

class AppSettings;
class AppState;
class BacklinksSection;
class NotePageLayout;
class OneLineLabel;
class PaletteState;
class PageToggleButton;
class PropertiesSection;
class QTimer;
class QVBoxLayout;
class UserDefaults;
class NoteFileEditor;

// The page around the Markdown editor that every content page embeds: title, header
// accessory, the outline and local-graph toggles, the meta line (last edit, open and done
// counts), the frontmatter properties, the editor and the backlinks, plus the outline panel
// and the local graph card floating at the top right.
//
// The blocks are made once and moved between the three layouts (column, paper, notebook),
// so the editor keeps its undo, caret and unsaved text when the layout changes; every other
// settings change restyles in place. On each report of the editor the page recounts: counts
// and time always, properties and headings only when they differ, and those two then update
// their rows in place. The side panels' flags live in the preferences and are shared by
// every page and the palette's commands.
class NotePage : public QWidget {
  Q_OBJECT
 public:
  struct Inputs {
    std::optional<QString> title;  // no title line without one
    QString filePath;              // the note shown and edited
    QString templateText;          // the editor's text when the file does not exist
    std::optional<QString> subtitle;
    QWidget* accessory = nullptr;  // extra header controls of the embedding page; adopted
  };

  // Makes the local graph card for a note with its close action; set by the graph views.
  using LocalGraphCardFactory =
      std::function<QWidget*(AppState&, const QString& filePath, std::function<void()> onClose)>;
  static void setLocalGraphCardFactory(LocalGraphCardFactory factory);

  // `palette` opens the switcher for links that resolve to nothing; may be missing.
  NotePage(AppState& state, AppSettings& settings, UserDefaults& defaults, PaletteState* palette,
             Inputs inputs, QWidget* parent = nullptr);
  ~NotePage() override;

  // Shows another note: drafts of the properties go into their own note first, then the
  // editor starts afresh on the new file (the counts follow its first report).
  void setNote(const QString& filePath, const QString& templateText);
  void setTitle(const std::optional<QString>& title);
  void setSubtitle(const std::optional<QString>& subtitle);
  // Replaces the header accessory of the embedding page (adopted; the previous one is
  // deleted); none leaves the place empty.
  void setAccessory(QWidget* accessory);

  QString filePath() const { return m_inputs.filePath; }
  NotePageStyle layoutKind() const { return m_layoutKind; }

  // ---- Derived values --------------------------------------------------------------------
  int openCount() const { return m_open; }
  int doneCount() const { return m_done; }
  std::optional<QDateTime> lastEdited() const { return m_lastEdited; }
  const QList<Frontmatter::Entry>& properties() const { return m_properties; }
  const QList<MarkdownBlocks::Heading>& headings() const { return m_headings; }
  bool headHover() const { return m_headHover; }
  void setHeadHover(bool hover);
  // One report of the editor: its whole text and whether it differs from the saved text.
  void recount(const QString& text, bool unsaved);
  QString metaText(NoteMeta::Style style) const;
  // Rewrites the meta line for the current moment; the 30 s timer runs it while shown.
  void updateMeta();
  // The clock of the meta line; tests set their own.
  void setClock(Clock clock);

  // ---- Side panels -------------------------------------------------------------------------
  bool localGraphOpen() const;
  void setLocalGraphOpen(bool open);
  bool outlineOpen() const;
  void setOutlineOpen(bool open);

  // ---- Blocks, for the layouts and tests ------------------------------------------------
  OneLineLabel* titleLabel() const { return m_title; }
  QWidget* accessory() const { return m_inputs.accessory; }
  QWidget* toggles() const { return m_toggles; }
  PageToggleButton* outlineToggle() const { return m_outlineToggle; }
  PageToggleButton* graphToggle() const { return m_graphToggle; }
  OneLineLabel* metaLine() const { return m_meta; }
  PropertiesSection* propertiesBlock() const { return m_propertiesSection; }
  QWidget* editorSection() const { return m_editorSection; }
  // Holds the editor and draws the inset surface behind it where the layout asks for one.
  QWidget* editorFrame() const { return m_editorFrame; }
  NoteFileEditor* editor() const { return m_editor; }
  BacklinksSection* backlinks() const { return m_backlinks; }
  NotePageLayout* body() const { return m_body; }
  QWidget* overlay() const { return m_overlay; }
  OutlinePanel* outlinePanel() const { return m_outline; }
  QWidget* localGraphCard() const { return m_graphCard; }
  QTimer* metaTimer() const { return m_metaTimer; }

  // Editor section inputs per layout.
  struct EditorLook {
    bool surface = false;
    std::optional<double> maxWidth;
    MarkerMode markers = MarkerMode::hoverCircle;
  };
  static EditorLook editorLook(NotePageStyle layout);
  // Where the side panels sit: from the top and from the trailing edge.
  static QPoint overlayOffset(NotePageStyle layout);

 protected:
  // A click on the page below the note's text (the empty room under a short note) starts
  // writing at the end of the note.
  void mousePressEvent(QMouseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void buildBlocks();
  void makeEditor();
  void applyLayout();
  void applyEditorLook();
  void updatePanels();
  void placeOverlay();
  void retirePanel(QWidget* panel);
  void settlePanels();
  void restyle();
  void updateTitle();
  QDateTime now() const;

  AppState& m_state;
  AppSettings& m_settings;
  UserDefaults& m_defaults;
  PaletteState* m_palette;
  Inputs m_inputs;
  Clock m_clock;
  NotePageStyle m_layoutKind = NotePageStyle::column;

  int m_open = 0;
  int m_done = 0;
  std::optional<QDateTime> m_lastEdited;
  QList<Frontmatter::Entry> m_properties;
  QList<MarkdownBlocks::Heading> m_headings;
  bool m_headHover = false;

  OneLineLabel* m_title = nullptr;
  QWidget* m_toggles = nullptr;
  PageToggleButton* m_outlineToggle = nullptr;
  PageToggleButton* m_graphToggle = nullptr;
  OneLineLabel* m_meta = nullptr;
  PropertiesSection* m_propertiesSection = nullptr;
  QWidget* m_editorSection = nullptr;
  QVBoxLayout* m_editorColumn = nullptr;
  QWidget* m_editorFrame = nullptr;
  QWidget* m_backlinksRow = nullptr;
  NoteFileEditor* m_editor = nullptr;
  BacklinksSection* m_backlinks = nullptr;
  NotePageLayout* m_body = nullptr;
  QWidget* m_overlay = nullptr;
  QVBoxLayout* m_overlayColumn = nullptr;
  QPointer<OutlinePanel> m_outline;
  QPointer<QWidget> m_graphCard;
  QTimer* m_metaTimer = nullptr;
};
