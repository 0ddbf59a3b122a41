// The files a phone exchanges besides note texts: the images a note embeds, in its
// "attachments" folder. Every path from the request is confined to that folder before
// anything is read or written, and sizes are checked before a file is read.

#include <QFileInfo>

#include "app/state/AppState.h"
#include "app/sync/SyncCoordinator.h"
#include "core/notes/Embeds.h"
#include "core/sync/SyncDTO.h"
#include "core/text/CanonicalPath.h"

namespace {

// The image inside the note's attachments folder, resolved from the note's own folder, so
// neither a linked "attachments" folder nor a linked image leads elsewhere.
std::optional<QString> attachmentInside(const NoteRef& ref, const QString& name) {
  // The root is the note's own folder and the relative part is the attachments folder plus the
  // name, so "a.png" is looked up as "attachments/a.png" beside the note. An empty result means
  // the path may not be used; callers must not fall back to joining the parts themselves.
  return CanonicalPath::resolveInside(CanonicalPath::parentFolder(ref.url),
                                      Embeds::folderName.toString() + QLatin1Char('/') + name);
}

}  // namespace

// Derived from the note's path alone; nothing here checks that the folder exists. An id that fits
// no note gives an empty result.
std::optional<QString> SyncCoordinator::attachmentsDirectory(const QString& noteId) const {
  const auto ref = noteRef(noteId);
  if (!ref) return std::nullopt;
  return Embeds::folder(ref->url);
}

// Shared by reading and writing an image, so both accept exactly the same requests. Every failure,
// an unknown note included, gives the same empty result, which both callers answer with 400. On
// success the pair holds the resolved path to work on and the bare name, from which the content
// type is taken.
std::optional<std::pair<QString, QString>> SyncCoordinator::assetURL(
    const HTTPRequest& request) const {
  const QString idKey = QStringLiteral("id"), nameKey = QStringLiteral("name");
  if (!request.query.contains(idKey) || !request.query.contains(nameKey)) return std::nullopt;
  const QString name = request.query.value(nameKey);
  // The name is tested before it becomes part of a path. Resolving it later is still needed,
  // because links on disk do not show in the name's text.
  if (!Embeds::isSafeName(name)) return std::nullopt;
  const auto ref = noteRef(request.query.value(idKey));
  if (!ref) return std::nullopt;
  const auto path = attachmentInside(*ref, name);
  if (!path) return std::nullopt;
  return std::pair{*path, name};
}

// Goes by the text after the last dot, in lower case, and does not look at the content:
// "Foto.JPEG" gives "jpeg" and so image/jpeg. Any ending not listed falls through to image/png.
QString SyncCoordinator::mimeType(const QString& assetName) {
  const QString ext = assetName.section(QLatin1Char('.'), -1).toLower();
  if (ext == u"jpg" || ext == u"jpeg") return QStringLiteral("image/jpeg");
  if (ext == u"gif") return QStringLiteral("image/gif");
  if (ext == u"webp") return QStringLiteral("image/webp");
  if (ext == u"heic") return QStringLiteral("image/heic");
  return QStringLiteral("image/png");
}

// Offers only images that the note's current text embeds and that exist here as files. Size is not
// looked at, so a listed image can still be answered with 413 when it is fetched.
HTTPResponse SyncCoordinator::handleListAssets(const HTTPRequest& request) const {
  if (!request.query.contains(QStringLiteral("id")))
    return HTTPResponse::error(400, QStringLiteral("id fehlt"));
  const QString id = request.query.value(QStringLiteral("id"));
  const auto ref = noteRef(id);
  if (!ref) return HTTPResponse::error(404, QStringLiteral("Notiz hier unbekannt"));
  // A note whose text cannot be read counts as empty text here, so it does not turn the request
  // into an error.
  const QString text = currentText(*ref).value_or(QString());
  QStringList names;
  for (const QString& name : Embeds::names(text)) {
    // One unusable name is left out by itself; the other images of the note are still listed.
    if (!Embeds::isSafeName(name)) continue;
    const auto path = attachmentInside(*ref, name);
    if (path && Files::isFile(*path)) names.append(name);
  }
  const QByteArray json = SyncDTO::encode(SyncDTO::AssetList{id, names});
  return HTTPResponse::encodedJson(200, json);
}

HTTPResponse SyncCoordinator::handleGetAsset(const HTTPRequest& request) const {
  const auto asset = assetURL(request);
  if (!asset) return HTTPResponse::error(400, QStringLiteral("Ungültiger Name"));
  return regularFileResponse(asset->first, mimeType(asset->second), maxAssetBytes,
                             QStringLiteral("Anhang existiert nicht"),
                             QStringLiteral("Anhang zu groß"));
}

// Also serves tool files and the app package, which is why the limit and both error texts come
// from the caller. A file of exactly maxBytes still passes.
HTTPResponse SyncCoordinator::regularFileResponse(const QString& path, const QString& contentType,
                                                  qint64 maxBytes, const QString& missing,
                                                  const QString& tooLarge) {
  const QFileInfo info(path);
  if (!info.exists() || !info.isFile()) return HTTPResponse::error(404, missing);
  // Tested on the file's reported size, so a file already too large is not loaded into memory just
  // to be refused.
  if (info.size() > maxBytes) return HTTPResponse::error(413, tooLarge);
  const auto bytes = Files::read(path);
  // The file can vanish or become unreadable after the test above; the phone then hears the same
  // as for a missing file.
  if (!bytes) return HTTPResponse::error(404, missing);
  // The file may have grown between the size test and the read, so the limit is applied again to
  // the bytes really read.
  if (bytes->size() > maxBytes) return HTTPResponse::error(413, tooLarge);
  HTTPResponse response;
  response.status = 200;
  response.headers.insert(QStringLiteral("Content-Type"), contentType);
  response.body = *bytes;
  return response;
}

HTTPResponse SyncCoordinator::handlePutAsset(const HTTPRequest& request) {
  const auto asset = assetURL(request);
  if (!asset) return HTTPResponse::error(400, QStringLiteral("Ungültiger Name"));
  // An empty file would occupy the name for good, since an existing asset is not replaced, and the
  // real image could then no longer be uploaded.
  if (request.body.isEmpty()) return HTTPResponse::error(400, QStringLiteral("Leerer Anhang"));
  const HTTPResponse ok = HTTPResponse::json(200, SyncDTO::encodeObject(EmptyResponse{}.toJson()));
  // The link test makes a link whose target is missing count as present too. This is a lambda
  // because the answer can change between the two calls, before and after the attempt to create
  // the file.
  const auto present = [&] {
    return Files::exists(asset->first) || QFileInfo(asset->first).isSymLink();
  };
  // An asset here is never replaced, whatever the phone sends.
  if (present()) return ok;
  // A failed creation is an error only if the name is still free; otherwise someone else filled it
  // first and the phone gets the usual "ok".
  if (!Files::createNew(asset->first, request.body, true)) {
    if (present()) return ok;  // it appeared meanwhile
    return HTTPResponse::error(500, QStringLiteral("Anhang konnte nicht geschrieben werden"));
  }
  m_appState.reload();
  return ok;
}
