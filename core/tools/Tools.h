#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <optional>

#include "core/vault/VaultConfig.h"

// What a tool page may do beyond its own store.
enum class ToolPermission { notesRead, notesWrite, shell };

namespace ToolPermissions {
QString toRaw(ToolPermission p);
std::optional<ToolPermission> fromRaw(const QString& raw);
QString label(ToolPermission p);
QString detail(ToolPermission p);
const QList<ToolPermission>& allCases();
// The permission a bridge method needs; none for the store methods and unknown names.
std::optional<ToolPermission> required(const QString& method);
}  // namespace ToolPermissions

inline size_t qHash(ToolPermission p, size_t seed = 0) noexcept { return ::qHash(int(p), seed); }

// The tool's "tool.json", read tolerantly and written with sorted keys.
struct ToolManifest {
  static constexpr const char* defaultIcon = "wrench.and.screwdriver";
  static constexpr const char* defaultEntry = "index.html";

  QString name;
  QString icon;
  QString description;
  QString entry;
  QSet<ToolPermission> permissions;
  QString kind;

  bool isWidget() const { return kind == QLatin1String("widget"); }
  // Missing bytes or an unusable file give the default manifest named `fallbackName`.
  static ToolManifest decode(const std::optional<QByteArray>& bytes, const QString& fallbackName);
  QByteArray encoded() const;  // pretty, sorted keys, no final line feed

  bool operator==(const ToolManifest&) const = default;
};

// One tool folder below "Werkzeuge"; the folder name is its slug and identity.
struct Tool {
  QString url;  // the folder, absolute
  QString slug;
  ToolManifest manifest;

  QString id() const { return slug; }
  QString name() const { return manifest.name; }
  QString entryURL() const;
  QString dataFolder() const;
  QString manifestURL() const;
  QString terminalKey() const { return QStringLiteral("tool/") + slug; }

  bool operator==(const Tool&) const = default;
};

namespace Tools {

inline constexpr const char* folderName = "Werkzeuge";
inline constexpr const char* manifestName = "tool.json";

QString folder(const VaultConfig& config);
QList<Tool> list(const VaultConfig& config);
QList<Tool> list(const QString& folder);
std::optional<Tool> tool(const QString& folder);
// Where a new tool of that name goes (" 2", " 3", … when taken); creates nothing.
std::optional<QString> newURL(const QString& name, const VaultConfig& config);
QString sanitize(const QString& name);
bool isSafeKey(const QString& key);
// The starter files of a new tool or custom widget: "tool.json", "index.html", "CLAUDE.md".
QMap<QString, QString> scaffold(const QString& name, const QString& description,
                                const QSet<ToolPermission>& permissions, bool widget);

}  // namespace Tools

namespace ToolBridgeAPI {
// The bridge reference given to coding assistants and to the built-in engine.
const QString& markdown();
// The built-in engine's instructions: a paragraph, then the reference.
const QString& generationInstructions();
}  // namespace ToolBridgeAPI
