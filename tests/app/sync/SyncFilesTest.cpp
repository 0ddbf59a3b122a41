/*
 * Covers the files that sync moves besides notes: the images a note embeds and the Android package
 * offered for update. Requests go through the server with the token of a paired phone, and the
 * results are compared with the bytes on disk. Asset names and update manifests are checked before
 * a file is touched, so many cases expect a refusal and then look whether the disk stayed as it
 * was.
 */
#include <QDir>
#include <QFile>

#include "core/sync/AndroidUpdate.h"
#include "tests/app/sync/SyncFixture.h"

namespace {

class SyncFilesTest : public SyncFixture {
 protected:
  // The note embeds a.png twice, b.png that is not on disk, c.txt that is no image, and FOTO.JPG
  // in capitals. The file d.png exists but is not embedded. The asset list must therefore come out
  // as a.png and FOTO.JPG.
  void SetUp() override {
    SyncFixture::SetUp();
    put("Privat.md", "![[a.png]] und ![[a.png|200]] ![[b.png]] ![[c.txt]] ![[FOTO.JPG]]\n");
    vault.write("attachments/a.png", QByteArray("PNG-a"));
    vault.write("attachments/d.png", QByteArray("PNG-d"));
    vault.write("attachments/FOTO.JPG", QByteArray("JPEG"));
    make();
    listen();
    token = pair();
  }
  Answer get(const QString& path, const QList<std::pair<QString, QString>>& query) {
    return send("GET", target(path, query), {}, token);
  }
  Answer putAsset(const QString& id, const QString& name, const QByteArray& body) {
    return send("PUT", target("/v1/asset", {{"id", id}, {"name", name}}), body, token);
  }
  // Looks only at the part before the first empty line, so a body cannot pass for a header. Names
  // are compared without regard to case; a missing header gives an empty string.
  static QString header(const Answer& a, const QByteArray& name) {
    for (const QByteArray& line : a.raw.left(a.raw.indexOf("\r\n\r\n")).split('\n'))
      if (line.toLower().startsWith(name.toLower() + ":"))
        return QString::fromUtf8(line.mid(name.size() + 1).trimmed());
    return {};
  }

  QString token;
};

}  // namespace

TEST_F(SyncFilesTest, AssetsListedAreThoseTheNoteEmbedsAndTheComputerHolds) {
  const Answer list = get("/v1/assets", {{"id", "page/private"}});
  EXPECT_EQ(list.status, 200);
  EXPECT_EQ(list.json().value("id").toString(), "page/private");
  EXPECT_EQ(list.json().value("names").toArray(), QJsonArray({"a.png", "FOTO.JPG"}));
  // A note that cannot be read lists nothing.
  vault.write("Arbeit.md", QByteArray("\xff![[a.png]]"));
  // The byte 0xff never occurs in UTF-8, so the note has no readable text and its embed is not
  // seen.
  EXPECT_EQ(get("/v1/assets", {{"id", "page/work"}}).json().value("names").toArray(), QJsonArray());

  const Answer jpeg = get("/v1/asset", {{"id", "page/private"}, {"name", "FOTO.JPG"}});
  EXPECT_EQ(jpeg.status, 200);
  EXPECT_EQ(jpeg.body, "JPEG");
  EXPECT_EQ(header(jpeg, "Content-Type"), "image/jpeg");
  EXPECT_EQ(header(get("/v1/asset", {{"id", "page/private"}, {"name", "a.png"}}), "Content-Type"),
            "image/png");
  EXPECT_EQ(SyncCoordinator::mimeType("x.webp"), "image/webp");
  // The type follows from the ending, whatever its case.
  EXPECT_EQ(SyncCoordinator::mimeType("x.GIF"), "image/gif");
  EXPECT_EQ(SyncCoordinator::mimeType("x.heic"), "image/heic");
}

TEST_F(SyncFilesTest, UnsafeAssetNamesAreRefusedOnBothDirections) {
  const QString longName = QString(117, 'x') + ".png";  // 121 characters
  // Covers paths up and down, absolute paths, hidden files, a wrong ending, both kinds of
  // separator, a colon, a control character, and names that are empty or too long. Reading and
  // writing must refuse each alike, and with 400, so the name is judged before anyone asks whether
  // the file exists.
  for (const QString& name :
       QStringList{"../Privat.png", "a/b.png", ".versteckt.png", "x.svg", "a\\b.png", "a:b.png",
                   "/etc/x.png", "..png", longName, "", "x\u0001.png"}) {
    for (const Answer& a : {get("/v1/asset", {{"id", "page/private"}, {"name", name}}),
                            putAsset("page/private", name, "bytes")}) {
      EXPECT_EQ(a.status, 400) << name.toStdString();
      EXPECT_EQ(a.error(), "Ungültiger Name") << name.toStdString();
    }
  }
  struct Case {
    QString target;
    int status;
    QString error;
  };
  // An unknown note is told as "Ungültiger Name" here, the same as a missing name, while a
  // well-formed name without a file gives 404. The list endpoint does name an unknown note.
  for (const Case& c :
       QList<Case>{{"/v1/asset?id=page/private", 400, "Ungültiger Name"},
                   {"/v1/asset?id=page/nope&name=a.png", 400, "Ungültiger Name"},
                   {"/v1/asset?id=page/private&name=zz.png", 404, "Anhang existiert nicht"},
                   {"/v1/assets", 400, "id fehlt"},
                   {"/v1/assets?id=vododi/nope", 404, "Notiz hier unbekannt"}}) {
    const Answer a = send("GET", c.target, {}, token);
    EXPECT_EQ(a.status, c.status) << c.target.toStdString();
    EXPECT_EQ(a.error(), c.error) << c.target.toStdString();
  }
  EXPECT_EQ(send("GET", "/v1/asset?id=page/private&name=a.png").status, 401);
  EXPECT_EQ(putAsset("page/private", "neu.png", {}).error(), "Leerer Anhang");
  // Only the three files from SetUp are there, so no refused upload left anything behind.
  EXPECT_EQ(QDir(vault.path("attachments")).entryList(QDir::Files).size(), 3);
}

TEST_F(SyncFilesTest, SymbolicLinksLeadingOutAreRefused) {
  QTemporaryDir outside;
  Files::writeAtomic(outside.path() + "/geheim.png", "GEHEIM");
  ASSERT_TRUE(QFile::link(outside.path() + "/geheim.png", vault.path("attachments/link.png")));
  // A whole attachments folder that is a link out of the vault.
  put("Projekte/Kunde/Kunde.md", "![[geheim.png]]");
  // The name itself is harmless here and only the folder leads out, so checking the name alone
  // would not be enough.
  ASSERT_TRUE(QFile::link(outside.path(), vault.path("Projekte/Kunde/attachments")));
  state->reloadProjects();

  for (const auto& [id, name] : QList<std::pair<QString, QString>>{
           {"page/private", "link.png"}, {"vododi/kunde", "geheim.png"}}) {
    EXPECT_EQ(get("/v1/asset", {{"id", id}, {"name", name}}).status, 400) << name.toStdString();
    EXPECT_EQ(putAsset(id, name, "boese").status, 400) << name.toStdString();
  }
  // The target does not exist yet, so the folder has to be checked and not just the file.
  EXPECT_EQ(putAsset("vododi/kunde", "neu.png", "boese").status, 400);
  EXPECT_EQ(get("/v1/assets", {{"id", "vododi/kunde"}}).json().value("names").toArray(),
            QJsonArray());
  // Looks at the far end of the links: the old file is unchanged and no new one was made.
  EXPECT_EQ(*Files::read(outside.path() + "/geheim.png"), "GEHEIM");
  EXPECT_FALSE(QFile::exists(outside.path() + "/neu.png"));
}

TEST_F(SyncFilesTest, UploadsCreateNewAssetsAndNeverReplaceOne) {
  // An upload under a taken name is answered like a success, so the phone need not treat it as an
  // error, but the bytes on disk stay "PNG-a".
  const Answer existing = putAsset("page/private", "a.png", "ANDERS");
  EXPECT_EQ(existing.status, 200);
  EXPECT_EQ(existing.body, "{\"ok\":true}");
  EXPECT_EQ(vault.read("attachments/a.png"), "PNG-a");

  put("Projekte/Kunde/Kunde.md", "![[neu.png]]");
  state->reloadProjects();
  const qint64 version = state->fileVersion();
  // The project has no attachments folder before this; the upload creates it.
  EXPECT_EQ(putAsset("vododi/kunde", "neu.png", "NEU").status, 200);
  EXPECT_EQ(vault.read("Projekte/Kunde/attachments/neu.png"), "NEU");
  EXPECT_GT(state->fileVersion(), version);
  EXPECT_EQ(get("/v1/assets", {{"id", "vododi/kunde"}}).json().value("names").toArray(),
            QJsonArray({"neu.png"}));
}

TEST_F(SyncFilesTest, AnAssetIsSentUpToFourMebibytes) {
  // The limit is 4 * 1024 * 1024 = 4194304 bytes and belongs to what is allowed; one byte more
  // gives 413. The note does not embed these files, so a download does not depend on the embed.
  vault.write("attachments/genau.png", QByteArray(4194304, 'x'));
  vault.write("attachments/zu-gross.png", QByteArray(4194305, 'x'));
  const Answer exact = get("/v1/asset", {{"id", "page/private"}, {"name", "genau.png"}});
  EXPECT_EQ(exact.status, 200);
  EXPECT_EQ(exact.body.size(), 4194304);
  const Answer large = get("/v1/asset", {{"id", "page/private"}, {"name", "zu-gross.png"}});
  EXPECT_EQ(large.status, 413);
  EXPECT_EQ(large.error(), "Anhang zu groß");
}

TEST_F(SyncFilesTest, TheUpdateFolderIsReadAnewForEveryRequest) {
  const QString folder = aux.path() + "/update";
  // Asks the coordinator anew at each call, so the text can be compared after each change in the
  // folder.
  auto statusText = [&] { return coordinator->androidUpdateStatusText(); };
  auto manifestOf = [&](const QByteArray& json) {
    Files::writeAtomic(folder + "/update.json", json);
  };
  const Answer none = get("/v1/app/android", {});
  EXPECT_EQ(statusText(), "Kein Ordner gewählt — das Handy sieht kein Update.");
  EXPECT_EQ(none.status, 404);
  EXPECT_EQ(none.error(), "Kein Android-Update hinterlegt");
  EXPECT_EQ(send("GET", "/v1/app/android").status, 401);
  EXPECT_EQ(send("POST", "/v1/app/android", {}, token).error(), "Unbekannter Endpunkt");

  // Set while the server is running; the requests below must follow it without a restart.
  settings->setAndroidUpdateDir(folder);
  QDir().mkpath(folder);
  struct Case {
    QByteArray manifest;
    QString status;
  };
  // The size is 5.5 MB, as 5767168 / 1048576 = 5.5. The field "extra" is unknown and must not
  // reach the phone, and the ending in capitals must be accepted.
  const QByteArray good =
      R"({"versionCode":14,"versionName":"1.4.0","file":"app.APK","size":5767168,"sha256":"ab","extra":1})";
  // Goes from no manifest through unreadable ones, with a size given as text or a version code of
  // 1.5, to file names that leave the folder or do not end in .apk. The last one is valid but its
  // package is missing. The status text tells them apart, while the phone gets 404 for all.
  for (const Case& c : QList<Case>{
           {{}, "Im Ordner liegt keine update.json (Android: ./gradlew distDebug)."},
           {R"({"versionCode":14,"versionName":"1","file":"a.apk","size":"5"})",
            "update.json ist nicht lesbar."},
           {R"({"versionCode":1.5,"versionName":"1","file":"a.apk","size":5,"sha256":"x"})",
            "update.json ist nicht lesbar."},
           {R"({"versionCode":1,"versionName":"1","file":"../a.apk","size":5,"sha256":"x"})",
            "update.json nennt einen ungültigen Dateinamen."},
           {R"({"versionCode":1,"versionName":"1","file":"a.apk.zip","size":5,"sha256":"x"})",
            "update.json nennt einen ungültigen Dateinamen."},
           {good, "Die in update.json genannte APK fehlt im Ordner."}}) {
    // Removes the manifest of the case before, since the empty case stands for a folder without
    // one.
    QFile::remove(folder + "/update.json");
    if (!c.manifest.isEmpty()) manifestOf(c.manifest);
    EXPECT_EQ(statusText(), c.status) << c.manifest.toStdString();
    EXPECT_EQ(get("/v1/app/android", {}).status, 404);
    EXPECT_EQ(get("/v1/app/android/apk", {}).status, 404);
  }
  Files::writeAtomic(folder + "/app.APK", "PAKET");
  // The size shown comes from the manifest; the file written above has only five bytes.
  EXPECT_EQ(statusText(), "Bereit: Version 1.4.0 (Build 14), 5.5 MB");
  const Answer m = get("/v1/app/android", {});
  EXPECT_EQ(m.status, 200);
  EXPECT_EQ(m.json(), QJsonObject({{"versionCode", 14},
                                   {"versionName", "1.4.0"},
                                   {"file", "app.APK"},
                                   {"size", 5767168},
                                   {"sha256", "ab"}}));
  const Answer apk = get("/v1/app/android/apk", {});
  EXPECT_EQ(apk.status, 200);
  EXPECT_EQ(apk.body, "PAKET");
  EXPECT_EQ(header(apk, "Content-Type"), "application/vnd.android.package-archive");

  // A folder named like the package loads, but cannot be sent.
  manifestOf(
      R"({"versionCode":2,"versionName":"2","file":"ordner.apk","size":0,"sha256":"x","notes":"neu"})");
  QDir().mkpath(folder + "/ordner.apk");
  EXPECT_EQ(statusText(), "Bereit: Version 2 (Build 2), 0.0 MB");
  // Unlike "extra", the field "notes" is passed on when the manifest has it.
  EXPECT_EQ(get("/v1/app/android", {}).json().value("notes").toString(), "neu");
  EXPECT_EQ(get("/v1/app/android/apk", {}).status, 404);
  for (const QString name : {"x.apk", "X.APK"}) EXPECT_TRUE(AndroidUpdate::isSafeFileName(name));
  for (const QString name : {"", "a/x.apk", "a\\x.apk", ".x.apk", "x.apk.1", "x"})
    EXPECT_FALSE(AndroidUpdate::isSafeFileName(name)) << name.toStdString();
}
