#pragma once

#include <QDateTime>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

#include "app/settings/BoardPage.h"
#include "core/vault/Project.h"
#include "core/vault/SubPages.h"

class AppServices;
class AppState;
class HeaderIconButton;
class QPushButton;
class QTimer;
class NotePage;

// The pages that put one note of the vault on the note page: a board page, a project's main
// note, a sub-page and a daily note. Each follows the storage configuration (a new one gives
// the note page its new file) and writes nothing on opening: the note page's editor writes
// once the text is changed. The terminal drawer of the shown project, on its page and on its
// sub-pages alike, is the shell's, under the page area.
namespace NotePages {

// The header button of the AI reformatting command, made by the editor's commands for a note
// file; until they set it, pages show none.
using AccessoryFactory =
    std::function<QWidget*(AppState& state, const QString& filePath, QWidget* parent)>;
void setReformatButtonFactory(AccessoryFactory factory);

// The first text of a project's missing main note: tags with the whole slug, then the heading
// "<name> — Vododi".
QString projectTemplate(const Project& project);

}  // namespace NotePages

// What every page here shares: the note page and its header accessory row.
class NotePageHost : public QWidget {
  Q_OBJECT
 public:
  NotePage* notePage() const { return m_note; }
  QWidget* accessoryRow() const { return m_accessory; }

 protected:
  NotePageHost(AppServices& services, QWidget* parent);
  // The note page with its inputs; the accessory row is filled by the page before.
  void build(const std::optional<QString>& title, const QString& file, const QString& templateText,
             const std::optional<QString>& subtitle);
  HeaderIconButton* addIconButton(const QString& symbol, const QString& help);
  void addReformatButton(const QString& file);

  AppServices& m_services;
  AppState& m_state;
  QWidget* m_accessory = nullptr;
  NotePage* m_note = nullptr;
};

// One of the two fixed board pages.
class PageView : public NotePageHost {
  Q_OBJECT
 public:
  PageView(AppServices& services, BoardPage page, QWidget* parent = nullptr);
  BoardPage page() const { return m_page; }

 private:
  void follow();
  BoardPage m_page;
};

// A project's main note.
class ProjectBoardView : public NotePageHost {
  Q_OBJECT
 public:
  ProjectBoardView(AppServices& services, const Project& project, QWidget* parent = nullptr);
  const Project& project() const { return m_project; }

 private:
  void follow();
  Project m_project;
};

// A sub-page of a project, with the button that reveals its file.
class SubpageView : public NotePageHost {
  Q_OBJECT
 public:
  SubpageView(AppServices& services, const SubPage& page, const Project& project,
              QWidget* parent = nullptr);
  const SubPage& subpage() const { return m_page; }
  HeaderIconButton* revealButton() const { return m_reveal; }

 private:
  SubPage m_page;
  Project m_project;
  HeaderIconButton* m_reveal = nullptr;
};

// The daily note of one day: a German date as title, "Heute" as subtitle on today's page, and
// buttons for the previous day, today and the next day.
class DailyNoteView : public NotePageHost {
  Q_OBJECT
 public:
  using Clock = std::function<QDateTime()>;
  DailyNoteView(AppServices& services, const QDateTime& date, QWidget* parent = nullptr,
                Clock clock = {});
  const QDateTime& date() const { return m_date; }

  // "EEEE, d. MMMM", with the year when the day lies in another year than `now`.
  static QString title(const QDateTime& date, const QDateTime& now);
  // Shows the day that lies `days` calendar days away; nothing when there is no such day.
  void step(int days);

  HeaderIconButton* previousButton() const { return m_previous; }
  HeaderIconButton* nextButton() const { return m_next; }
  QPushButton* todayButton() const { return m_today; }
  bool isToday() const;
  // "Heute" on today's page, else none.
  const std::optional<QString>& subtitle() const { return m_subtitle; }

 private:
  QDateTime now() const;
  // The subtitle and the "Heute" button for the moment; again at the next local midnight.
  void followDay();
  void follow();
  void restyle();

  QDateTime m_date;
  Clock m_now;
  HeaderIconButton* m_previous = nullptr;
  QPushButton* m_today = nullptr;
  HeaderIconButton* m_next = nullptr;
  QTimer* m_midnight = nullptr;
  std::optional<QString> m_subtitle;
};
