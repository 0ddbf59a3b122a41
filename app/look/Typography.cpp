/*
 * Turns a font family choice, size and weight into a QFont, backed by a table that maps PostScript
 * names to what Qt needs to select a face. registerFontFiles fills the table from the font files'
 * own data; registration runs it once for the bundled folder, and the lookups call that first. A
 * request then goes from faces through AppFontFaces::name to loadFace, and ends at systemFont when
 * a step yields nothing. The table is shared by the whole process, and a repeated name replaces
 * the earlier entry.
 */
#include "app/look/Typography.h"

#include <QDir>
#include <QFontDatabase>
#include <QHash>
#include <QLoggingCategory>
#include <QRawFont>
#include <QtEndian>

#include "core/text/Files.h"

Q_LOGGING_CATEGORY(lcFonts, "tamblix.fonts")

namespace {

// How to ask Qt for one registered face: Qt selects fonts by family, weight and slant,
// not by PostScript name.
struct LoadableFace {
  QString family;
  QFont::Weight weight = QFont::Normal;
  bool italic = false;
  QString styleName;
  // Another face of the family reports the same weight and slant (the iA Writer faces do):
  // only the style name tells them apart.
  bool byStyleName = false;
};

QHash<QString, LoadableFace>& registeredFaces() {
  static QHash<QString, LoadableFace> faces;
  return faces;
}

// The PostScript name (name id 6) of an OpenType "name" table.
QString postScriptNameFromNameTable(const QByteArray& table) {
  // Gives -1 for a read past the table's end; a real value is 0 to 65535, so a negative result can
  // only mean truncated data.
  auto u16 = [&](qsizetype at) -> int {
    if (at < 0 || at + 2 > table.size()) return -1;
    return qFromBigEndian<quint16>(table.constData() + at);
  };
  const int count = u16(2);
  const int storage = u16(4);
  if (count < 0 || storage < 0) return {};
  QString fallback;
  for (int i = 0; i < count; ++i) {
    // A 6-byte header precedes the 12-byte records, so record 2 starts at byte 30.
    const qsizetype rec = 6 + qsizetype(i) * 12;
    const int platform = u16(rec);
    const int nameId = u16(rec + 6);
    const int length = u16(rec + 8);
    const int offset = u16(rec + 10);
    if (nameId != 6 || length < 0 || offset < 0) continue;
    // Offsets count from the string storage; a record whose text would run past the table is
    // passed over, not cut short.
    const qsizetype start = qsizetype(storage) + offset;
    if (start + length > table.size()) continue;
    const QByteArray bytes = table.mid(start, length);
    // These platforms store big-endian UTF-16, decoded two bytes at a time, and the first such
    // record wins at once. A platform 1 name is held back for when none turns up.
    if (platform == 0 || platform == 3) {
      QString s;
      for (qsizetype k = 0; k + 1 < bytes.size(); k += 2) {
        s.append(QChar(qFromBigEndian<quint16>(bytes.constData() + k)));
      }
      return s;
    }
    if (platform == 1 && fallback.isEmpty()) fallback = QString::fromLatin1(bytes);
  }
  return fallback;
}

// The face's weight class from its OS/2 table; QRawFont only tells regular from bold.
QFont::Weight weightClass(const QRawFont& raw) {
  const QByteArray os2 = raw.fontTable("OS/2");
  // The weight class sits at bytes 4 and 5; with a shorter table Qt's own value has to do.
  if (os2.size() < 6) return static_cast<QFont::Weight>(raw.weight());
  const int w = qFromBigEndian<quint16>(os2.constData() + 4);
  // Qt 6 takes weights from 1 to 1000, so a stored 0 becomes 1.
  return static_cast<QFont::Weight>(std::clamp(w, 1, 1000));
}

QFont faceFont(const LoadableFace& face, double pointSize) {
  QFont f(face.family);
  f.setWeight(face.weight);
  f.setItalic(face.italic);
  if (face.byStyleName) f.setStyleName(face.styleName);
  f.setPointSizeF(pointSize);
  return f;
}

std::optional<QFont> loadFace(const QString& postScriptName, double pointSize) {
  Typography::registration();
  const auto it = registeredFaces().constFind(postScriptName);
  if (it == registeredFaces().constEnd()) return std::nullopt;
  return faceFont(*it, pointSize);
}

}  // namespace

// The upright checks run from heavy to light, so the first threshold reached decides. Atkinson at
// 600 has no semibold and gets its bold; at 300 it has no light and gets its regular. Lexend has
// no slanted faces, so an italic request drops through to the upright rules.
QString AppFontFaces::name(int weight, bool isItalic) const {
  if (isItalic) {
    if (weight >= QFont::DemiBold && boldItalic) return *boldItalic;
    if (italic) return *italic;
  }
  if (weight >= QFont::Bold) return bold;
  if (weight >= QFont::DemiBold) return semibold.value_or(bold);
  if (weight >= QFont::Medium) return medium.value_or(regular);
  if (weight <= QFont::Light && light) return *light;
  return regular;
}

namespace Typography {

std::optional<AppFontFaces> faces(AppFont family) {
  switch (family) {
    case AppFont::system:
      return std::nullopt;
    case AppFont::inter:
      return AppFontFaces{"Inter-Light", "Inter-Regular", "Inter-Medium",    "Inter-SemiBold",
                          "Inter-Bold",  "Inter-Italic",  "Inter-BoldItalic"};
    case AppFont::lexend:
      return AppFontFaces{"Lexend-Light", "Lexend-Regular", "Lexend-Medium", "Lexend-SemiBold",
                          "Lexend-Bold",  std::nullopt,     std::nullopt};
    case AppFont::atkinson:
      return AppFontFaces{std::nullopt,
                          "AtkinsonHyperlegible-Regular",
                          std::nullopt,
                          std::nullopt,
                          "AtkinsonHyperlegible-Bold",
                          "AtkinsonHyperlegible-Italic",
                          "AtkinsonHyperlegible-BoldItalic"};
    case AppFont::openDyslexic:
      return AppFontFaces{std::nullopt,
                          "OpenDyslexic-Regular",
                          std::nullopt,
                          std::nullopt,
                          "OpenDyslexic-Bold",
                          "OpenDyslexic-Italic",
                          "OpenDyslexic-BoldItalic"};
    case AppFont::quattro:
      return AppFontFaces{std::nullopt,
                          "iAWriterQuattroS-Regular",
                          std::nullopt,
                          std::nullopt,
                          "iAWriterQuattroS-Bold",
                          "iAWriterQuattroS-Italic",
                          "iAWriterQuattroS-BoldItalic"};
  }
  return std::nullopt;
}

// There is no rounding to the nearest name: 650 becomes Normal, not DemiBold.
QFont::Weight nsWeight(int weight) {
  switch (weight) {
    case QFont::Thin:
    case QFont::ExtraLight:
    case QFont::Light:
    case QFont::Medium:
    case QFont::DemiBold:
    case QFont::Bold:
    case QFont::ExtraBold:
    case QFont::Black:
      return static_cast<QFont::Weight>(weight);
    default:
      return QFont::Normal;
  }
}

int registerFontFiles(const QString& folder) {
  const QDir dir(folder);
  QStringList files;
  for (const char* pattern : {"*.ttf", "*.otf"}) {
    for (const QString& name :
         dir.entryList({QString::fromLatin1(pattern)}, QDir::Files, QDir::Name)) {
      files.append(dir.filePath(name));
    }
  }
  for (const QString& path : files) {
    const std::optional<QByteArray> bytes = Files::read(path);
    if (!bytes) continue;
    const QByteArray& data = *bytes;
    const int id = QFontDatabase::addApplicationFontFromData(data);
    if (id < 0) {
      qCWarning(lcFonts) << "font file not registered:" << path;
      continue;
    }
    const QStringList families = QFontDatabase::applicationFontFamilies(id);
    const QRawFont raw(data, 12);
    const QString psName = postScriptNameFromNameTable(raw.fontTable("name"));
    // Without a family the face could not be requested, and without a PostScript name not found,
    // so it stays out of the table; its file still counts in the result.
    if (families.isEmpty() || !raw.isValid() || psName.isEmpty()) continue;
    registeredFaces().insert(psName,
                             LoadableFace{families.first(), weightClass(raw),
                                          raw.style() != QFont::StyleNormal, raw.styleName()});
  }
  QHash<QString, LoadableFace>& faces = registeredFaces();
  // Runs after the whole folder is read, because a later file can clash with an earlier one. Both
  // faces of a clashing pair get flagged, since the outer loop reaches each in turn.
  for (auto it = faces.begin(); it != faces.end(); ++it) {
    for (auto other = faces.cbegin(); other != faces.cend(); ++other) {
      if (other.key() != it.key() && other->family == it->family &&
          other->weight == it->weight && other->italic == it->italic)
        it->byStyleName = true;
    }
  }
  return int(files.size());
}

int registration() {
  // The static makes this run once. registerFontFiles must not call back into registration, as
  // that would re-enter the unfinished initialisation.
  static const int count = registerFontFiles(QStringLiteral(":/Fonts"));
  return count;
}

bool canLoad(const QString& postScriptName) {
  registration();
  return registeredFaces().contains(postScriptName);
}

QFont systemFont(double pointSize, int weight) {
  // There is no rounded design of the interface font here; the font is used as it is.
  QFont f = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
  f.setPointSizeF(pointSize);
  f.setWeight(static_cast<QFont::Weight>(weight));
  return f;
}

QFont font(AppFont family, double pointSize, int weight) {
  registration();
  if (const auto f = faces(family)) {
    // The weight is snapped to a named one first: 650 asks for the regular face here, while nsFont
    // passes 650 on and gets the semibold, or the bold where there is none. The system fallback
    // receives the unsnapped weight.
    if (auto face = loadFace(f->name(nsWeight(weight), false), pointSize)) return *face;
  }
  return systemFont(pointSize, weight);
}

QFont nsFont(AppFont family, double pointSize, int weight, bool italic) {
  registration();
  if (const auto f = faces(family)) {
    if (auto face = loadFace(f->name(weight, italic), pointSize)) return *face;
  }
  return systemFont(pointSize, weight);
}

// Reads the name from the face Qt resolved, so a substituted font shows up under its own name, not
// the requested one.
QString postScriptName(const QFont& font) {
  return postScriptNameFromNameTable(QRawFont::fromFont(font).fontTable("name"));
}

}  // namespace Typography
