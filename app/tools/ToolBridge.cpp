/*
 * Answers the calls a tool's page makes through window.tamblix and builds the two scripts for that
 * page. A message enters at call, which notes the page load it belongs to and checks the origin;
 * handle parses it, and run finds the handler and checks the tool's permission. The handler
 * answers through a Reply, which goes back as the replied signal and settles the page's promise.
 * Shell calls may answer much later, so replies and callbacks guard against a destroyed bridge and
 * a changed page. The theme script fills in window.tamblix.theme, so it belongs after the bridge
 * script.
 */
#include "app/tools/ToolBridge.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <algorithm>

#include "app/look/Theme.h"
#include "app/look/Typography.h"
#include "app/settings/AppSettings.h"
#include "app/state/AppState.h"
#include "app/tools/ToolShell.h"
#include "core/notes/MainBoard.h"
#include "core/text/CanonicalPath.h"
#include "core/text/Files.h"

namespace {

const QString kData = QStringLiteral("data");
constexpr int kSearchLimit = 300;
constexpr int kDefaultTimeout = 60;
constexpr int kMaxTimeout = 600;

JSONValue text(const QString& s) { return JSONValue::string(s); }
// Success is told by the presence of a value, not by an empty error. A JSON null is therefore
// still a successful result, while fail passes no value at all.
void ok(const ToolBridge::Reply& reply, const JSONValue& value) { reply(value, QString()); }
void fail(const ToolBridge::Reply& reply, const QString& error) { reply(std::nullopt, error); }

}  // namespace

QString ToolBridge::BridgeError::permission(ToolPermission p) {
  return QStringLiteral("Berechtigung fehlt: ") + ToolPermissions::toRaw(p) +
         QStringLiteral(" in tool.json eintragen");
}
QString ToolBridge::BridgeError::badParams(const QString& what) {
  return QStringLiteral("Parameter fehlt oder falsch: ") + what;
}
QString ToolBridge::BridgeError::notFound(const QString& id) {
  return QStringLiteral("Notiz nicht gefunden: ") + id;
}
QString ToolBridge::BridgeError::badKey() {
  return QStringLiteral("Ungültiger Schlüssel (erlaubt: A–Z, a–z, 0–9, _ -, max. 64)");
}
QString ToolBridge::BridgeError::stale() {
  return QStringLiteral("Zeile hat sich geändert — nicht geschrieben");
}
QString ToolBridge::BridgeError::shellDenied() {
  return QStringLiteral("Befehle für dieses Werkzeug nicht freigegeben");
}

// No origin check is set here, and call refuses requests until there is one.
ToolBridge::ToolBridge(AppState& state, UserDefaults& defaults, const Tool& tool, bool embedded,
                       QObject* parent)
    : QObject(parent), m_state(state), m_defaults(defaults), m_tool(tool), m_embedded(embedded) {}

ToolBridge::~ToolBridge() = default;

// Relays call to the bridge and replied back from it. As the bridge's child it is destroyed
// together with it.
ToolBridgeEndpoint::ToolBridgeEndpoint(ToolBridge* bridge) : QObject(bridge), m_bridge(bridge) {
  connect(bridge, &ToolBridge::replied, this, &ToolBridgeEndpoint::replied);
}

void ToolBridgeEndpoint::call(const QString& json) {
  if (m_bridge) m_bridge->call(json);
}

void ToolBridge::call(const QString& json) {
  const QByteArray body = json.toUtf8();
  // Text that is not a JSON object yields an empty envelope here; the refusal follows further
  // down.
  const QJsonObject envelope = QJsonDocument::fromJson(body).object();
  const QJsonValue id = envelope.value(QLatin1String("id"));
  const QJsonValue page = envelope.value(QLatin1String("page"));
  // Same-document navigations keep the page key; only a new document starts a generation.
  if (const QString key = page.toString(); key != m_pageKey) {
    // Suppose a shell command of page A waits under generation 1. The first call of page B raises
    // it to 2, and A's late answer is dropped in the reply below. Before that first call the
    // answer would still be emitted, but the script in B ignores it because the page key differs.
    m_pageKey = key;
    ++m_generation;
  }
  const int generation = m_generation;
  QPointer<ToolBridge> self(this);
  Reply reply = [self, id, page, generation](const std::optional<JSONValue>& result,
                                             const QString& error) {
    // A reply to an older page load must not settle a call of the page now shown.
    if (!self || self->m_generation != generation) return;
    // The id and page go back exactly as they came: the page script finds the waiting promise by
    // the one and recognises its own load by the other.
    QJsonObject answer{{"id", id}, {"page", page}};
    // The answer carries either "result" or "error". The script rejects the promise as soon as the
    // key "error" exists, so it must not be added to a success.
    if (result)
      answer.insert(QStringLiteral("result"), result->toJson());
    else
      answer.insert(QStringLiteral("error"), error);
    emit self->replied(QString::fromUtf8(QJsonDocument(answer).toJson(QJsonDocument::Compact)));
  };
  // Only the page of this tool's own origin is answered; any other page shown in the view
  // (a link followed, a frame) gets nothing but the refusal.
  if (!m_originCheck || !m_originCheck()) {
    reply(std::nullopt, BridgeError::invalidRequest());
    return;
  }
  handle(body, reply);
}

// The origin is checked in call and not here, so messages from a page have to come in through
// call.
void ToolBridge::handle(const QByteArray& body, Reply reply) {
  const std::optional<ToolRequest> request = ToolRequest::parse(body);
  if (!request) {
    reply(std::nullopt, BridgeError::invalidRequest());
    return;
  }
  run(*request, std::move(reply));
}

// Gives the file behind a store key: "hours" becomes data/hours.json in the tool's folder. A
// missing key, one that isSafeKey rejects and a path that resolveInside refuses all give nullopt,
// which the store handlers report as a bad key.
std::optional<QString> ToolBridge::storeFile(const ToolRequest& request) const {
  const std::optional<QString> key = request.string(QStringLiteral("key"));
  if (!key || !Tools::isSafeKey(*key)) return std::nullopt;
  // Through the canonical key: a "data" link cannot lead the store out of the tool.
  return CanonicalPath::resolveInside(m_tool.url, kData + u'/' + *key + QStringLiteral(".json"));
}

// Looks for a note by its id first and then passes the same text to resolve. The error is filled
// in just when nothing is returned, so callers test the result and then pass the error on.
std::optional<IndexedNote> ToolBridge::note(const ToolRequest& request, QString& error) const {
  const std::optional<QString> id = request.string(QStringLiteral("id"));
  if (!id) {
    error = BridgeError::badParams(QStringLiteral("id"));
    return std::nullopt;
  }
  const NoteIndex& index = m_state.index();
  if (auto found = index.noteWithId(*id)) return found;
  if (auto found = index.resolve(*id)) return found;
  error = BridgeError::notFound(*id);
  return std::nullopt;
}

void ToolBridge::run(const ToolRequest& request, Reply reply) {
  const Method* method = nullptr;
  for (const Method& m : methods())
    if (request.method == m.name) method = &m;
  if (!method)
    return fail(reply, BridgeError::badParams(QStringLiteral("unbekannte Methode ") + request.method));
  // The manifest's permissions are asked before anything of the call is looked at.
  const std::optional<ToolPermission> needed = ToolPermissions::required(request.method);
  // A method for which required() names no permission runs without this check.
  if (needed && !m_tool.manifest.permissions.contains(*needed))
    return fail(reply, BridgeError::permission(*needed));
  (this->*method->handler)(request, reply);
}

// The table is built once, at the first call. A new method needs an entry here, and also one in
// ToolPermissions::required if it is to need a permission, because run lets methods without one
// pass.
const QList<ToolBridge::Method>& ToolBridge::methods() {
  static const QList<Method> table{
      {u"store.get", &ToolBridge::storeGet},
      {u"store.set", &ToolBridge::storeSet},
      {u"store.remove", &ToolBridge::storeRemove},
      {u"store.list", &ToolBridge::storeList},
      {u"notes.list", &ToolBridge::notesList},
      {u"notes.read", &ToolBridge::notesRead},
      {u"notes.open", &ToolBridge::notesOpen},
      {u"notes.search", &ToolBridge::notesSearch},
      {u"notes.append", &ToolBridge::notesAppend},
      {u"notes.toggle", &ToolBridge::notesToggle},
      {u"shell.run", &ToolBridge::shellRun},
  };
  return table;
}

void ToolBridge::storeGet(const ToolRequest& request, const Reply& reply) {
  const std::optional<QString> file = storeFile(request);
  if (!file) return fail(reply, BridgeError::badKey());
  QFile f(*file);
  // A file that cannot be opened, such as one for a key not yet set, is answered with null and not
  // with an error. The page cannot tell this from a stored null.
  if (!f.open(QIODevice::ReadOnly)) return ok(reply, JSONValue());
  const auto value = JSONValue::decode(f.readAll());
  // Damaged data is an error, so the page does not take it for an empty entry.
  if (!value)
    return fail(reply, QStringLiteral("Die Daten in ") + QFileInfo(*file).fileName() +
                           QStringLiteral(" sind kein gültiges JSON"));
  ok(reply, *value);
}

void ToolBridge::storeSet(const ToolRequest& request, const Reply& reply) {
  const std::optional<QString> file = storeFile(request);
  if (!file) return fail(reply, BridgeError::badKey());
  const auto value = request.params.find(QStringLiteral("value"));
  // JSON.stringify leaves out undefined, so store.set(key, undefined) in the page arrives without
  // a value and ends here.
  if (value == request.params.end())
    return fail(reply, BridgeError::badParams(QStringLiteral("value")));
  const Files::WriteResult written = Files::writeAtomic(*file, value->encoded(), true);
  if (!written) return fail(reply, written.error);
  ok(reply, JSONValue::boolean(true));
}

// Removing a key that has no file succeeds as well, so a page may repeat the call.
void ToolBridge::storeRemove(const ToolRequest& request, const Reply& reply) {
  const std::optional<QString> file = storeFile(request);
  if (!file) return fail(reply, BridgeError::badKey());
  // exists() follows links and is false for one whose target is gone; the second test catches that
  // case.
  if (QFileInfo::exists(*file) || QFileInfo(*file).isSymLink()) {
    // Recorded before the removal, so the record is in place by the time the change can be
    // noticed.
    Files::recordOwnChange(*file);
    if (!QFile::remove(*file))
      return fail(reply,
                  QStringLiteral("Konnte nicht entfernt werden: ") + QFileInfo(*file).fileName());
  }
  ok(reply, JSONValue::boolean(true));
}

// The file names are turned into keys by cutting the five characters of ".json": "hours.json"
// becomes "hours". If the data folder cannot be resolved, the list is empty.
void ToolBridge::storeList(const ToolRequest&, const Reply& reply) {
  QStringList keys;
  if (const auto folder = CanonicalPath::resolveInside(m_tool.url, kData)) {
    for (const QString& name : QDir(*folder).entryList(QDir::Files | QDir::Hidden | QDir::System))
      if (name.endsWith(QStringLiteral(".json"))) keys.append(name.chopped(5));
  }
  // Sorts by character code, whatever order the folder listing had: "B" comes before "a".
  std::sort(keys.begin(), keys.end());
  JSONValue::Array out;
  for (const QString& k : keys) out.append(text(k));
  ok(reply, JSONValue::array(out));
}

void ToolBridge::notesList(const ToolRequest&, const Reply& reply) {
  JSONValue::Array out;
  for (const IndexedNote& n : m_state.index().notes())
    out.append(JSONValue::object({{"id", text(n.id())},
                                  {"title", text(n.title())},
                                  {"kind", text(toRaw(n.source.kind))},
                                  {"path", text(n.source.url)}}));
  ok(reply, JSONValue::array(out));
}

// The lines come from the index, so a change to the note shows up here after the index has taken
// it in.
void ToolBridge::notesRead(const ToolRequest& request, const Reply& reply) {
  QString error;
  const auto found = note(request, error);
  if (!found) return fail(reply, error);
  JSONValue::Array lines;
  for (const QString& line : found->lines.list()) lines.append(text(line));
  ok(reply, JSONValue::object({{"id", text(found->id())},
                               {"title", text(found->title())},
                               {"lines", JSONValue::array(lines)}}));
}

void ToolBridge::notesOpen(const ToolRequest& request, const Reply& reply) {
  QString error;
  const auto found = note(request, error);
  if (!found) return fail(reply, error);
  m_state.open(*found);
  ok(reply, JSONValue::boolean(true));
}

void ToolBridge::notesSearch(const ToolRequest& request, const Reply& reply) {
  // Both names are accepted; the page script sends "text", which is also the name the error gives.
  auto query = request.string(QStringLiteral("query"));
  if (!query) query = request.string(QStringLiteral("text"));
  if (!query) return fail(reply, BridgeError::badParams(QStringLiteral("text")));
  JSONValue::Array out;
  for (const NoteHit& hit : m_state.index().search(*query, kSearchLimit))
    out.append(JSONValue::object({{"id", text(hit.note.id())},
                                  {"title", text(hit.note.title())},
                                  {"lineIndex", JSONValue::number(hit.lineIndex)},
                                  {"line", text(hit.line)}}));
  ok(reply, JSONValue::array(out));
}

// Formats the lines with the current look's bullet and appends them to the note as one block.
// Lines that format to nothing are skipped, and if none is left the call fails without touching
// the note.
void ToolBridge::notesAppend(const ToolRequest& request, const Reply& reply) {
  QString error;
  const auto found = note(request, error);
  if (!found) return fail(reply, error);
  const auto lines = request.strings(QStringLiteral("lines"));
  if (!lines) return fail(reply, BridgeError::badParams(QStringLiteral("lines")));
  const QString bullet = Theme::palette().markerSet.bullet;
  QStringList block;
  for (const QString& line : *lines)
    if (auto formatted = MainBoard::formatBody(line, bullet); formatted && !formatted->isEmpty())
      block.append(*formatted);
  if (block.isEmpty()) return fail(reply, BridgeError::badParams(QStringLiteral("lines leer")));
  // The block is added to the text mutateNote hands in, not to the lines held by the index, which
  // may be older.
  const bool written = m_state.mutateNote(found->source.url, [block](const QString& current) {
    return std::optional<QString>(MainBoard::appendBlock(block, current));
  });
  if (!written) return fail(reply, BridgeError::failed());
  // The index still holds the old lines after the write; the rebuild brings the new ones to
  // notes.read and notes.search.
  m_state.scheduleIndexRebuild(AppState::reloadIndexDelay);
  ok(reply, JSONValue::boolean(true));
}

// Toggles a line given by its index together with the text the page expects there. The expected
// text lets toggleDone refuse when the note has changed since the page read it, so a shifted index
// does not change a different line.
void ToolBridge::notesToggle(const ToolRequest& request, const Reply& reply) {
  QString error;
  const auto found = note(request, error);
  if (!found) return fail(reply, error);
  const auto lineIndex = request.integer(QStringLiteral("lineIndex"));
  auto expecting = request.string(QStringLiteral("expecting"));
  // The page script sends "expectedLine"; "expecting" is accepted too and takes precedence.
  if (!expecting) expecting = request.string(QStringLiteral("expectedLine"));
  if (!lineIndex || !expecting)
    return fail(reply, BridgeError::badParams(QStringLiteral("lineIndex/expectedLine")));
  // An index beyond int cannot name a line; it is a line that no longer fits.
  const int index =
      (*lineIndex < 0 || *lineIndex > std::numeric_limits<int>::max()) ? -1 : int(*lineIndex);
  const MarkerSet set = Theme::palette().markerSet;
  // Tells the two failures apart: the callback sets it when the line does not fit, while a false
  // result without it means the write failed. The callback holds references to these locals, so it
  // must have run before mutateNote returns.
  bool stale = false;
  const QString expected = *expecting;
  const bool written = m_state.mutateNote(
      found->source.url, [&](const QString& current) -> std::optional<QString> {
        // An index of 3000000000 is above the int maximum of 2147483647, became -1 above and is
        // reported as stale here, before toggleDone sees it.
        if (index < 0) {
          stale = true;
          return std::nullopt;
        }
        auto result = MainBoard::toggleDone(current, index, expected, set);
        if (!result) stale = true;
        return result;
      });
  // Asked before the write result, since a refused toggle would otherwise be reported as a general
  // failure.
  if (stale) return fail(reply, BridgeError::stale());
  if (!written) return fail(reply, BridgeError::failed());
  m_state.scheduleIndexRebuild(AppState::reloadIndexDelay);
  ok(reply, JSONValue::boolean(true));
}

// A tool whose slug is among the approved ones runs its command at once; otherwise the user is
// asked first. This comes on top of the manifest permission that run has already checked.
void ToolBridge::shellRun(const ToolRequest& request, const Reply& reply) {
  if (ToolShellApproval::approved(m_defaults).contains(m_tool.slug))
    return runShell(request, reply);
  QPointer<ToolBridge> self(this);
  // The answer can come after this function has returned, so the callback keeps its own copies of
  // the request and the reply. If the bridge has gone by then, no command is started.
  ToolShellApproval::ask(m_defaults, m_tool, m_window, [self, request, reply](bool allowed) {
    if (!self) return;
    if (!allowed) return reply(std::nullopt, BridgeError::shellDenied());
    self->runShell(request, reply);
  });
}

void ToolBridge::runShell(const ToolRequest& request, Reply reply) {
  auto command = request.string(QStringLiteral("command"));
  if (!command) command = request.string(QStringLiteral("cmd"));
  if (!command || command->isEmpty())
    return reply(std::nullopt, BridgeError::badParams(QStringLiteral("command")));
  // Without a cwd, or with an empty one or ".", the command runs in the tool's folder. A relative
  // path is joined to that folder, so "out" means its subfolder out; an absolute path is taken as
  // given.
  QString cwd = m_tool.url;
  if (const auto given = request.string(QStringLiteral("cwd"));
      given && !given->isEmpty() && *given != u".")
    cwd = given->startsWith(u'/') ? *given : Files::join(m_tool.url, *given);
  // A missing timeout becomes 60. A given one is held between 1 and 600: -5 and 0 become 1, 90
  // stays, and 5000 becomes 600.
  qint64 timeout = kDefaultTimeout;
  if (const auto t = request.integer(QStringLiteral("timeout")))
    timeout = *t < 2 ? 1 : std::min<qint64>(*t, kMaxTimeout);
  // Counted before the start, so the decrement in the callback has its match even if the run ends
  // at once.
  ++m_running;
  QPointer<ToolBridge> self(this);
  ToolShellRun::start(
      *command, cwd, double(timeout),
      [self, reply](const QJsonObject& result) {
        // The bridge may be destroyed before the command ends, so the counter is touched through
        // the guarded pointer. The reply from call carries its own guard.
        if (self) --self->m_running;
        reply(JSONValue::fromJson(result), QString());
      },
      this);
}

// Turns text into a JavaScript string literal, quotes included. The text is wrapped in an array
// because QJsonDocument takes an array or object at the top; cutting the first and last byte then
// removes the brackets. For a"b the array is ["a\"b"] and the result "a\"b".
QString ToolBridge::jsString(const QString& text) {
  const QByteArray wrapped = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
  if (wrapped.size() < 2) return {};
  QString literal = QString::fromUtf8(wrapped.mid(1, wrapped.size() - 2));
  // JSON allows these two in strings, older JavaScript does not; "</" would end an inline
  // script.
  literal.replace(QChar(0x2028), QStringLiteral("\\u2028"));
  literal.replace(QChar(0x2029), QStringLiteral("\\u2029"));
  // In a JavaScript string "<\/" reads the same as "</", so the value is unchanged.
  literal.replace(QStringLiteral("</"), QStringLiteral("<\\/"));
  return literal;
}

namespace {

// The page side of the bridge: `window.tamblix` exists at once; calls wait in a queue until
// the web channel is connected, and a reply settles only a call of this very page load.
const char* kBridgeScript = R"JS(
(function () {
  "use strict";
  if (window.tamblix && window.tamblix.__bridge) return;
  var counter = 0, backend = null, queue = [], pending = {};
  var page = String(Date.now()) + "-" + String(Math.random()).slice(2);
  function send(message) { backend.call(JSON.stringify(message)); }
  function call(method, params) {
    counter += 1;
    var message = { id: String(counter), method: method, params: params || {}, page: page };
    return new Promise(function (resolve, reject) {
      pending[message.id] = { resolve: resolve, reject: reject };
      if (backend) send(message); else queue.push(message);
    });
  }
  function receive(text) {
    var answer;
    try { answer = JSON.parse(text); } catch (e) { return; }
    if (!answer || answer.page !== page) return;
    var waiting = pending[answer.id];
    if (!waiting) return;
    delete pending[answer.id];
    if (Object.prototype.hasOwnProperty.call(answer, "error")) waiting.reject(new Error(answer.error));
    else waiting.resolve(answer.result);
  }
  function connect() {
    if (!(window.qt && window.qt.webChannelTransport) || typeof QWebChannel === "undefined") {
      setTimeout(connect, 10);
      return;
    }
    new QWebChannel(window.qt.webChannelTransport, function (channel) {
      backend = channel.objects.tamblixBridge;
      backend.replied.connect(receive);
      var waiting = queue;
      queue = [];
      waiting.forEach(send);
    });
  }
  window.tamblix = {
    __bridge: true,
    tool: { name: %NAME%, slug: %SLUG%, folder: %FOLDER% },
    theme: {},
    store: {
      get: function (key) { return call("store.get", { key: key }); },
      set: function (key, value) { return call("store.set", { key: key, value: value }); },
      remove: function (key) { return call("store.remove", { key: key }); },
      list: function () { return call("store.list", {}); }
    },
    notes: {
      list: function () { return call("notes.list", {}); },
      read: function (id) { return call("notes.read", { id: id }); },
      search: function (text) { return call("notes.search", { text: text }); },
      open: function (id) { return call("notes.open", { id: id }); },
      append: function (id, lines) {
        return call("notes.append", { id: id, lines: Array.isArray(lines) ? lines : [String(lines)] });
      },
      toggle: function (id, lineIndex, expectedLine) {
        return call("notes.toggle", { id: id, lineIndex: lineIndex, expectedLine: expectedLine });
      }
    },
    shell: {
      run: function (command, opts) {
        var params = { command: command };
        if (opts) for (var k in opts) if (Object.prototype.hasOwnProperty.call(opts, k)) params[k] = opts[k];
        return call("shell.run", params);
      }
    }
  };
  connect();
})();
)JS";

// Hands the look to the page as CSS variables, as window.tamblix.theme and as a "tamblix-theme"
// event, so a page can follow a change when the script runs again. If the document has no root
// element yet, apply waits for the next readystatechange. A bundled font is registered when a face
// is given; if it fails to load, the fallbacks in --tb-font remain.
const char* kThemeScript = R"JS(
(function () {
  var t = { bg: "transparent", fg: %FG%, accent: %ACCENT%, font: %FONT%, dark: %DARK%, embedded: %EMBEDDED% };
  var face = %FACE%;
  if (face && window.FontFace && document.fonts) {
    try {
      var f = new FontFace(t.font, "url('/.tamblix-fonts/" + face + "')");
      document.fonts.add(f);
      f.load().catch(function () {});
    } catch (e) {}
  }
  if (window.tamblix) window.tamblix.theme = t;
  function apply() {
    var root = document.documentElement;
    if (!root) { document.addEventListener("readystatechange", apply, { once: true }); return; }
    root.style.setProperty("--tb-bg", t.bg);
    root.style.setProperty("--tb-fg", t.fg);
    root.style.setProperty("--tb-accent", t.accent);
    root.style.setProperty("--tb-font", JSON.stringify(t.font) + ", -apple-system, system-ui, sans-serif");
    root.style.colorScheme = t.dark ? "dark" : "light";
    window.dispatchEvent(new CustomEvent("tamblix-theme", { detail: t }));
  }
  apply();
})();
)JS";

// Fills the %NAME% placeholders in one pass, so a value holding a placeholder's text is
// inserted as written.
QString fill(const char* source, const QHash<QString, QString>& values) {
  static const QRegularExpression placeholder(QStringLiteral("%([A-Z]+)%"));
  const QString text = QString::fromUtf8(source);
  QString out;
  qsizetype done = 0;
  for (auto it = placeholder.globalMatch(text); it.hasNext();) {
    const QRegularExpressionMatch m = it.next();
    out += QStringView(text).mid(done, m.capturedStart() - done);
    // A name without a value keeps its placeholder text as it stood. Moving done past the match
    // keeps inserted text out of the search.
    out += values.value(m.captured(1), m.captured(0));
    done = m.capturedEnd();
  }
  out += QStringView(text).mid(done);
  return out;
}

// The bundled font file of a face, named after its PostScript name.
QString fontFile(const QString& postScriptName) {
  // The .ttf file is preferred when both exist; an empty result means neither is bundled.
  for (const char* ext : {".ttf", ".otf"}) {
    const QString name = postScriptName + QLatin1String(ext);
    if (QFile::exists(QStringLiteral(":/Fonts/") + name)) return name;
  }
  return {};
}

}  // namespace

// jsString supplies the quotes, so the placeholders stand bare in the script; quotes or line
// breaks in a tool's name cannot break the literal.
QString ToolBridge::bridgeScript(const Tool& tool) {
  return fill(kBridgeScript, {{QStringLiteral("NAME"), jsString(tool.manifest.name)},
                              {QStringLiteral("SLUG"), jsString(tool.slug)},
                              {QStringLiteral("FOLDER"), jsString(tool.url)}});
}

QString ToolBridge::themeScript(bool embedded) {
  const LookPalette& look = Theme::palette();
  // Beige is tested first, so a look that is both beige and light gets the brown ink and not
  // black.
  const QColor fg = look.isBeige   ? QColor::fromRgbF(0.216f, 0.169f, 0.118f)
                    : look.isLight ? QColor(Qt::black)
                                   : QColor(Qt::white);
  const AppFont family = fromRaw<AppFont>(look.fontFamily).value_or(AppFont::system);
  QString familyName;
  QString face;
  if (const auto faces = Typography::faces(family)) {
    const QString regular = faces->name(QFont::Normal, false);
    // The family is taken from the look when its regular face can be loaded. The face file may
    // still be empty then, and the script goes by the family name alone.
    if (Typography::canLoad(regular)) {
      familyName = Typography::font(family, 13, QFont::Normal).family();
      face = fontFile(regular);
    }
  }
  // Falls back to the system font's family, and to the generic name if that is empty too, so the
  // script gets a usable font name.
  if (familyName.isEmpty()) familyName = Typography::systemFont(13, QFont::Normal).family();
  if (familyName.isEmpty()) familyName = QStringLiteral("system-ui");
  // The flags are written as bare true or false; as quoted strings, "false" would count as true in
  // the script. The null for a missing face is bare for the same reason.
  const auto flag = [](bool b) { return b ? QStringLiteral("true") : QStringLiteral("false"); };
  return fill(
      kThemeScript,
      {{QStringLiteral("FG"), jsString(u'#' + AppSettings::hexFromColor(fg))},
       {QStringLiteral("ACCENT"), jsString(u'#' + AppSettings::hexFromColor(look.accentNS))},
       {QStringLiteral("FONT"), jsString(familyName)},
       {QStringLiteral("DARK"), flag(!look.isLight)},
       {QStringLiteral("EMBEDDED"), flag(embedded)},
       {QStringLiteral("FACE"), face.isEmpty() ? QStringLiteral("null") : jsString(face)}});
}
