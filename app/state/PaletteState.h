#pragma once

#include <QObject>
#include <QString>
#include <functional>

enum class PaletteMode { switcher, commands, search };

// Requests of the palette's commands to the main window.
namespace PaletteRequests {
inline constexpr const char* addProject = "VellastroRequestAddProject";
inline constexpr const char* toggleSidebar = "VellastroRequestToggleSidebar";
inline constexpr const char* addSubpage = "VellastroRequestAddSubpage";
}  // namespace PaletteRequests

// Whether the command palette is shown, in which mode and with which query.
class PaletteState : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;

  bool isPresented() const { return m_presented; }
  PaletteMode mode() const { return m_mode; }
  const QString& query() const { return m_query; }
  qint64 openToken() const { return m_openToken; }

  void setPresented(bool v);
  void setMode(PaletteMode m);
  void setQuery(const QString& q);

  void toggle(PaletteMode m);
  void show(PaletteMode m, const QString& query);

  // Brings the main window forward; installed by the service container.
  std::function<void()> showMainWindow;

 signals:
  void presentedChanged();
  void modeChanged();
  void queryChanged();
  void openTokenChanged();

 private:
  bool m_presented = false;
  PaletteMode m_mode = PaletteMode::switcher;
  QString m_query;
  qint64 m_openToken = 0;
};
