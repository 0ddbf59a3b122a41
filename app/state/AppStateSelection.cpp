/*
 * Resolves the stored selection string into the project, note path or terminal target it stands
 * for. Nothing is cached here: each call reads the selection again and searches the lists
 * currently loaded, so a selection whose project or tool is gone gives no result.
 */
#include "app/state/AppState.h"
#include "app/settings/BoardPage.h"
#include "core/text/CanonicalPath.h"
#include "core/notes/DailyNotes.h"

TerminalTarget AppState::projectTarget(const Project& project) const {
  return TerminalTarget{project.slug, project.name,
                        CanonicalPath::parentFolder(m_config.vododiFile(project))};
}

// The prefix lets terminalTarget tell a tool's key from a project's bare slug.
TerminalTarget AppState::toolTarget(const Tool& tool) {
  return TerminalTarget{TerminalTarget::toolKeyPrefix + tool.slug, tool.manifest.name, tool.url};
}

// Searches all projects, hidden ones included, so hiding a project does not invalidate a selection
// of it.
std::optional<Project> AppState::projectWithSlug(const QString& slug) const {
  for (const Project& project : m_allProjects)
    if (project.slug == slug) return project;
  return std::nullopt;
}

// A sub-page counts as its owning project; files, daily notes and tools have none.
std::optional<Project> AppState::currentProject() const {
  const QString selection = lastSelection();
  if (selection.startsWith(QStringLiteral("p:"))) return projectWithSlug(selection.mid(2));
  if (selection.startsWith(QStringLiteral("s:"))) {
    if (const auto match = subpage(selection.mid(2))) return match->project;
  }
  return std::nullopt;
}

std::optional<QString> AppState::currentNoteURL() const {
  const QString selection = lastSelection();
  // Fits the two-character prefixes only. "pg:" has three, so its branch cuts for itself:
  // "pg:work" gives "work", where this would give ":work".
  const QString rest = selection.mid(2);
  if (selection.startsWith(QStringLiteral("pg:"))) {
    if (const auto page = fromRaw<BoardPage>(selection.mid(3)))
      return BoardPages::url(*page, m_config);
    return std::nullopt;
  }
  if (selection.startsWith(QStringLiteral("p:"))) {
    if (const auto project = projectWithSlug(rest)) return m_config.vododiFile(*project);
    return std::nullopt;
  }
  if (selection.startsWith(QStringLiteral("s:")) || selection.startsWith(QStringLiteral("f:")))
    return rest;
  if (selection.startsWith(QStringLiteral("d:"))) {
    // The rest must parse as a day key; otherwise there is no note to name.
    const auto day = DailyNoteConfig::dateFromKey(rest);
    if (!day) return std::nullopt;
    return DailyNoteConfig::load(m_config).url(*day);
  }
  return std::nullopt;
}

std::optional<TerminalTarget> AppState::currentTerminalTarget() const {
  if (const auto project = currentProject()) return projectTarget(*project);
  if (const auto shown = currentTool()) return toolTarget(*shown);
  return std::nullopt;
}

// Reverses projectTarget and toolTarget: a key they produced finds its target again as long as the
// project or tool is still listed.
std::optional<TerminalTarget> AppState::terminalTarget(const QString& key) const {
  if (key.startsWith(TerminalTarget::toolKeyPrefix)) {
    if (const auto found = tool(key.mid(TerminalTarget::toolKeyPrefix.size())))
      return toolTarget(*found);
    return std::nullopt;
  }
  if (const auto project = projectWithSlug(key)) return projectTarget(*project);
  return std::nullopt;
}
