#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

class QWebEngineProfile;
struct Tool;

// Tool pages come from the scheme "tamblix-tool", one origin per tool: the host is "t" and
// 32 hex digits of the slug's SHA-256. The handler serves GET requests only, and only files
// that resolve inside the tool folder (no "..", no escape, no link out); a path whose first
// piece begins with "." is never a tool file: "/.tamblix-fonts/<file>" serves the bundled
// fonts. While the entry file is missing, its path serves a placeholder page.
namespace ToolScheme {

inline const QByteArray name = QByteArrayLiteral("tamblix-tool");
inline const QString fontsPrefix = QStringLiteral(".tamblix-fonts");

// Must run before the application object exists, or the handler is never used.
void registerScheme();
QString host(const QString& slug);
// The page address of a relative path of the tool.
QUrl url(const Tool& tool, const QString& relative);
QUrl entryUrl(const Tool& tool);
// The one named profile of every tool page, with the handler installed.
QWebEngineProfile* profile();

// The tools that pages may be served from, counted per view that shows them.
void publish(const Tool& tool);
void withdraw(const Tool& tool);

// The placeholder page of a tool whose entry file is missing (names escaped).
QString placeholderPage(const QString& name, const QString& entry);

}  // namespace ToolScheme
