/*
 * Serves tool folders to the web engine under a scheme of their own. A view publishes its tool,
 * which enters name, folder and entry in a table under the tool's host; the handler looks up each
 * request's host there, so pages load only between publish and withdraw. The scheme has to be
 * registered before the application object exists, while the profile that carries the handler is
 * made on first use, after it.
 */
#include "app/tools/ToolScheme.h"

#include <QApplication>
#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMimeDatabase>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <QWebEngineUrlSchemeHandler>

#include "core/text/CanonicalPath.h"
#include "core/tools/Tools.h"

namespace ToolScheme {

namespace {

// What the handler needs to know of a published tool; views counts the publish calls not yet
// withdrawn.
struct Served {
  QString folder;
  QString name;
  QString entry;  // relative to the folder
  int views = 0;
};

QHash<QString, Served>& served() {
  static QHash<QString, Served> map;
  return map;
}

QString relativeEntry(const Tool& tool) { return QDir(tool.url).relativeFilePath(tool.entryURL()); }

void reply(QWebEngineUrlRequestJob* job, const QByteArray& mime, const QByteArray& bytes) {
  // The job reads the buffer after this function has returned, so the buffer is made the job's
  // child and goes when the job does.
  auto* buffer = new QBuffer(job);
  buffer->setData(bytes);
  buffer->open(QIODevice::ReadOnly);
  job->reply(mime, buffer);
}

QByteArray mimeOf(const QString& path, const QByteArray& bytes) {
  // Name and content both count towards the type. Text types get the charset added, so a style
  // sheet goes out as "text/css; charset=utf-8" and its umlauts aren't left to the engine's guess.
  QByteArray mime = QMimeDatabase().mimeTypeForFileNameAndData(path, bytes).name().toUtf8();
  if (mime.startsWith("text/") || mime == "application/javascript" || mime == "application/json")
    mime += "; charset=utf-8";
  return mime;
}

class Handler : public QWebEngineUrlSchemeHandler {
 public:
  using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;

  void requestStarted(QWebEngineUrlRequestJob* job) override {
    if (job->requestMethod() != "GET") return job->fail(QWebEngineUrlRequestJob::RequestDenied);
    const QUrl url = job->requestUrl();
    const auto it = served().constFind(url.host());
    if (it == served().constEnd()) return job->fail(QWebEngineUrlRequestJob::UrlNotFound);
    QString path = url.path(QUrl::FullyDecoded);
    if (!path.startsWith(u'/')) return job->fail(QWebEngineUrlRequestJob::UrlInvalid);
    // Without the leading slash the path is relative to the folder: "/js/a.js" becomes "js/a.js",
    // the form in which the entry is stored too.
    path.remove(0, 1);
    const QStringList pieces = path.split(u'/');
    // Only the first piece decides, and before the folder is consulted: ".x/a" goes to reserved,
    // while "img/.x" is looked up like other files.
    if (pieces.first().startsWith(u'.')) return reserved(job, pieces);
    if (path.contains(QChar(0)) || path.contains(u'\\'))
      return job->fail(QWebEngineUrlRequestJob::UrlInvalid);
    const auto file = CanonicalPath::resolveInside(it->folder, path);
    if (!file) return job->fail(QWebEngineUrlRequestJob::RequestDenied);
    QFile f(*file);
    if (QFileInfo(*file).isFile() && f.open(QIODevice::ReadOnly)) {
      const QByteArray bytes = f.readAll();
      return reply(job, mimeOf(*file, bytes), bytes);
    }
    // Only an entry that doesn't exist gets the placeholder; one that exists but is a folder or
    // can't be opened ends as not found.
    if (path == it->entry && !QFileInfo::exists(*file))
      return reply(job, "text/html; charset=utf-8", placeholderPage(it->name, it->entry).toUtf8());
    job->fail(QWebEngineUrlRequestJob::UrlNotFound);
  }

 private:
  void reserved(QWebEngineUrlRequestJob* job, const QStringList& pieces) {
    // Exactly two pieces are accepted, the prefix and a plain file name, so a deeper path such as
    // ".tamblix-fonts/a/b.ttf" is not found.
    if (pieces.size() == 2 && pieces[0] == fontsPrefix && !pieces[1].isEmpty() &&
        !pieces[1].startsWith(u'.')) {
      QFile f(QStringLiteral(":/Fonts/") + pieces[1]);
      if (f.open(QIODevice::ReadOnly))
        return reply(job, pieces[1].endsWith(QStringLiteral(".otf")) ? "font/otf" : "font/ttf",
                     f.readAll());
    }
    job->fail(QWebEngineUrlRequestJob::UrlNotFound);
  }
};

}  // namespace

void registerScheme() {
  QWebEngineUrlScheme scheme(name);
  scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
  scheme.setDefaultPort(QWebEngineUrlScheme::PortUnspecified);
  // Secure, so scripts from a CDN over https load; no local file access.
  scheme.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::CorsEnabled);
  QWebEngineUrlScheme::registerScheme(scheme);
}

// Hosts ignore letter case and allow few characters, so the slug is hashed: any slug gives 33
// characters that fit a host, and slugs differing only in case stay apart.
QString host(const QString& slug) {
  return u't' +
         QString::fromLatin1(
             QCryptographicHash::hash(slug.toUtf8(), QCryptographicHash::Sha256).toHex().left(32));
}

QUrl url(const Tool& tool, const QString& relative) {
  QUrl u;
  u.setScheme(QString::fromLatin1(name));
  u.setHost(host(tool.slug));
  u.setPath(u'/' + relative);
  return u;
}

QUrl entryUrl(const Tool& tool) { return url(tool, relativeEntry(tool)); }

QWebEngineProfile* profile() {
  // The initializer runs once, on the first call; the application object must exist by then, since
  // it becomes the profile's parent.
  static QWebEngineProfile* shared = [] {
    auto* p = new QWebEngineProfile(QStringLiteral("tamblix-tools"), qApp);
    p->installUrlSchemeHandler(name, new Handler(p));
    QWebEngineSettings* s = p->settings();
    s->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
    s->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    return p;
  }();
  return shared;
}

void publish(const Tool& tool) {
  // A first publish creates the record with 0 views. A further one refreshes folder, name and
  // entry and raises the count, so a renamed tool shows its new name once published again.
  Served& s = served()[host(tool.slug)];
  s.folder = tool.url;
  s.name = tool.manifest.name;
  s.entry = relativeEntry(tool);
  ++s.views;
}

void withdraw(const Tool& tool) {
  const QString key = host(tool.slug);
  auto it = served().find(key);
  if (it == served().end()) return;
  // With two views open the first withdraw leaves a count of 1 and the pages still load; the
  // second reaches 0 and removes the record.
  if (--it->views <= 0) served().erase(it);
}

QString placeholderPage(const QString& name, const QString& entry) {
  return QStringLiteral(
             "<!doctype html><html><head><meta charset=\"utf-8\"><style>\n"
             "body{margin:0;padding:40px;font-family:var(--tb-font,system-ui);background:var(--tb-"
             "bg);color:var(--tb-fg)}\np{opacity:.6}</style></head><body><h2>") +
         name.toHtmlEscaped() + QStringLiteral("</h2>\n<p>Noch keine <code>") +
         entry.toHtmlEscaped() +
         QStringLiteral(
             "</code> — Claude Code oder die eingebaute KI legt sie an.</p>\n</body></html>");
}

}  // namespace ToolScheme
