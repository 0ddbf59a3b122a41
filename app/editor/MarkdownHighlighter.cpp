#include "app/editor/MarkdownHighlighter.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QRegularExpression>
#include <QTextBoundaryFinder>
#include <QTextDocument>
#include <cmath>
#include <vector>

#include "app/editor/BlockPainter.h"
#include "app/editor/EditorColors.h"
#include "app/editor/EditorDocumentLayout.h"
#include "app/editor/EditorText.h"
#include "app/editor/EmbedImages.h"
#include "app/editor/PageBadge.h"
#include "app/look/Theme.h"
#include "app/look/Typography.h"
#include "app/state/AppState.h"
#include "core/notes/Embeds.h"
#include "core/notes/InlineStyle.h"
#include "core/notes/LineMarkers.h"
#include "core/notes/MarkdownBlocks.h"
#include "core/notes/WikiLinks.h"
#include "core/text/Patterns.h"
#include "core/text/Text.h"

// ---- Line state -----------------------------------------------------------------------

namespace {

// The multi-line state at the end of a line, packed into the block state.
struct LineState {
  enum Kind { none = 0, fence = 1, callout = 2, tableHeader = 3, tableBody = 4 };
  int kind = none;
  bool tilde = false;
  int run = 0;
  int family = 0;
  bool collapsed = false;

  int encode() const {
    return kind | (tilde ? 1 << 3 : 0) | (std::min(run, 255) << 4) | (family << 12) |
           (collapsed ? 1 << 15 : 0);
  }
  static LineState decode(int raw) {
    LineState s;
    if (raw < 0) return s;
    s.kind = raw & 7;
    s.tilde = raw & (1 << 3);
    s.run = (raw >> 4) & 255;
    s.family = (raw >> 12) & 7;
    s.collapsed = raw & (1 << 15);
    return s;
  }
};

struct Fence {
  QChar character;
  int run = 0;
  QString info;
};

// The fence rule of the note model: three or more backticks or tildes after blanks, a
// backtick fence without a backtick in its info; a carriage return at the end is no info.
std::optional<Fence> fenceOf(const QString& line) {
  QString rest = line.mid(Text::leadingBlankCount(line));
  if (rest.endsWith(u'\r')) rest.chop(1);
  if (rest.isEmpty()) return std::nullopt;
  const QChar c = rest.at(0);
  if (c != u'`' && c != u'~') return std::nullopt;
  int count = 0;
  qsizetype units = 0;
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, rest);
  while (units < rest.size()) {
    const qsizetype next = finder.toNextBoundary();
    if (next < 0 || next - units != 1 || rest.at(units) != c) break;
    ++count;
    units = next;
  }
  if (count < 3) return std::nullopt;
  Fence f{c, count, Text::trimmed(QStringView(rest).mid(units))};
  if (c == u'`' && f.info.contains(u'`')) return std::nullopt;
  return f;
}

bool isQuoteLine(const QString& line) {
  const qsizetype i = Text::leadingBlankCount(line);
  return i < line.size() && line.at(i) == u'>';
}

bool isRowLine(const QString& line) {
  if (!line.contains(u'|')) return false;
  const QString trimmed = Text::trimmed(line);
  if (!trimmed.startsWith(u'|') || trimmed.size() < 2) return false;
  // An ASCII character after the bar is a character of its own.
  return trimmed.at(1).unicode() < 0x80 || Text::graphemeCount(trimmed) >= 2;
}

bool isSeparatorRow(const QString& line) {
  if (!isRowLine(line)) return false;
  for (const QString& cell : MarkdownBlocks::cells(line)) {
    if (cell.isEmpty() || !cell.contains(u'-')) return false;
    for (QChar c : cell) {
      if (c != u'-' && c != u':') return false;
    }
  }
  return true;
}

// ---- Formats over one line --------------------------------------------------------------

// The character formats of one line as runs; every pass merges into the runs it covers,
// so a later pass wins for the properties it sets.
class FormatRuns {
 public:
  FormatRuns(int length, const QTextCharFormat& base) : m_length(length) {
    m_runs.push_back({0, base, true});
  }
  template <class Op>
  void apply(qsizetype start, qsizetype length, Op op) {
    const int a = split(static_cast<int>(std::clamp<qsizetype>(start, 0, m_length)));
    const int b = split(static_cast<int>(std::clamp<qsizetype>(start + length, 0, m_length)));
    for (int i = a; i < b; ++i) {
      op(m_runs[i].format);
      m_runs[i].base = false;
    }
  }
  void merge(qsizetype start, qsizetype length, const QTextCharFormat& format) {
    apply(start, length, [&](QTextCharFormat& f) { f.merge(format); });
  }
  // The same as merging `format`, where `overBase` is the base format with `format` merged
  // already: a whole hidden line costs no merge.
  void merge(qsizetype start, qsizetype length, const QTextCharFormat& format,
             const QTextCharFormat& overBase) {
    const int a = split(static_cast<int>(std::clamp<qsizetype>(start, 0, m_length)));
    const int b = split(static_cast<int>(std::clamp<qsizetype>(start + length, 0, m_length)));
    for (int i = a; i < b; ++i) {
      if (m_runs[i].base) {
        m_runs[i].format = overBase;
      } else {
        m_runs[i].format.merge(format);
      }
      m_runs[i].base = false;
    }
  }
  void merge(TextRange r, const QTextCharFormat& format) { merge(r.location, r.length, format); }
  template <class Out>
  void emitRuns(Out out) const {
    for (size_t i = 0; i < m_runs.size(); ++i) {
      const int end = i + 1 < m_runs.size() ? m_runs[i + 1].start : m_length;
      if (end > m_runs[i].start) out(m_runs[i].start, end - m_runs[i].start, m_runs[i].format);
    }
  }

 private:
  struct Run {
    int start;
    QTextCharFormat format;
    bool base;  // still the base format
  };
  int split(int position) {
    if (position >= m_length) return static_cast<int>(m_runs.size());
    int i = static_cast<int>(m_runs.size()) - 1;
    while (i > 0 && m_runs[i].start > position) --i;
    if (m_runs[i].start == position) return i;
    m_runs.insert(m_runs.begin() + i + 1, Run{position, m_runs[i].format, m_runs[i].base});
    return i + 1;
  }
  int m_length;
  std::vector<Run> m_runs;
};

int nearest(double x) { return static_cast<int>(std::lround(x)); }

QTextCharFormat fontFormat(const QFont& font) {
  QTextCharFormat f;
  f.setFont(font, QTextCharFormat::FontPropertiesAll);
  return f;
}

QTextCharFormat colorFormat(const QColor& color) {
  QTextCharFormat f;
  f.setForeground(color);
  return f;
}

void removeKern(QTextCharFormat& f) {
  f.setFontLetterSpacingType(QFont::AbsoluteSpacing);
  f.setFontLetterSpacing(0);
}

QFont monospaced(double size) {
  QFont f = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  f.setPointSizeF(size);
  f.setWeight(QFont::Normal);
  return f;
}

const QRegularExpression& badgeRegex() {
  static const QRegularExpression re(
      QStringLiteral("#page/(pdp|index|collection|staticpage|other)"));
  return re;
}
const QRegularExpression& embedRegex() {
  static const QRegularExpression re(QStringLiteral(R"(!\[\[([^\]\n]+)\]\])"));
  return re;
}
const QRegularExpression& sectionRegex() {
  static const QRegularExpression re(QStringLiteral("^\\t*([▸▾]) .*$"));
  return re;
}
const QRegularExpression& hrRegex() {
  static const QRegularExpression re(QStringLiteral("^\\t*-{3,}[ \\t]*$"));
  return re;
}
const QRegularExpression& headingRegex() {
  static const QRegularExpression re(QStringLiteral("^\\t*(#{1,3} ).*$"));
  return re;
}
const QRegularExpression& markerRegex() {
  static const QRegularExpression re = [] {
    QStringList escaped;
    for (const QString& glyph : LineMarkers::allGlyphs())
      escaped << QRegularExpression::escape(glyph);
    return QRegularExpression(QStringLiteral("^[\\t ]*(") + escaped.join(u'|') +
                              QStringLiteral(")(?= |$)"));
  }();
  return re;
}

}  // namespace

// ---- Looks -----------------------------------------------------------------------------

// Fonts, colours and paragraph geometry of the current look, made once per look.
struct MarkdownHighlighter::Looks {
  LookPalette palette;
  QFont base;
  double size = 15;
  QFont bold, italic, boldItalic, section, code, fence, inlineCode, title, chip, badgeChip;
  QFont headings[3];
  bool hasItalicFace = false;
  AppFont family = AppFont::system;
  QTextCharFormat baseFormat, hidden, dimmed;
  QTextCharFormat hiddenOverBase;  // the base format with `hidden` merged
  // The formats the passes merge, made once per look instead of once per match.
  QTextCharFormat boldF, italicF, boldItalicF, highlightF, strikeF, accentF, completedGlyphF,
      completedRestF, strikeOnlyF, chipF, headingF[3], clearF, sectionF, triangleF, tagF, codeF,
      fenceF, inlineCodeF, titleF, tableSourceF;
  ParagraphGeometry baseGeometry;
  double rowHeight = 0;
  double markerSlot = 14;
};

void MarkdownHighlighter::rebuildLooks() {
  auto looks = std::make_shared<Looks>();
  const LookPalette& p = Theme::palette();
  looks->palette = p;
  looks->family = fromRaw<AppFont>(p.fontFamily).value_or(AppFont::system);
  const auto faces = Typography::faces(looks->family);
  int weight = QFont::Light;
  if (p.editorWeight == QLatin1String("regular")) weight = QFont::Normal;
  if (p.editorWeight == QLatin1String("medium")) weight = QFont::Medium;
  looks->size = p.editorFontSize;
  const double b = looks->size;
  looks->base = Typography::nsFont(looks->family, b, weight, false);
  looks->bold = Typography::nsFont(looks->family, b, QFont::Bold, false);
  looks->hasItalicFace = faces && faces->italic.has_value();
  looks->italic = Typography::nsFont(looks->family, b, weight, true);
  looks->italic.setItalic(true);
  looks->boldItalic = Typography::nsFont(looks->family, b, QFont::Bold, true);
  looks->boldItalic.setItalic(true);
  looks->section = Typography::nsFont(looks->family, b, QFont::DemiBold, false);
  looks->code = monospaced(nearest(b * 0.88));
  looks->fence = monospaced(nearest(b * 0.7));
  looks->inlineCode = monospaced(nearest(b * 0.9));
  looks->title = Typography::nsFont(looks->family, b, QFont::DemiBold, false);
  for (int level = 1; level <= 3; ++level) {
    const double size = p.documentLook ? nearest(b * (level == 1   ? 1.9
                                                      : level == 2 ? 1.45
                                                                   : 1.18))
                                       : b + (level == 1   ? 7
                                              : level == 2 ? 4
                                                           : 2);
    looks->headings[level - 1] = Typography::nsFont(looks->family, size, QFont::Bold, false);
  }
  looks->chip = Typography::systemFont(11, QFont::Medium);
  looks->badgeChip = Typography::systemFont(11, QFont::DemiBold);

  QTextCharFormat base = fontFormat(looks->base);
  base.setForeground(Theme::inkNS(0.88));
  if (p.editorLetterSpacing > 0) {
    base.setFontLetterSpacingType(QFont::AbsoluteSpacing);
    base.setFontLetterSpacing(p.editorLetterSpacing);
  }
  looks->baseFormat = base;
  // Hidden syntax keeps its characters but takes no width and paints nothing.
  looks->hidden.setFontPointSize(0.001);
  looks->hidden.setForeground(QColor(0, 0, 0, 0));
  looks->hidden.setBackground(QColor(0, 0, 0, 0));
  removeKern(looks->hidden);
  looks->hiddenOverBase = looks->baseFormat;
  looks->hiddenOverBase.merge(looks->hidden);
  looks->dimmed = colorFormat(EditorColors::tertiaryLabel());
  looks->baseGeometry.lineHeightMultiple = p.editorLineSpacing;
  const QFontMetricsF metrics(looks->base);
  looks->rowHeight = std::ceil(metrics.ascent() + metrics.descent() + metrics.leading()) + 14;
  looks->markerSlot = std::max(14.0, b * 1.15);

  Looks& l = *looks;
  l.boldF = fontFormat(l.bold);
  l.italicF = fontFormat(l.italic);
  l.boldItalicF = fontFormat(l.hasItalicFace ? l.boldItalic : l.bold);
  l.boldItalicF.setFontItalic(true);
  l.highlightF.setBackground(
      EditorColors::withAlphaSetTo(EditorColors::system(EditorColors::yellow), 0.32));
  l.strikeF = colorFormat(Theme::inkNS(0.5));
  l.strikeF.setFontStrikeOut(true);
  l.accentF = colorFormat(p.accentNS);
  l.completedGlyphF = fontFormat(l.bold);
  l.completedGlyphF.setForeground(Qt::white);
  l.completedRestF = colorFormat(Theme::inkNS(0.3));
  l.strikeOnlyF.setFontStrikeOut(true);
  l.chipF = fontFormat(l.chip);
  l.chipF.setForeground(Theme::inkNS(0.6));
  l.chipF.setBackground(Theme::inkNS(0.06));
  for (int i = 0; i < 3; ++i) l.headingF[i] = fontFormat(l.headings[i]);
  l.clearF = colorFormat(QColor(0, 0, 0, 0));
  l.sectionF = fontFormat(l.section);
  l.triangleF = colorFormat(Theme::inkNS(0.6));
  l.tagF = colorFormat(Theme::inkNS(0.62));
  l.tagF.setBackground(Theme::inkNS(0.07));
  l.codeF = fontFormat(l.code);
  l.codeF.setForeground(Theme::inkNS(0.82));
  removeKern(l.codeF);
  l.fenceF = fontFormat(l.fence);
  l.fenceF.setForeground(Theme::inkNS(0.32));
  l.inlineCodeF = fontFormat(l.inlineCode);
  l.inlineCodeF.setBackground(Theme::inkNS(0.08));
  l.inlineCodeF.setForeground(Theme::inkNS(0.85));
  l.titleF = fontFormat(l.title);
  l.tableSourceF = fontFormat(l.code);
  l.tableSourceF.setForeground(Theme::inkNS(0.85));
  removeKern(l.tableSourceF);
  m_looks = looks;
  // Setting the font lays out every block again: only when it changed.
  if (document() && document()->defaultFont() != looks->base)
    document()->setDefaultFont(looks->base);
}

// ---- Construction and restyling -----------------------------------------------------------

MarkdownHighlighter::MarkdownHighlighter(QTextDocument* document, EditorDocumentLayout* layout)
    : QSyntaxHighlighter(static_cast<QObject*>(document)), m_layout(layout) {
  // Connected after the base class's own handler, so it sees the restyled blocks.
  setDocument(document);
  rebuildLooks();
  connect(document, &QTextDocument::contentsChange, this,
          &MarkdownHighlighter::afterContentsChange);
  m_caretBlock = QTextCursor(document);
  m_regionFirst = QTextCursor(document);
  m_regionLast = QTextCursor(document);
  for (QTextCursor* c : {&m_caretBlock, &m_regionFirst, &m_regionLast})
    c->setKeepPositionOnInsert(true);
}

MarkdownHighlighter::~MarkdownHighlighter() {
  // The base class clears the formats in its destructor; nothing may reach this one then.
  if (document()) disconnect(document(), nullptr, this, nullptr);
}

int MarkdownHighlighter::caret() const {
  const int last = std::max(0, document()->characterCount() - 1);
  const int position = m_inputs.caretPosition ? m_inputs.caretPosition() : 0;
  return std::clamp(position, 0, last);
}

void MarkdownHighlighter::restyleAll() {
  // Many blocks: the layout marks them and lays out what is shown first.
  m_layout->beginDeferral();
  rebuildLooks();
  updateRegion(false);
  rehighlight();
  updateRegion(true);
  flushGeometry();
  m_layout->endDeferral();
}

void MarkdownHighlighter::restyleBlock(const QTextBlock& block) {
  if (block.isValid()) rehighlightBlock(block);
}

void MarkdownHighlighter::afterContentsChange(int from, int /*removed*/, int /*added*/) {
  // A header row is one only while the next line is a separator.
  const QTextBlock previous = document()->findBlock(from).previous();
  if (previous.isValid() && isRowLine(EditorText::fromView(previous.text())))
    restyleBlock(previous);
  updateRegion(false);
  flushGeometry();
}

void MarkdownHighlighter::caretMoved() {
  updateRegion(false);
  flushGeometry();
}

void MarkdownHighlighter::caretLeft(int firstLine, int lastLine) {
  updateRegion(false, firstLine, lastLine);
  flushGeometry();
}

void MarkdownHighlighter::restyleLines(int first, int last) {
  for (QTextBlock b = document()->findBlockByNumber(first); b.isValid() && b.blockNumber() <= last;
       b = b.next())
    restyleBlock(b);
  flushGeometry();
}

std::pair<QTextBlock, QTextBlock> MarkdownHighlighter::regionOf(
    const QTextBlock& caretBlock) const {
  auto dataOf = [](const QTextBlock& b) {
    return b.isValid() ? dynamic_cast<const EditorBlockData*>(b.userData()) : nullptr;
  };
  const EditorBlockData* data = dataOf(caretBlock);
  QTextBlock first = caretBlock, last = caretBlock;
  if (!data) return {first, last};
  using Kind = EditorBlockData::Kind;
  if (data->kind == Kind::code) {
    for (const EditorBlockData* d = data; !d->openingFence;) {
      const EditorBlockData* up = dataOf(first.previous());
      if (!up || up->kind != Kind::code) break;
      first = first.previous();
      d = up;
    }
    for (const EditorBlockData* d = data; !d->closingFence;) {
      const EditorBlockData* down = dataOf(last.next());
      if (!down || down->kind != Kind::code || down->openingFence) break;
      last = last.next();
      d = down;
    }
  } else if (data->kind == Kind::table) {
    for (const EditorBlockData* d = data; !d->tableHeader;) {
      const EditorBlockData* up = dataOf(first.previous());
      if (!up || up->kind != Kind::table) break;
      first = first.previous();
      d = up;
    }
    for (;;) {
      const EditorBlockData* down = dataOf(last.next());
      if (!down || down->kind != Kind::table || down->tableHeader) break;
      last = last.next();
    }
  } else if (data->collapsedBody) {
    for (;;) {
      const EditorBlockData* up = dataOf(first.previous());
      if (!up || !up->collapsedBody) break;
      first = first.previous();
    }
    for (;;) {
      const EditorBlockData* down = dataOf(last.next());
      if (!down || !down->collapsedBody) break;
      last = last.next();
    }
  }
  return {first, last};
}

bool MarkdownHighlighter::inRegion(const QTextBlock& block) const {
  return block.position() >= m_regionFirst.position() &&
         block.position() <= m_regionLast.position();
}

void MarkdownHighlighter::updateRegion(bool force, int skipFirst, int skipLast) {
  QTextDocument* doc = document();
  const QTextBlock caretBlock = doc->findBlock(caret());
  const QTextBlock oldCaret = doc->findBlock(m_caretBlock.position());
  const QTextBlock oldFirst = doc->findBlock(m_regionFirst.position());
  const QTextBlock oldLast = doc->findBlock(m_regionLast.position());
  const auto [first, last] = regionOf(caretBlock);
  m_caretBlock.setPosition(caretBlock.position());
  m_regionFirst.setPosition(first.position());
  m_regionLast.setPosition(last.position());
  m_lastParagraph = TextRange{caretBlock.position(), caretBlock.length()};

  const bool regionMoved = oldFirst != first || oldLast != last;
  if (!force && !regionMoved && oldCaret == caretBlock) return;
  QSet<int> done;
  auto restyleRange = [&](QTextBlock a, const QTextBlock& b) {
    if (!a.isValid() || !b.isValid() || b.blockNumber() < a.blockNumber()) return;
    for (; a.isValid(); a = a.next()) {
      const int n = a.blockNumber();
      if ((n < skipFirst || n > skipLast) && !done.contains(n)) {
        done.insert(n);
        restyleBlock(a);
      }
      if (a == b) break;
    }
  };
  if (oldCaret != caretBlock) restyleRange(oldCaret, oldCaret);
  restyleRange(caretBlock, caretBlock);
  if (regionMoved || force) {
    restyleRange(oldFirst, oldLast);
    restyleRange(first, last);
  }
  // Restyling may have changed what the region is made of (a table that became one).
  const auto [first2, last2] = regionOf(caretBlock);
  if (first2 != first || last2 != last) {
    m_regionFirst.setPosition(first2.position());
    m_regionLast.setPosition(last2.position());
    restyleRange(first2, last2);
    restyleRange(first, last);
  }
}

void MarkdownHighlighter::restyleLinks() {
  m_layout->beginDeferral();
  for (QTextBlock b = document()->begin(); b.isValid(); b = b.next()) {
    if (b.text().contains(QStringLiteral("[["))) restyleBlock(b);
  }
  flushGeometry();
  m_layout->endDeferral();
}

void MarkdownHighlighter::restyleUnresolvedEmbeds() {
  QList<QTextBlock> blocks;
  for (QTextBlock b = document()->begin(); b.isValid(); b = b.next()) {
    const auto* data = dynamic_cast<const EditorBlockData*>(b.userData());
    if (data && data->unresolvedEmbed) blocks << b;
  }
  m_layout->beginDeferral();
  for (const QTextBlock& b : blocks) restyleBlock(b);
  flushGeometry();
  m_layout->endDeferral();
}

bool MarkdownHighlighter::hasUnresolvedEmbeds() const {
  for (QTextBlock b = document()->begin(); b.isValid(); b = b.next()) {
    const auto* data = dynamic_cast<const EditorBlockData*>(b.userData());
    if (data && data->unresolvedEmbed) return true;
  }
  return false;
}

void MarkdownHighlighter::setHoverLine(std::optional<int> line) {
  if (line == m_inputs.hoverLine) return;
  const std::optional<int> old = m_inputs.hoverLine;
  m_inputs.hoverLine = line;
  if (old) restyleBlock(document()->findBlock(*old));
  if (line) restyleBlock(document()->findBlock(*line));
  flushGeometry();
}

void MarkdownHighlighter::flushGeometry() {
  const QList<QTextBlock> blocks = std::exchange(m_geometryChanged, {});
  for (const QTextBlock& b : blocks) {
    if (b.isValid()) m_layout->relayoutBlock(b);
  }
}

// ---- Accessors ----------------------------------------------------------------------------

bool MarkdownHighlighter::isExcluded(int position) const {
  const QTextBlock b = document()->findBlock(position);
  const auto* data = b.isValid() ? dynamic_cast<const EditorBlockData*>(b.userData()) : nullptr;
  return data && data->isExcluded(position - b.position());
}

bool MarkdownHighlighter::isInCode(int position) const {
  const QTextBlock b = document()->findBlock(position);
  const auto* data = b.isValid() ? dynamic_cast<const EditorBlockData*>(b.userData()) : nullptr;
  return data && data->kind == EditorBlockData::Kind::code;
}

QList<LinkHit> MarkdownHighlighter::linkHits() const {
  QList<LinkHit> links, tags;
  for (QTextBlock b = document()->begin(); b.isValid(); b = b.next()) {
    const auto* data = dynamic_cast<const EditorBlockData*>(b.userData());
    if (!data) continue;
    for (LinkHit hit : data->linkHits) {
      hit.range.location += b.position();
      (hit.kind == LinkHit::Kind::link ? links : tags) << hit;
    }
  }
  return links + tags;
}

QList<EmbedImage> MarkdownHighlighter::embedImages() const {
  QList<EmbedImage> out;
  for (QTextBlock b = document()->begin(); b.isValid(); b = b.next()) {
    const auto* data = dynamic_cast<const EditorBlockData*>(b.userData());
    if (!data || !data->embed) continue;
    EmbedImage e = *data->embed;
    e.range.location += b.position();
    out << e;
  }
  return out;
}

BlockLayout MarkdownHighlighter::blockLayout() const {
  BlockLayout layout;
  using Kind = EditorBlockData::Kind;
  QStringList tableLines;
  int tableFirstLine = 0;
  auto finishTable = [&] {
    if (layout.tables.isEmpty() || tableLines.isEmpty()) return;
    const QList<MarkdownBlocks::Table> parsed = MarkdownBlocks::tables(tableLines, QSet<int>());
    if (!parsed.isEmpty()) {
      MarkdownBlocks::Table t = parsed.first();
      t.start += tableFirstLine;
      t.end += tableFirstLine;
      layout.tables.last().table = t;
    }
    tableLines.clear();
  };
  bool inTable = false;
  for (QTextBlock b = document()->begin(); b.isValid(); b = b.next()) {
    const auto* data = dynamic_cast<const EditorBlockData*>(b.userData());
    const TextRange line{b.position(), b.length() - 1};
    const TextRange withBreak{b.position(), b.length()};
    if (!data) continue;
    if (inTable && (data->kind != Kind::table || data->tableHeader)) {
      finishTable();
      inTable = false;
    }
    switch (data->kind) {
      case Kind::code:
        if (data->openingFence || layout.codes.isEmpty()) {
          layout.codes << BlockLayout::Code{line, {line}, data->language};
        } else {
          layout.codes.last().range.length = line.end() - layout.codes.last().range.location;
          if (data->closingFence) layout.codes.last().fences << line;
        }
        layout.excluded.append(withBreak);
        break;
      case Kind::table:
        if (data->tableHeader || !inTable) {
          layout.tables << BlockLayout::Table{line, {}, {line}, data->tableRendered};
          tableFirstLine = b.blockNumber();
          inTable = true;
        } else {
          layout.tables.last().range.length = line.end() - layout.tables.last().range.location;
          layout.tables.last().rows << line;
        }
        tableLines << EditorText::fromView(b.text());
        layout.excluded.append(withBreak);
        break;
      case Kind::calloutHeader:
        layout.callouts << BlockLayout::Callout{line, line, data->calloutFamily};
        break;
      case Kind::calloutBody:
        if (!layout.callouts.isEmpty())
          layout.callouts.last().range.length = line.end() - layout.callouts.last().range.location;
        break;
      case Kind::text:
        break;
    }
    for (TextRange r : data->inlineCode) {
      r.location += b.position();
      layout.inlineCode << r;
      layout.excluded.append(r);
    }
  }
  if (inTable) finishTable();
  return layout;
}

// ---- The styling of one line ------------------------------------------------------------

// One line while it is styled: what the passes read, and the runs and findings they build.
struct MarkdownHighlighter::Line {
  Line(const Looks& l, const QTextBlock& b, const QString& view)
      : looks(l),
        block(b),
        position(b.position()),
        viewText(view),
        text(Patterns::matchable(EditorText::fromView(view))),
        length(static_cast<int>(text.size())),
        runs(length, l.baseFormat) {}
  const Looks& looks;
  const QTextBlock block;
  const int position;
  const QString& viewText;  // as the document holds it, stand-ins included
  const QString text;       // the note's own text of the line
  const int length;
  EditorBlockData* data = nullptr;
  int caretPosition = 0;
  bool caretHere = false;      // the caret is on this line: syntax is dimmed, not hidden
  bool inCaretRegion = false;  // the code block, table or folded body of the caret
  bool blockLine = false;      // a line of a code block or table: no inline styling
  QRegularExpressionMatch sectionMatch;
  FormatRuns runs;

  // Syntax characters: hidden, or dimmed on the caret's line.
  void hideOrDim(qsizetype start, qsizetype count, bool dim) {
    if (count > 0) runs.merge(start, count, dim ? looks.dimmed : looks.hidden);
  }
  bool excluded(qsizetype start) const { return data->isExcluded(start); }
};

void MarkdownHighlighter::highlightBlock(const QString& viewText) {
  ++m_styledBlocks;
  const QTextBlock block = currentBlock();
  Line line(*m_looks, block, viewText);
  const auto* oldData = dynamic_cast<const EditorBlockData*>(block.userData());
  const ParagraphGeometry oldGeometry = oldData ? oldData->geometry : ParagraphGeometry{};
  const bool hadData = oldData != nullptr;
  line.data = new EditorBlockData;
  line.data->geometry = line.looks.baseGeometry;

  classifyLine(line);
  line.caretPosition = caret();
  line.caretHere =
      line.caretPosition >= line.position && line.caretPosition < line.position + block.length();
  line.inCaretRegion = inRegion(block);

  hideStandIns(line);
  if (!line.blockLine) {
    findInlineCode(line);
    styleInlineMarks(line);
    styleArrows(line);
    styleMarker(line);
    styleEmbeds(line);
    styleHeading(line);
    styleRule(line);
    styleSectionHeader(line);
    styleBadges(line);
    styleWikiLinks(line);
    styleTags(line);
  }
  // Blocks: their styling wins over everything above.
  styleCodeBlock(line);
  styleInlineCode(line);
  styleCallout(line);
  styleTable(line);
  hideCollapsedBody(line);

  line.runs.emitRuns(
      [this](int start, int count, const QTextCharFormat& f) { setFormat(start, count, f); });
  if (!hadData || line.data->geometry != oldGeometry) m_geometryChanged << block;
  setCurrentBlockUserData(line.data);
}

// Which block the line belongs to, from the state the line above hands on: a fenced code
// line (until a closing fence of the same character, at least as long, without info), a
// table's header (a row line whose next line is a separator), separator or body row, a
// callout's header ("> [!type]") or body (quote lines after it), or text. Also whether it is
// the body of a folded section (tab-indented after a "▸" header). Sets the state it hands on.
void MarkdownHighlighter::classifyLine(Line& line) {
  using Kind = EditorBlockData::Kind;
  EditorBlockData* data = line.data;
  const QString& text = line.text;
  const LineState previous = LineState::decode(previousBlockState());
  LineState next;
  if (previous.kind == LineState::fence) {
    data->kind = Kind::code;
    const auto close = fenceOf(text);
    if (close && close->character == (previous.tilde ? u'~' : u'`') && close->run >= previous.run &&
        close->info.isEmpty()) {
      data->closingFence = true;
    } else {
      next = previous;
      next.collapsed = false;
    }
  } else if (const auto open = fenceOf(text)) {
    data->kind = Kind::code;
    data->openingFence = true;
    const QStringList words = open->info.split(u' ', Qt::SkipEmptyParts);
    if (!words.isEmpty()) data->language = words.first();
    next.kind = LineState::fence;
    next.tilde = open->character == u'~';
    next.run = open->run;
  } else if (previous.kind == LineState::tableHeader && isSeparatorRow(text)) {
    data->kind = Kind::table;
    data->tableSeparator = true;
    next.kind = LineState::tableBody;
  } else if (previous.kind == LineState::tableBody && isRowLine(text)) {
    data->kind = Kind::table;
    next.kind = LineState::tableBody;
  } else if (isRowLine(text) && line.block.next().isValid() &&
             isSeparatorRow(EditorText::fromView(line.block.next().text()))) {
    data->kind = Kind::table;
    data->tableHeader = true;
    next.kind = LineState::tableHeader;
  } else if (const auto header =
                 isQuoteLine(text) ? MarkdownBlocks::calloutHeader(text) : std::nullopt) {
    data->kind = Kind::calloutHeader;
    data->calloutFamily = MarkdownBlocks::family(header->type);
    next.kind = LineState::callout;
    next.family = static_cast<int>(data->calloutFamily);
  } else if (previous.kind == LineState::callout && isQuoteLine(text)) {
    data->kind = Kind::calloutBody;
    data->calloutFamily = static_cast<MarkdownBlocks::CalloutFamily>(previous.family);
    next.kind = LineState::callout;
    next.family = previous.family;
  }
  line.blockLine = data->kind == Kind::code || data->kind == Kind::table;
  data->collapsedBody = previous.collapsed && text.startsWith(u'\t');
  const bool maySection = text.contains(u'▸') || text.contains(u'▾');
  line.sectionMatch =
      line.blockLine || !maySection ? QRegularExpressionMatch() : sectionRegex().match(text);
  next.collapsed = data->collapsedBody || (line.sectionMatch.hasMatch() &&
                                           line.sectionMatch.captured(1) == QStringLiteral("▸"));
  setCurrentBlockState(next.encode());
}

// Stand-ins for carriage returns and paragraph separators are never shown.
void MarkdownHighlighter::hideStandIns(Line& line) const {
  for (int i = 0; i < line.length; ++i) {
    const QChar c = line.viewText.at(i);
    if (c == EditorText::carriageReturnStandIn || c == EditorText::paragraphSeparatorStandIn)
      line.runs.merge(i, 1, line.looks.hidden);
  }
}

// Inline code spans (backtick runs) are found first: the passes after leave them alone.
void MarkdownHighlighter::findInlineCode(Line& line) const {
  if (!line.text.contains(u'`')) return;
  for (const TextRange& r : MarkdownBlocks::inlineCodeRanges(line.text)) {
    if (!line.excluded(r.location)) line.data->inlineCode << r;
  }
}

// Pass 1, inline styles: **bold**, *italic*, ***bold italic***, ==highlight== and
// ~~strikethrough~~ style their content; their marks are hidden (dimmed on the caret's line).
void MarkdownHighlighter::styleInlineMarks(Line& line) const {
  struct Style {
    const QRegularExpression* re;
    int marks;
    const QTextCharFormat* format;
    bool may;  // the line holds the style's mark at all
  };
  const Looks& looks = line.looks;
  const QString& text = line.text;
  const bool star = text.contains(u'*');
  const Style styles[] = {
      {&InlineStyle(InlineStyle::bold).regex(), 2, &looks.boldF, star},
      {&InlineStyle(InlineStyle::italic).regex(), 1, &looks.italicF, star},
      {&InlineStyle::boldItalicRegex(), 3, &looks.boldItalicF, star},
      {&InlineStyle(InlineStyle::highlight).regex(), 2, &looks.highlightF,
       text.contains(QStringLiteral("=="))},
      {&InlineStyle(InlineStyle::strikethrough).regex(), 2, &looks.strikeF,
       text.contains(QStringLiteral("~~"))},
  };
  for (const Style& style : styles) {
    if (!style.may) continue;
    for (auto it = style.re->globalMatch(text); it.hasNext();) {
      const QRegularExpressionMatch m = it.next();
      if (line.excluded(m.capturedStart())) continue;
      line.runs.merge(m.capturedStart(1), m.capturedLength(1), *style.format);
      line.hideOrDim(m.capturedStart(), style.marks, line.caretHere);
      line.hideOrDim(m.capturedEnd() - style.marks, style.marks, line.caretHere);
    }
  }
}

// Pass 2: arrows "→" in the accent colour.
void MarkdownHighlighter::styleArrows(Line& line) const {
  const QString& text = line.text;
  for (qsizetype i = text.indexOf(u'→'); i >= 0; i = text.indexOf(u'→', i + 1)) {
    if (!line.excluded(i)) line.runs.merge(i, 1, line.looks.accentF);
  }
}

// Pass 3, the line's marker (a known glyph after leading blanks, then a space or the line's
// end): a completed one is drawn bold and white on its badge with the rest of the line
// struck through; an open one in its role's colour, or transparent where the view draws its
// circle instead (not on the caret's line), with the space after it widened to the slot.
void MarkdownHighlighter::styleMarker(Line& line) const {
  static const QSet<QChar> glyphStarts = [] {
    QSet<QChar> starts;
    for (const QString& glyph : LineMarkers::allGlyphs()) starts.insert(glyph.at(0));
    return starts;
  }();
  const Looks& looks = line.looks;
  const QString& text = line.text;
  const int length = line.length;
  const qsizetype first = Text::leadingBlankCount(text);
  if (first >= length || !glyphStarts.contains(text.at(first))) return;
  const QRegularExpressionMatch m = markerRegex().match(text);
  if (!m.hasMatch() || line.excluded(m.capturedStart())) return;
  const qsizetype g = m.capturedStart(1), gn = m.capturedLength(1);
  const QString glyph = m.captured(1);
  const std::optional<MarkerRole> role = LineMarkers::role(glyph);
  line.data->marker = TextRange{g, gn};
  line.data->markerRole = role;
  if (role && isCompleted(*role)) {
    line.runs.merge(g, gn, looks.completedGlyphF);
    qsizetype rest = g + gn;
    if (rest < length) {
      line.runs.merge(rest, length - rest, looks.completedRestF);
      if (text.at(rest) == u' ') {
        line.runs.apply(rest, 1, [](QTextCharFormat& x) {
          x.setFontLetterSpacingType(QFont::AbsoluteSpacing);
          x.setFontLetterSpacing(5);
        });
        ++rest;
      }
      if (rest < length) line.runs.merge(rest, length - rest, looks.strikeOnlyF);
    }
    return;
  }
  QColor color = Theme::palette().accentNS;
  if (role == MarkerRole::question) color = EditorColors::system(EditorColors::blue);
  if (role == MarkerRole::important) color = EditorColors::system(EditorColors::orange);
  const bool boldGlyph = role != MarkerRole::bullet;
  QFont glyphFont = boldGlyph ? looks.bold : looks.base;
  bool circle = false;
  const MarkerMode mode = m_inputs.markerMode;
  if (mode != MarkerMode::glyph && role && !line.caretHere &&
      !(line.caretPosition == line.position && m_inputs.isFirstResponder &&
        m_inputs.isFirstResponder())) {
    const bool hovered = m_inputs.hoverLine == line.position;
    circle = mode == MarkerMode::hoverCircle ? hovered : (role != MarkerRole::question || hovered);
  }
  QTextCharFormat f = colorFormat(circle ? QColor(0, 0, 0, 0) : color);
  if (boldGlyph) f.setFont(looks.bold, QTextCharFormat::FontPropertiesAll);
  line.runs.merge(g, gn, f);
  if (mode != MarkerMode::glyph && g + gn < length && text.at(g + gn) == u' ') {
    const double w = QFontMetricsF(glyphFont).horizontalAdvance(glyph);
    const double kern = std::max((looks.markerSlot - w) * 0.5, 0.0) + 2;
    line.runs.apply(g + gn, 1, [kern](QTextCharFormat& x) {
      x.setFontLetterSpacingType(QFont::AbsoluteSpacing);
      x.setFontLetterSpacing(kern);
    });
  }
}

// Pass 4, image embeds "![[name]]": alone on a line (and the caret elsewhere) with a
// loadable image, the line makes room for the picture and hides its text; otherwise the
// embed is a chip, and a missing picture is looked for again later.
void MarkdownHighlighter::styleEmbeds(Line& line) const {
  if (!line.text.contains(QStringLiteral("![["))) return;
  for (auto it = embedRegex().globalMatch(line.text); it.hasNext();) {
    const QRegularExpressionMatch m = it.next();
    if (line.excluded(m.capturedStart())) continue;
    const bool alone = m.captured(0) == Text::trimmedWithLineBreaks(line.text) && !line.caretHere;
    if (alone) {
      const QStringList names = Embeds::names(m.captured(0));
      std::optional<QImage> image;
      if (!names.isEmpty())
        image = EmbedImages::image(m_inputs.attachmentsDirectory, names.first());
      if (image) {
        const double column = m_layout->documentSize().width() - 2 * m_layout->horizontalInset();
        const QSize size = EmbedImages::displaySize(*image, column);
        line.data->geometry.minLineHeight = line.data->geometry.maxLineHeight = size.height() + 12;
        line.runs.merge(m.capturedStart(), m.capturedLength(), line.looks.hidden);
        line.data->embed =
            EmbedImage{TextRange{m.capturedStart(), m.capturedLength()}, *image, size};
        continue;
      }
      line.data->unresolvedEmbed = true;
    }
    line.runs.merge(m.capturedStart(), m.capturedLength(), line.looks.chipF);
  }
}

// Pass 5, headings ("#", "##" or "###" and a space after leading tabs): the heading font of
// the level, in the document look with space around it; the hashes are hidden (dimmed on
// the caret's line).
void MarkdownHighlighter::styleHeading(Line& line) const {
  if (!line.text.contains(u'#')) return;
  const QRegularExpressionMatch m = headingRegex().match(line.text);
  if (!m.hasMatch() || line.excluded(m.capturedStart())) return;
  const int level = std::clamp(static_cast<int>(m.capturedLength(1)) - 1, 1, 3);
  const double b = line.looks.size;
  line.runs.merge(m.capturedStart(), m.capturedLength(), line.looks.headingF[level - 1]);
  if (line.looks.palette.documentLook) {
    line.data->geometry.spacingBefore = line.position + m.capturedStart() == 0 ? 0 : b * 0.9;
    line.data->geometry.spacingAfter = b * (level < 3 ? 0.55 : 0.3);
  }
  line.hideOrDim(m.capturedStart(1), m.capturedLength(1), line.caretHere);
}

// Pass 6, horizontal rules (three or more "-" alone after tabs): the characters vanish and
// the view draws the rule; dimmed on the caret's line.
void MarkdownHighlighter::styleRule(Line& line) const {
  if (!line.text.contains(QStringLiteral("---"))) return;
  const QRegularExpressionMatch m = hrRegex().match(line.text);
  if (!m.hasMatch() || line.excluded(m.capturedStart())) return;
  line.runs.merge(m.capturedStart(), m.capturedLength(),
                  line.caretHere ? line.looks.dimmed : line.looks.clearF);
}

// Pass 7, section headers ("▸ " or "▾ " after tabs): semibold, the triangle in a softer
// ink; a folded body hides itself in the block passes.
void MarkdownHighlighter::styleSectionHeader(Line& line) const {
  const QRegularExpressionMatch& m = line.sectionMatch;
  if (!m.hasMatch() || line.excluded(m.capturedStart())) return;
  line.runs.merge(m.capturedStart(), m.capturedLength(), line.looks.sectionF);
  line.runs.merge(m.capturedStart(1), m.capturedLength(1), line.looks.triangleF);
}

// Pass 8, page badges ("#page/" and a known badge): a chip in the badge's colour, the text
// before it lightly tinted.
void MarkdownHighlighter::styleBadges(Line& line) const {
  if (!line.text.contains(QStringLiteral("#page/"))) return;
  for (auto it = badgeRegex().globalMatch(line.text); it.hasNext();) {
    const QRegularExpressionMatch m = it.next();
    if (line.excluded(m.capturedStart())) continue;
    const std::optional<PageBadge> badge = PageBadges::fromRaw(m.captured(1));
    if (!badge) continue;
    const QColor color = PageBadges::color(*badge);
    QTextCharFormat chip = fontFormat(line.looks.badgeChip);
    chip.setBackground(EditorColors::withAlphaSetTo(color, 0.85));
    chip.setForeground(Qt::white);
    line.runs.merge(m.capturedStart(), m.capturedLength(), chip);
    QTextCharFormat tint;
    tint.setBackground(EditorColors::withAlphaSetTo(color, 0.08));
    line.runs.merge(0, m.capturedStart(), tint);
  }
}

// Pass 9, wiki links: the shown part (the alias, else the target) underlined, in the accent
// when the target resolves and in a grey ink when not; brackets and the hidden part hidden
// (dimmed on the caret's line). Each link is a click target.
void MarkdownHighlighter::styleWikiLinks(Line& line) const {
  if (!line.text.contains(QStringLiteral("[["))) return;
  for (const WikiLinks::Link& link : WikiLinks::links(line.text)) {
    if (line.excluded(link.range.location)) continue;
    const bool resolved = m_inputs.appState && m_inputs.appState->index().resolve(link.target);
    const TextRange shown = link.aliasRange ? *link.aliasRange : link.targetRange;
    const QColor c = resolved ? Theme::palette().accentNS : Theme::inkNS(0.45);
    QTextCharFormat f = colorFormat(c);
    f.setFontUnderline(true);
    f.setUnderlineStyle(QTextCharFormat::SingleUnderline);
    f.setUnderlineColor(EditorColors::withAlphaSetTo(c, resolved ? 0.4 : 0.25));
    line.runs.merge(shown, f);
    line.hideOrDim(link.range.location, shown.location - link.range.location, line.caretHere);
    line.hideOrDim(shown.end(), link.range.end() - shown.end(), line.caretHere);
    line.data->linkHits << LinkHit{shown, LinkHit::Kind::link, link.target};
  }
}

// Pass 10, tags: a soft ink on a faint background; each tag is a click target.
void MarkdownHighlighter::styleTags(Line& line) const {
  if (!line.text.contains(u'#')) return;
  for (const WikiLinks::Tag& tag : WikiLinks::tags(line.text)) {
    if (line.excluded(tag.range.location)) continue;
    line.runs.merge(tag.range, line.looks.tagF);
    line.data->linkHits << LinkHit{tag.range, LinkHit::Kind::tag, tag.name};
  }
}

// Code blocks: monospaced and inset; a fence line shows small while the caret is in the
// block and otherwise vanishes into a thin line.
void MarkdownHighlighter::styleCodeBlock(Line& line) const {
  if (line.data->kind != EditorBlockData::Kind::code) return;
  ParagraphGeometry& geometry = line.data->geometry;
  line.runs.merge(0, line.length, line.looks.codeF);
  geometry.headIndent = geometry.firstLineHeadIndent = 12;
  geometry.tailIndent = -12;
  if (!line.data->openingFence && !line.data->closingFence) return;
  if (line.inCaretRegion) {
    line.runs.merge(0, line.length, line.looks.fenceF);
  } else {
    line.runs.merge(0, line.length, line.looks.hidden);
    geometry.tailIndent = 0;
    geometry.minLineHeight = geometry.maxLineHeight = 12;
    geometry.lineHeightMultiple = 1.0;
  }
}

// Inline code: monospaced on a faint background; its backticks hidden (dimmed on the
// caret's line).
void MarkdownHighlighter::styleInlineCode(Line& line) const {
  for (const TextRange& span : line.data->inlineCode) {
    int n = 0;
    while (n < span.length && line.text.at(span.location + n) == u'`') ++n;
    line.runs.merge(span.location + n, std::max<qsizetype>(0, span.length - 2 * n),
                    line.looks.inlineCodeF);
    line.hideOrDim(span.location, n, line.caretHere);
    line.hideOrDim(span.end() - n, n, line.caretHere);
  }
}

// Callouts: inset lines whose quote marks are hidden (dimmed on the caret's line); the
// header shows its title (or, when it has none and the caret is elsewhere, its type) in the
// family's colour.
void MarkdownHighlighter::styleCallout(Line& line) const {
  using Kind = EditorBlockData::Kind;
  const EditorBlockData* data = line.data;
  if (data->kind != Kind::calloutHeader && data->kind != Kind::calloutBody) return;
  const bool header = data->kind == Kind::calloutHeader;
  ParagraphGeometry& geometry = line.data->geometry;
  geometry.headIndent = 12;
  geometry.firstLineHeadIndent = header ? 34 : 12;
  geometry.tailIndent = -12;
  const QString& t = line.text;
  qsizetype m = 0;
  if (header && t.contains(u']')) {
    m = t.indexOf(u']') + 1;
    while (m < t.size() && (t.at(m) == u'+' || t.at(m) == u'-' || t.at(m) == u' ')) ++m;
  } else {
    m = Text::leadingBlankCount(t);
    if (m < t.size() && t.at(m) == u'>') ++m;
    if (m < t.size() && t.at(m) == u' ') ++m;
  }
  line.hideOrDim(0, m, line.caretHere);
  if (!header) return;
  QTextCharFormat title = line.looks.titleF;
  title.setForeground(BlockPainter::calloutColor(data->calloutFamily));
  line.runs.merge(m, std::max<qsizetype>(0, t.size() - m), title);
  if (t.size() - m < 1 && !line.caretHere) {
    const qsizetype o = t.indexOf(QStringLiteral("[!"));
    const qsizetype c = t.indexOf(u']');
    if (o >= 0 && o < c) line.runs.merge(o + 2, c - o - 2, title);
  }
}

// Tables: while the caret is in the table its source shows monospaced; otherwise the text
// hides and the line keeps the height of a drawn row (a separator almost none), and the
// view draws the grid.
void MarkdownHighlighter::styleTable(Line& line) const {
  EditorBlockData* data = line.data;
  if (data->kind != EditorBlockData::Kind::table) return;
  data->tableRendered = !line.inCaretRegion;
  if (!data->tableRendered) {
    line.runs.merge(0, line.length, line.looks.tableSourceF);
    return;
  }
  line.runs.merge(0, line.length, line.looks.hidden, line.looks.hiddenOverBase);
  data->hiddenLine = true;
  data->geometry = line.looks.baseGeometry;
  data->geometry.lineHeightMultiple = 1.0;
  data->geometry.minLineHeight = data->geometry.maxLineHeight =
      data->tableSeparator ? 1 : line.looks.rowHeight;
}

// A folded section's body (unless the caret is in it) takes (next to) no room; its text
// stays.
void MarkdownHighlighter::hideCollapsedBody(Line& line) const {
  EditorBlockData* data = line.data;
  if (!data->collapsedBody || line.inCaretRegion) return;
  line.runs.merge(0, line.length, line.looks.hidden, line.looks.hiddenOverBase);
  data->hiddenLine = true;
  data->geometry = ParagraphGeometry{};
  data->geometry.minLineHeight = data->geometry.maxLineHeight = 0.001;
}

// ---- Block data ---------------------------------------------------------------------------

bool EditorBlockData::isExcluded(qsizetype relative) const {
  if (kind == Kind::code || kind == Kind::table) return true;
  for (const TextRange& r : inlineCode) {
    if (relative >= r.location && relative < r.end()) return true;
  }
  return false;
}

bool PositionSet::contains(qsizetype position) const {
  auto it = std::upper_bound(ranges.cbegin(), ranges.cend(), position,
                             [](qsizetype p, const TextRange& r) { return p < r.location; });
  if (it == ranges.cbegin()) return false;
  --it;
  return position < it->end();
}

void PositionSet::append(TextRange range) {
  if (range.length <= 0) return;
  if (!ranges.isEmpty() && ranges.last().end() >= range.location) {
    ranges.last().length = std::max(ranges.last().end(), range.end()) - ranges.last().location;
    return;
  }
  ranges << range;
}
