/*
 * Finds the tools as folders below one vault folder, reads and writes their manifests and produces
 * the starter files of a new one. Tools::list calls tool for each entry, which passes the manifest
 * bytes and the folder name to ToolManifest::decode; the result is sorted by the displayed name.
 * ToolPermissions ties each permission to its text in the manifest, its German wording and the
 * bridge methods that need it. scaffold combines a manifest, a filled page template and the bridge
 * reference into texts keyed by file name, and leaves writing them to the caller.
 */
#include "core/tools/Tools.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <algorithm>

#include "core/text/CanonicalPath.h"
#include "core/text/Files.h"
#include "core/vault/SubPages.h"
#include "core/text/Text.h"

namespace ToolPermissions {

// These texts are what "tool.json" stores. If one changes, manifests holding the old text lose
// that permission, because decode skips texts that fromRaw does not know.
QString toRaw(ToolPermission p) {
  switch (p) {
    case ToolPermission::notesRead:
      return QStringLiteral("notes.read");
    case ToolPermission::notesWrite:
      return QStringLiteral("notes.write");
    case ToolPermission::shell:
      return QStringLiteral("shell");
  }
  return {};
}

// Searches through toRaw, so the texts stand in one place only. The comparison is exact, including
// case.
std::optional<ToolPermission> fromRaw(const QString& raw) {
  for (ToolPermission p : allCases())
    if (toRaw(p) == raw) return p;
  return std::nullopt;
}

QString label(ToolPermission p) {
  switch (p) {
    case ToolPermission::notesRead:
      return QStringLiteral("Notizen lesen");
    case ToolPermission::notesWrite:
      return QStringLiteral("Notizen schreiben");
    case ToolPermission::shell:
      return QStringLiteral("Befehle ausführen");
  }
  return {};
}

QString detail(ToolPermission p) {
  switch (p) {
    case ToolPermission::notesRead:
      return QStringLiteral("Vododi, Seiten, Tagesnotizen und Suche über den Index");
    case ToolPermission::notesWrite:
      return QStringLiteral("Zeilen anhängen und abhaken — nur über die App-Regeln");
    case ToolPermission::shell:
      return QStringLiteral("Shell-Befehle im Werkzeug-Ordner, nach einmaliger Freigabe");
  }
  return {};
}

// A new enum value has to be added here by hand. Otherwise fromRaw never finds it and
// ToolSync::list leaves it out of a tool's permissions.
const QList<ToolPermission>& allCases() {
  static const QList<ToolPermission> all = {ToolPermission::notesRead, ToolPermission::notesWrite,
                                            ToolPermission::shell};
  return all;
}

// Nothing is the result both for a method that needs no permission and for a name that does not
// exist, so it does not tell the caller that the method is known.
std::optional<ToolPermission> required(const QString& method) {
  if (method == u"notes.list" || method == u"notes.read" || method == u"notes.search" ||
      method == u"notes.open")
    return ToolPermission::notesRead;
  if (method == u"notes.append" || method == u"notes.toggle") return ToolPermission::notesWrite;
  if (method == u"shell.run") return ToolPermission::shell;
  return std::nullopt;
}

}  // namespace ToolPermissions

namespace {

// The values follow the field order of ToolManifest, so reordering the struct means reordering
// them here. decode uses the result both as its answer for unusable files and as the base it fills
// from a good one.
ToolManifest defaultManifest(const QString& name) {
  return {name, ToolManifest::defaultIcon, QString(), ToolManifest::defaultEntry,
          {},   QStringLiteral("tool")};
}

// Reads an optional text key; false when the key holds another JSON type.
bool readText(const QJsonObject& o, const char* key, QString& out) {
  const QJsonValue v = o.value(QLatin1String(key));
  // An absent or null key leaves out untouched, so the caller's default stays in place.
  if (v.isUndefined() || v.isNull()) return true;
  if (!v.isString()) return false;
  out = v.toString();
  return true;
}

// A QSet has no fixed order; without sorting, the same permissions could be written in a different
// order from one run to the next.
QList<ToolPermission> sorted(const QSet<ToolPermission>& set) {
  QList<ToolPermission> list(set.begin(), set.end());
  std::sort(list.begin(), list.end(), [](ToolPermission a, ToolPermission b) {
    return ToolPermissions::toRaw(a) < ToolPermissions::toRaw(b);
  });
  return list;
}

}  // namespace

// Keeps two manifests: m, the plain default, and r, filled from the file. A wrong type in a text
// key or in the permissions returns m, so a half-read file never leaves some of its values or
// permissions behind.
ToolManifest ToolManifest::decode(const std::optional<QByteArray>& bytes,
                                  const QString& fallbackName) {
  ToolManifest m = defaultManifest(fallbackName);
  auto fixName = [&](ToolManifest result) {
    // Covers a missing name as well as a blank one, since r starts with an empty name.
    if (Text::isBlankLine(result.name)) result.name = fallbackName;
    return result;
  };
  if (!bytes) return m;
  QJsonParseError error{};
  const QJsonDocument doc = QJsonDocument::fromJson(*bytes, &error);
  if (error.error != QJsonParseError::NoError || !doc.isObject()) return m;
  const QJsonObject o = doc.object();
  ToolManifest r = defaultManifest(QString());
  QString icon, entry;
  if (!readText(o, "name", r.name) || !readText(o, "icon", icon) ||
      !readText(o, "description", r.description) || !readText(o, "entry", entry))
    return m;
  // Icon and entry are read into locals first so that an empty text keeps the default. An empty
  // description is valid and is read directly into r.
  if (!icon.isEmpty()) r.icon = icon;
  if (!entry.isEmpty()) r.entry = entry;
  const QJsonValue perms = o.value(QLatin1String("permissions"));
  if (!perms.isUndefined() && !perms.isNull()) {
    if (!perms.isArray()) return m;
    for (const QJsonValue& p : perms.toArray()) {
      if (!p.isString()) return m;
      // An unknown text is skipped, but an element that is not text rejects the whole file:
      // ["notes.read", "x"] grants notesRead, while ["notes.read", 5] gives the default manifest
      // without permissions.
      if (auto perm = ToolPermissions::fromRaw(p.toString())) r.permissions.insert(*perm);
    }
  }
  const QJsonValue kind = o.value(QLatin1String("kind"));
  // A kind that is not text is ignored and stays "tool"; unlike the keys above, it does not reject
  // the file.
  if (kind.isString()) r.kind = kind.toString();
  return fixName(r);
}

// Builds a new object from the fields alone, so other keys that a file held are not carried over.
// QJsonObject keeps its keys sorted, whatever the order of the assignments.
QByteArray ToolManifest::encoded() const {
  QJsonObject o;
  o["name"] = name;
  o["icon"] = icon;
  o["description"] = description;
  o["entry"] = entry;
  QJsonArray perms;
  for (ToolPermission p : sorted(permissions)) perms.append(ToolPermissions::toRaw(p));
  o["permissions"] = perms;
  // The usual kind is left out, and decode puts "tool" back when the key is missing, so the value
  // survives writing and reading.
  if (kind != u"tool") o["kind"] = kind;
  QByteArray out = QJsonDocument(o).toJson(QJsonDocument::Indented);
  // Qt ends indented JSON with a line feed. It is removed here, and scaffold adds its own.
  if (out.endsWith('\n')) out.chop(1);
  return out;
}

QString Tool::entryURL() const {
  // "tool.json" may arrive from another device; an entry that climbs out of the tool
  // folder would name any file to show or overwrite, so it falls back to the default.
  if (const auto inside = CanonicalPath::resolveInside(url, manifest.entry)) return *inside;
  return Files::join(url, QLatin1String(ToolManifest::defaultEntry));
}
QString Tool::dataFolder() const { return Files::join(url, QStringLiteral("data")); }
QString Tool::manifestURL() const { return Files::join(url, QLatin1String(Tools::manifestName)); }

namespace Tools {

QString folder(const VaultConfig& config) {
  return Files::join(config.vaultRoot, QLatin1String(folderName));
}

QList<Tool> list(const VaultConfig& config) { return list(folder(config)); }

QList<Tool> list(const QString& folderPath) {
  QList<Tool> tools;
  for (const Files::Entry& e : Files::list(folderPath))
    if (auto t = tool(e.path)) tools.append(*t);
  // Sorts by the manifest's name, which need not equal the folder name. The stable sort keeps
  // tools with equal names in the order Files::list gave them.
  std::stable_sort(tools.begin(), tools.end(), [](const Tool& a, const Tool& b) {
    return Text::compareCaseInsensitive(a.manifest.name, b.manifest.name) < 0;
  });
  return tools;
}

std::optional<Tool> tool(const QString& folderPath) {
  if (!Files::isDir(folderPath)) return std::nullopt;
  // With a trailing slash QFileInfo::fileName would be empty, and so would the slug. The loop
  // stops at one character so that "/" itself is kept.
  QString clean = folderPath;
  while (clean.size() > 1 && clean.endsWith(u'/')) clean.chop(1);
  const QString slug = QFileInfo(clean).fileName();
  const QString manifestPath = Files::join(clean, QLatin1String(manifestName));
  std::optional<QByteArray> bytes;
  if (Files::isFile(manifestPath)) bytes = Files::read(manifestPath);
  ToolManifest manifest = ToolManifest::decode(bytes, slug);
  // Without a manifest the folder counts as a tool only if it holds the default entry
  // "index.html", since manifest is the default here. With manifest bytes it counts even if they
  // are malformed or the entry file is missing.
  if (!bytes && !Files::exists(Files::join(clean, manifest.entry))) return std::nullopt;
  return Tool{clean, slug, manifest};
}

QString sanitize(const QString& name) { return SubPages::sanitize(name); }

std::optional<QString> newURL(const QString& name, const VaultConfig& config) {
  const QString clean = sanitize(name);
  // A name of which sanitize leaves nothing gives no path; joining it would yield the tools folder
  // itself.
  if (clean.isEmpty()) return std::nullopt;
  const QString base = folder(config);
  QString candidate = Files::join(base, clean);
  // exists() follows links and is false for a broken one, so isSymLink is asked as well. If "Uhr"
  // and "Uhr 2" are taken, the result is "Uhr 3". Nothing is reserved, so the path is free only at
  // the moment of the check.
  for (int n = 2; QFileInfo(candidate).exists() || QFileInfo(candidate).isSymLink(); ++n)
    candidate = Files::join(base, clean + u' ' + QString::number(n));
  return candidate;
}

// Allows ASCII letters, digits, "_" and "-" only, which is stricter than the letters
// ToolSync::isSafePath accepts. With no dot or slash, a key is always a single name in
// "data/<key>.json". The limit of 64 is also stated in the bridge reference and must change
// together with it.
bool isSafeKey(const QString& key) {
  if (key.isEmpty() || key.size() > 64) return false;
  return std::all_of(key.begin(), key.end(), [](QChar c) {
    const char16_t u = c.unicode();
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_' ||
           u == '-';
  });
}

namespace {

// Stops a name such as "<b>" from opening a tag. Quotes stay as they are, so placeholders belong
// in element text, where both templates have them, and not in attributes.
QString htmlForm(const QString& s) {
  QString out = s;
  return out.replace(u'<', QStringLiteral("&lt;"));
}

// Fills the placeholders in one pass, so a name or description that itself holds a
// placeholder's text is inserted as written.
QString fillPage(const char* page, const QString& name, const QString& description) {
  static const QRegularExpression placeholder(QStringLiteral("%(NAME|DESCRIPTION)%"));
  const QString text = QString::fromUtf8(page);
  QString out;
  // Marks the end of the template text handled so far. In "a%NAME%b" the match runs from 1 to 7:
  // "a" is copied, the name is inserted, done becomes 7, and the last step copies "b".
  qsizetype done = 0;
  for (auto it = placeholder.globalMatch(text); it.hasNext();) {
    const QRegularExpressionMatch m = it.next();
    out += QStringView(text).mid(done, m.capturedStart() - done);
    out += m.capturedView(1) == u"NAME" ? htmlForm(name) : htmlForm(description);
    done = m.capturedEnd();
  }
  out += QStringView(text).mid(done);
  return out;
}

// A working example of the store: the first get yields null, which counts as 0 and shows nothing,
// and the first click stores 1 and shows "1×". Each CSS variable has a fallback value, so the page
// is readable without the app's theme.
const char* kToolPage = R"HTML(<!doctype html>
<html lang="de">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>%NAME%</title>
<style>
  :root { color-scheme: light dark; }
  body { margin: 0; padding: 32px; font-family: var(--tb-font, -apple-system, system-ui, sans-serif); background: var(--tb-bg, #1a1a1a); color: var(--tb-fg, #eee); }
  h1 { font-size: 22px; margin: 0 0 8px; }
  p { opacity: .7; max-width: 60ch; }
  button { font: inherit; padding: 8px 14px; border-radius: 8px; border: 0; background: var(--tb-accent, #e8200d); color: #fff; cursor: pointer; }
  #count { font-weight: 600; }
</style>
</head>
<body>
<h1>%NAME%</h1>
<p>%DESCRIPTION%</p>
<p>Dieses Werkzeug ist noch leer. Beschreibe im Terminal (Claude Code) oder in der Zeile „Ändern …“, was es tun soll.</p>
<button id="demo">Klick zählen</button> <span id="count"></span>
<script>
  async function show() {
    const n = (await tamblix.store.get("clicks")) || 0;
    document.getElementById("count").textContent = n ? n + "×" : "";
  }
  document.getElementById("demo").addEventListener("click", async () => {
    const n = ((await tamblix.store.get("clicks")) || 0) + 1;
    await tamblix.store.set("clicks", n);
    show();
  });
  show();
</script>
</body>
</html>
)HTML";

// Has no description placeholder, so a widget's description appears only in "tool.json" and
// "CLAUDE.md". The clock is redrawn every 10 seconds, so the displayed minute can lag by about
// that long.
const char* kWidgetPage = R"HTML(<!doctype html>
<html lang="de">
<head>
<meta charset="utf-8">
<style>
  :root { color-scheme: light dark; }
  body { margin: 0; padding: 12px; background: transparent; color: var(--tb-fg, #eee); font: 13px var(--tb-font, -apple-system, system-ui, sans-serif); }
  .big { font-size: 28px; font-weight: 700; }
  .muted { opacity: .6; }
  .accent { color: var(--tb-accent, #e8200d); }
</style>
</head>
<body>
<div class="muted">%NAME%</div>
<div class="big" id="clock"></div>
<div class="muted">Eigenes Widget — bearbeite <span class="accent">index.html</span> oder lass es von KI bauen.</div>
<script>
  function tick() {
    document.getElementById("clock").textContent =
      new Date().toLocaleTimeString("de-DE", { hour: "2-digit", minute: "2-digit" });
  }
  tick();
  setInterval(tick, 10000);
</script>
</body>
</html>
)HTML";

// Follows the description directly and is itself followed by the bridge reference, so the blank
// lines at both ends separate the headings. The keys and permission names in the text have to
// agree with ToolManifest and toRaw.
const char* kRules = R"MD(

## Spielregeln

- Eine Web-App in **einer Seite**: `index.html` (+ optional `app.js`, `style.css`) in diesem Ordner. Kein Build-Schritt, kein npm — Bibliotheken nur per CDN-`<script>`.
- Tamblix zeigt `index.html` in einer eingebetteten Web-Ansicht und lädt sie bei jeder Dateiänderung neu.
- Daten **nur** über `tamblix.store` (landen in `data/*.json`), nie per fetch auf lokale Dateien.
- Farben/Schrift der App stehen als CSS-Variablen bereit: `--tb-bg`, `--tb-fg`, `--tb-accent`, `--tb-font`; `color-scheme` passt zur App.
- Berechtigungen stehen in `tool.json` → `permissions` (`notes.read`, `notes.write`, `shell`). Ohne Eintrag liefert die Brücke `{error}`.
- `tool.json` darfst du anpassen (`name`, `icon` = SF-Symbol-Name, `description`, `entry`, `permissions`).

)MD";

const char* kWidgetSection = R"MD(## Startseiten-Widget

- Dieses Werkzeug ist eine **Kachel auf der Tamblix-Startseite** (`"kind": "widget"` in tool.json), oft nur 1 Spalte (~280 pt) breit und 150–400 pt hoch.
- Kompakt bauen: kein großer Rand (body padding 10–14 px), Schrift 13 px, Inhalt darf in der Kachel scrollen.
- Hintergrund transparent lassen (`background: transparent`) — die Kachel-Fläche kommt von Tamblix.)MD";

}  // namespace

// Returns contents by file name, relative to the new tool's folder. ToolSync skips "CLAUDE.md", so
// of these three only the other two can appear in its file list.
QMap<QString, QString> scaffold(const QString& name, const QString& description,
                                const QSet<ToolPermission>& permissions, bool widget) {
  // For a plain tool, encoded leaves the kind out of "tool.json"; a widget gets "kind": "widget",
  // which decode needs to recognise it again.
  ToolManifest m{
      name,        widget ? QStringLiteral("square.grid.2x2") : QString(ToolManifest::defaultIcon),
      description, ToolManifest::defaultEntry,
      permissions, widget ? QStringLiteral("widget") : QStringLiteral("tool")};
  const QString page = fillPage(widget ? kWidgetPage : kToolPage, name, description);
  // Name and description go in unchanged, without the "<" replacement of the page, because this
  // text is Markdown.
  QString claude = QStringLiteral("# ") + name + QStringLiteral(" — Werkzeug in Tamblix\n\n") +
                   description + QString::fromUtf8(kRules) + ToolBridgeAPI::markdown();
  // markdown() ends without a line feed, so one is needed here to put the section's heading on its
  // own line.
  if (widget) claude += u'\n' + QString::fromUtf8(kWidgetSection);
  return {{QStringLiteral("tool.json"), QString::fromUtf8(m.encoded()) + u'\n'},
          {QStringLiteral("index.html"), page},
          {QStringLiteral("CLAUDE.md"), claude}};
}

}  // namespace Tools

namespace ToolBridgeAPI {

// Built once and shared by scaffold and generationInstructions, so an edit reaches both. The
// methods listed under each permission must match ToolPermissions::required, and the key rule must
// match Tools::isSafeKey.
const QString& markdown() {
  static const QString text =
      QString::fromUtf8(R"MD(## Brücke `window.tamblix` (alle Aufrufe liefern Promises)

```js
tamblix.tool                      // { name, slug, folder }
tamblix.theme                     // { bg, fg, accent, font, dark }  (Hex-Strings)

await tamblix.store.get(key)      // JSON-Wert oder null
await tamblix.store.set(key, value)
await tamblix.store.remove(key)
await tamblix.store.list()        // ["key", …]   — key: [A-Za-z0-9_-], max 64 Zeichen

// braucht "notes.read"
await tamblix.notes.list()        // [{ id, title, kind, path }]  kind: page|project|subpage|daily|file
await tamblix.notes.read(id)      // { id, title, lines: [String] }
await tamblix.notes.search(text)  // [{ id, title, lineIndex, line }]  ("#tag" sucht Tags)
await tamblix.notes.open(id)      // öffnet die Notiz in Tamblix

// braucht "notes.write" — schreibt über die App-Regeln, nie roh in Dateien
await tamblix.notes.append(id, ["Zeile", …])            // als → Einträge ans Ende
await tamblix.notes.toggle(id, lineIndex, expectedLine) // abhaken/aufmachen; Fehler, wenn die Zeile nicht mehr passt

// braucht "shell" + einmalige Freigabe durch den Nutzer
await tamblix.shell.run("git status", { cwd: ".", timeout: 60 }) // { code, stdout, stderr }
```

Fehler kommen als abgelehntes Promise (`Error` mit Meldung).)MD");
  return text;
}

// Asks for the bare content of one "index.html", without explanations or code fences, so that the
// answer can serve as the file itself. The blank line at the end of the paragraph separates it
// from the heading that begins the reference.
const QString& generationInstructions() {
  static const QString text =
      QString::fromUtf8(
          "Du baust kleine lokale Web-Werkzeuge für die Mac-App Tamblix. Antworte ausschließlich "
          "mit dem vollständigen Inhalt einer einzigen Datei `index.html` (HTML, CSS und "
          "JavaScript inline), ohne Erklärungen und ohne Code-Zäune. Deutsch als UI-Sprache. Kein "
          "Build-Schritt; Bibliotheken nur per CDN-<script>. Nutze die CSS-Variablen --tb-bg, "
          "--tb-fg, --tb-accent, --tb-font und `color-scheme`, damit das Werkzeug zur App passt. "
          "Daten nur über die Brücke `window.tamblix` speichern.\n\n") +
      markdown();
  return text;
}

}  // namespace ToolBridgeAPI
