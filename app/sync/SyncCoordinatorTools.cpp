// The tool files a phone exchanges: the tool list, any file of a tool to read, and a
// tool's data files to write when the phone proves by hash that it changed the current
// version. Paths are confined to the tool's folder before anything is read or written.

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>

#include "app/state/AppState.h"
#include "app/sync/SyncCoordinator.h"
#include "app/sync/SyncText.h"
#include "core/sync/SyncDTO.h"
#include "core/text/CanonicalPath.h"
#include "core/tools/ToolSync.h"

namespace {

// The file of "slug" and "path" inside the tool's folder; no link leads out of it.
std::optional<QString> toolFile(const HTTPRequest& request, const VaultConfig& config) {
  const QString slugKey = QStringLiteral("slug"), pathKey = QStringLiteral("path");
  if (!request.query.contains(slugKey) || !request.query.contains(pathKey)) return std::nullopt;
  const QString slug = request.query.value(slugKey);
  const QString path = request.query.value(pathKey);
  if (!ToolSync::url(slug, path, config)) return std::nullopt;
  for (const Tool& tool : Tools::list(config)) {
    if (SyncText::same(tool.slug, slug)) return CanonicalPath::resolveInside(tool.url, path);
  }
  return std::nullopt;
}

QByteArray hashBody(const QString& hash) {
  return SyncDTO::encodeObject(QJsonObject{{QStringLiteral("hash"), hash}});
}

// Any JSON value, a bare number or text included.
bool isJson(const QByteArray& body) {
  QJsonParseError error;
  const QJsonDocument doc = QJsonDocument::fromJson("[" + body + "]", &error);
  return error.error == QJsonParseError::NoError && doc.isArray() && doc.array().size() == 1;
}

}  // namespace

HTTPResponse SyncCoordinator::handleListTools() const {
  const QByteArray json = SyncDTO::encodeObject(ToolSync::list(m_appState.config()).toJson());
  return HTTPResponse::encodedJson(200, json);
}

HTTPResponse SyncCoordinator::handleGetToolFile(const HTTPRequest& request) const {
  const auto file = toolFile(request, m_appState.config());
  if (!file) return HTTPResponse::error(400, QStringLiteral("Ungültiger Pfad"));
  return regularFileResponse(*file, QStringLiteral("application/octet-stream"),
                             ToolSync::maxFileBytes, QStringLiteral("Datei existiert nicht"),
                             QStringLiteral("Datei zu groß"));
}

HTTPResponse SyncCoordinator::handlePutToolFile(const HTTPRequest& request) {
  const QString path = request.query.value(QStringLiteral("path"));
  const auto file =
      ToolSync::isWritable(path) ? toolFile(request, m_appState.config()) : std::nullopt;
  if (!file)
    return HTTPResponse::error(400, QStringLiteral("Nur data/*.json eines vorhandenen Werkzeugs"));
  if (request.body.isEmpty() || request.body.size() > ToolSync::maxFileBytes ||
      !isJson(request.body))
    return HTTPResponse::error(400, QStringLiteral("Kein gültiges JSON"));

  // The current file's hash, read in pieces: its size is not bounded here.
  QFile current(*file);
  if (QFileInfo(*file).isFile() && current.open(QIODevice::ReadOnly)) {
    QCryptographicHash sha(QCryptographicHash::Sha256);
    if (sha.addData(&current)) {
      const QString currentHash = QString::fromLatin1(sha.result().toHex());
      if (request.query.value(QStringLiteral("base")) != currentHash)
        return HTTPResponse::json(409, hashBody(currentHash));
    }
    current.close();
  }
  if (!Files::writeAtomic(*file, request.body, true))
    return HTTPResponse::error(500, QStringLiteral("Schreiben fehlgeschlagen"));
  return HTTPResponse::json(200, hashBody(ToolSync::hash(request.body)));
}
