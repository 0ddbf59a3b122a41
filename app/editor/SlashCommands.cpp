// Slash commands, "[[" note suggestions and templates: what the suggestion list offers, what
// choosing a row inserts and how a completed command line expands.

#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTextBlock>

#include "app/editor/MarkdownTextView.h"
#include "app/editor/SuggestionList.h"
#include "app/state/AppState.h"
#include "core/index/FuzzyMatch.h"
#include "core/notes/Frontmatter.h"
#include "core/notes/Templates.h"
#include "core/text/CanonicalPath.h"
#include "core/text/Text.h"
#include "core/text/TextFold.h"

namespace {

// Caps both lists of notes, the ranked matches and the recent ones.
constexpr int kMaxNotes = 8;

// Groups: 1 the leading tabs, 2 the command, 3 the argument without the blanks around it. "\t/h1
// Plan  " gives a tab, "h1" and "Plan". The names repeat slashCommands(): one listed there but
// missing here would be offered and then not expand.
const QRegularExpression& slashRegex() {
  static const QRegularExpression re(QStringLiteral(
      "^(\\t*)/(h1|h2|h3|collapsible|vorlage|datum|code|hinweis|tabelle)(?:[ \\t]+(\\S.*?))?[ "
      "\\t]*$"));
  return re;
}

// Group 1 is the slash with the letters, group 2 the letters alone. Only tabs may stand before the
// slash, so one inside a sentence opens no list; a bare "/" matches with an empty group 2 and
// offers every command.
const QRegularExpression& partialCommandRegex() {
  static const QRegularExpression re(QStringLiteral("^\\t*(/([A-Za-z0-9]*))$"));
  return re;
}

// Matches an unfinished link that reaches up to the caret, anywhere in the line. The lookbehind
// leaves out "![[", and a "]", "|" or "#" after the brackets ends the match and with it the
// suggestions.
const QRegularExpression& partialLinkRegex() {
  static const QRegularExpression re(QStringLiteral("(?<!!)\\[\\[([^\\]\\[\\n|#]*)$"));
  return re;
}

// The notes that matched the last "[[" query, as places in the index's list in its order.
// A typed character only narrows a match (a text holding the longer query in order holds
// the shorter one), so the next keystroke scores these alone instead of every note. Only
// for queries whose folded characters are single code units, where that holds exactly;
// places, not pointers, so a stale entry can never reach freed notes.
struct LinkMatches {
  // Compared by address only, never followed; it keeps the matches of one editor from serving
  // another.
  const void* view = nullptr;
  // The address of the list's data, which together with the count and the version tells whether
  // the places still fit.
  const void* notes = nullptr;
  qsizetype noteCount = -1;
  qint64 indexVersion = -1;
  QString own;
  // Empty when there is nothing to narrow from.
  QString folded;
  QList<qsizetype> places;
};

// One entry shared by all editors; a search in another view overwrites it and costs that view's
// next keystroke a full scan.
LinkMatches& lastLinkMatches() {
  static LinkMatches matches;
  return matches;
}

}  // namespace

const QList<MarkdownTextView::SlashCommandInfo>& MarkdownTextView::slashCommands() {
  static const QList<SlashCommandInfo> commands = {
      {QStringLiteral("h1"), QStringLiteral("Überschrift 1")},
      {QStringLiteral("h2"), QStringLiteral("Überschrift 2")},
      {QStringLiteral("h3"), QStringLiteral("Überschrift 3")},
      {QStringLiteral("collapsible"), QStringLiteral("Einklappbarer Bereich")},
      {QStringLiteral("vorlage"), QStringLiteral("Vorlage einfügen")},
      {QStringLiteral("datum"), QStringLiteral("Heutiges Datum")},
      {QStringLiteral("code"), QStringLiteral("Code-Block")},
      {QStringLiteral("hinweis"), QStringLiteral("Hinweiskasten")},
      {QStringLiteral("tabelle"), QStringLiteral("Tabelle")},
  };
  return commands;
}

// False both before the panel exists and while it is hidden.
bool MarkdownTextView::suggestionsVisible() const {
  return suggestionPanel && suggestionPanel->isVisible();
}

// Picks the list from the text between the line start and the caret: an open "[[" is tried first,
// then a slash command, and with neither the list is hidden. The rows, the kind and the range to
// replace are stored for applySuggestion().
void MarkdownTextView::updateCommandSuggestions() {
  const TextRange sel = selectedRange();
  // characterCount() includes the final paragraph separator, so the last caret position is one
  // less.
  if (!sel.isEmpty() || sel.location > document()->characterCount() - 1 || !isVisible()) {
    hideSuggestions();
    return;
  }
  // A template list has no typed text to follow, so it lasts only while the caret stays at its
  // anchor. Once the caret leaves, the kind goes back to slash and the checks below may open
  // another list.
  if (suggestionKind == SuggestionKind::templates && suggestionsVisible()) {
    if (sel.location == templateAnchor) return;
    hideSuggestions();
    suggestionKind = SuggestionKind::slash;
  }
  // The caret's line alone: every edit and caret move comes here.
  const QTextBlock block = document()->findBlock(static_cast<int>(sel.location));
  const qsizetype lineStart = block.position();
  const QString prefix = block.text().left(sel.location - lineStart);
  const auto sameKindShown = [this](SuggestionKind kind) {
    return suggestionsVisible() && suggestionKind == kind;
  };

  if (const QRegularExpressionMatch link = partialLinkRegex().match(prefix); link.hasMatch()) {
    const QString query = link.captured(1);
    // An edit and the caret move after it ask twice for the same list: rank once.
    const QString key = QString::number(lineStart + link.capturedStart(1)) + u'|' +
                        QString::number(m_appState ? m_appState->indexVersion() : -1) + u'|' +
                        query;
    // hideSuggestions() keeps the key, so an equal key is not enough: the list must still be
    // showing, or it would never come back for the same text.
    if (key == m_suggestionKey && sameKindShown(SuggestionKind::link)) return;
    const QList<IndexedNote>* notes = m_appState ? &m_appState->index().notes() : nullptr;
    const QString own =
        m_noteURL.isEmpty() || !notes ? QString() : LibraryMigration::canonical(m_noteURL);
    // Keeps the open note from being offered as a link to itself; without a path for it, nothing
    // is left out.
    auto isOwn = [&own](const IndexedNote& note) {
      return !own.isEmpty() && note.source.canonicalPath() == own;
    };
    QList<IndexedNote> ordered;
    if (!Text::trimmed(query).isEmpty()) {
      const FuzzyMatch::Query q(query);
      const QString folded = TextFold::fold(TextFold::trimmedBlanks(query));
      LinkMatches& last = lastLinkMatches();
      // After "ab" the query "abc" scores only the stored places, while "ac", or "a" after a
      // deletion, scans all notes again. A change of view, list, index version or own note also
      // forces the full scan.
      const bool narrows = notes && last.view == this && last.notes == notes->constData() &&
                           last.noteCount == notes->size() &&
                           last.indexVersion == m_appState->indexVersion() && last.own == own &&
                           !last.folded.isEmpty() && folded.startsWith(last.folded) &&
                           TextFold::isSimple(folded);
      QList<qsizetype> places;
      std::vector<std::pair<int, qsizetype>> scored;
      auto consider = [&](qsizetype i) {
        const IndexedNote& note = notes->at(i);
        if (isOwn(note)) return;
        if (const auto score = q.score(note.source.title)) {
          scored.emplace_back(*score, i);
          // Every match is kept, also those beyond the eight shown, since a longer query can lift
          // one of them into view. The places stay in index order, so ties fall as they would in a
          // full scan.
          places.append(i);
        }
      };
      if (narrows) {
        for (qsizetype i : std::as_const(last.places)) {
          if (i < notes->size()) consider(i);
        }
      } else if (notes) {
        for (qsizetype i = 0; i < notes->size(); ++i) consider(i);
      }
      // Best first; equal scores keep the index order.
      std::stable_sort(scored.begin(), scored.end(),
                       [](const auto& a, const auto& b) { return a.first > b.first; });
      for (size_t k = 0; k < scored.size() && k < size_t(kMaxNotes); ++k)
        ordered.append(notes->at(scored[k].second));
      // A query that is not simple clears the entry, and the keystroke after it scans all notes.
      if (notes && TextFold::isSimple(folded)) {
        last =
            LinkMatches{this,   notes->constData(), notes->size(), m_appState->indexVersion(), own,
                        folded, std::move(places)};
      } else {
        last = LinkMatches{};
      }
    } else {
      // These pointers lead into the index's list and are used only within this branch; the chosen
      // notes are copied into ordered.
      QList<const IndexedNote*> candidates;
      if (notes) {
        candidates.reserve(notes->size());
        for (const IndexedNote& note : *notes) {
          if (!isOwn(note)) candidates.append(&note);
        }
      }
      // Recent notes first, in their order; the rest keeps the index order.
      const QStringList recent = m_appState ? m_appState->recentNotes() : QStringList();
      // The first number is the place among the recent notes. With three of them they get 0 to 2
      // and all others 3, so the stable sort puts the others behind in their old order.
      QList<std::pair<qsizetype, qsizetype>> keys;
      for (qsizetype i = 0; i < candidates.size(); ++i) {
        const qsizetype at = recent.indexOf(candidates[i]->source.id);
        keys.append({at < 0 ? recent.size() : at, i});
      }
      std::stable_sort(keys.begin(), keys.end(),
                       [](const auto& a, const auto& b) { return a.first < b.first; });
      for (qsizetype k = 0; k < keys.size() && k < kMaxNotes; ++k)
        ordered.append(*candidates[keys[k].second]);
    }
    if (ordered.isEmpty()) {
      hideSuggestions();
      return;
    }
    // A list of another kind, or a hidden one, starts at the top; an open list keeps its
    // highlighted row number.
    if (!sameKindShown(SuggestionKind::link)) suggestionIndex = 0;
    suggestionKind = SuggestionKind::link;
    linkSuggestions = ordered;
    // A shorter list pulls the highlight back: row 5 of a list that now has three rows becomes row
    // 2.
    suggestionIndex = std::min(suggestionIndex, static_cast<int>(ordered.size()) - 1);
    // Only the text after the brackets, so choosing a note leaves the "[[" alone.
    suggestionPartialRange = TextRange{lineStart + link.capturedStart(1), link.capturedLength(1)};
    showSuggestionPanel();
    m_suggestionKey = key;
    return;
  }

  if (const QRegularExpressionMatch partial = partialCommandRegex().match(prefix);
      partial.hasMatch()) {
    // The names are lower case, so "/H" finds the headings too.
    const QString typed = partial.captured(2).toLower();
    QList<SlashCommandInfo> matches;
    for (const SlashCommandInfo& command : slashCommands()) {
      if (command.name.startsWith(typed)) matches.append(command);
    }
    if (matches.isEmpty()) {
      hideSuggestions();
      return;
    }
    if (!sameKindShown(SuggestionKind::slash)) suggestionIndex = 0;
    suggestionKind = SuggestionKind::slash;
    suggestionMatches = matches;
    suggestionIndex = std::min(suggestionIndex, static_cast<int>(matches.size()) - 1);
    // Unlike a link's range this one includes the slash, which the replacement brings again.
    suggestionPartialRange =
        TextRange{lineStart + partial.capturedStart(1), partial.capturedLength(1)};
    showSuggestionPanel();
    return;
  }
  hideSuggestions();
}

// Draws the stored suggestions for the current kind; the kind, the rows, the index and the range
// must be set before the call. The panel is a child of the window rather than of the editor, so
// the editor's edges do not clip it.
void MarkdownTextView::showSuggestionPanel() {
  QWidget* host = window();
  auto* list = dynamic_cast<SlashSuggestionList*>(suggestionPanel.data());
  // An editor that moved to another window needs a new panel there.
  if (!list || list->parentWidget() != host) {
    delete suggestionPanel.data();
    list = new SlashSuggestionList(host);
    list->setObjectName(QStringLiteral("editorSuggestionList"));
    suggestionPanel = list;
    m_panelsWindow = host;
  }
  QList<SlashSuggestionList::Row> rows;
  int width = 340;
  switch (suggestionKind) {
    case SuggestionKind::slash:
      width = 280;
      for (const SlashCommandInfo& c : suggestionMatches)
        rows.append({QStringLiteral("/") + c.name, c.detail, true});
      break;
    case SuggestionKind::link:
      for (const IndexedNote& n : linkSuggestions)
        rows.append({n.source.title, n.source.detail, false});
      break;
    case SuggestionKind::templates:
      for (const QString& path : templateSuggestions)
        rows.append({QFileInfo(path).completeBaseName(), QStringLiteral("Vorlage"), false});
      // This row only informs. templateSuggestions stays empty, so choosing it fails the index
      // check in applyTemplateSuggestion() and inserts nothing.
      if (rows.isEmpty())
        rows.append(
            {QStringLiteral("Keine Vorlagen"), QStringLiteral("Strg+P → Neue Vorlage"), false});
      break;
  }
  // Must come before showFloating(), which holds the panel inside the window by the size set here.
  list->setRows(rows, suggestionIndex, width);
  // 4 points below the start of the text being completed, kept inside the window.
  showFloating(list,
               windowPoint(static_cast<int>(suggestionPartialRange.location), true) + QPoint(0, 4));
}

void MarkdownTextView::hideSuggestions() {
  if (suggestionsVisible()) suggestionPanel->hide();
}

// Turns a text position into window coordinates. cursorRect() counts in the viewport, hence the
// mapping from there; QRect's bottom is its last row of pixels, so one more gives the point just
// below the line.
QPoint MarkdownTextView::windowPoint(int position, bool bottom) const {
  QTextCursor c(document());
  c.setPosition(std::clamp(position, 0, std::max(0, document()->characterCount() - 1)));
  const QRect r = cursorRect(c);
  const QPoint local = bottom ? r.bottomLeft() + QPoint(0, 1) : r.topLeft();
  return viewport()->mapTo(window(), local);
}

void MarkdownTextView::applySuggestion() {
  SelectionBatch batch(this);
  if (suggestionKind == SuggestionKind::templates) {
    applyTemplateSuggestion();
    return;
  }
  if (suggestionKind == SuggestionKind::link) {
    applyLinkSuggestion();
    return;
  }
  if (suggestionIndex < 0 || suggestionIndex >= suggestionMatches.size()) return;
  const QString replacement = QStringLiteral("/") + suggestionMatches.at(suggestionIndex).name;
  // A copy, because the edit below can lead back into updateCommandSuggestions(), which rewrites
  // the member.
  const TextRange partial = suggestionPartialRange;
  if (!shouldChangeText(partial, replacement)) return;
  replaceCharacters(partial, replacement);
  hideSuggestions();
  // Expands the completed command at once, as a typed space would. "/da" at 10 becomes "/datum",
  // and the call gets 16, the position right behind it.
  handleSlashCommand(static_cast<int>(partial.location + replacement.size()), false);
}

void MarkdownTextView::applyLinkSuggestion() {
  if (suggestionIndex < 0 || suggestionIndex >= linkSuggestions.size()) return;
  const IndexedNote note = linkSuggestions.at(suggestionIndex);
  const QString title = note.source.title;
  const TextRange partial = suggestionPartialRange;
  // Brackets that already follow the caret are reused instead of doubled. The caret ends behind
  // them either way: "[[Fo" with the title "Foo" becomes "[[Foo]]" with the caret at 7, which is 2
  // + 3 + 2.
  const bool closed = text().mid(partial.end(), 2) == QStringLiteral("]]");
  const QString replacement = closed ? title : title + QStringLiteral("]]");
  if (!shouldChangeText(partial, replacement)) return;
  replaceAndSelect(partial, replacement, TextRange{partial.location + title.size() + 2, 0});
  hideSuggestions();
  if (m_appState) m_appState->rememberRecent(note.source.id);
}

// The position is both where the template will go and where the caret must stay for the list to
// remain open.
void MarkdownTextView::showTemplateSuggestions(int position) {
  templateSuggestions = m_appState ? Templates::list(m_appState->config()) : QStringList();
  templateAnchor = position;
  suggestionKind = SuggestionKind::templates;
  suggestionIndex = 0;
  suggestionPartialRange = TextRange{position, 0};
  showSuggestionPanel();
}

// Inserts the template's body at the anchor and hands its properties to onMergeProperties. A file
// that cannot be opened or is not valid UTF-8 changes nothing; the list closes in each case.
void MarkdownTextView::applyTemplateSuggestion() {
  if (suggestionIndex >= 0 && suggestionIndex < templateSuggestions.size()) {
    QFile file(templateSuggestions.at(suggestionIndex));
    if (file.open(QIODevice::ReadOnly)) {
      const QByteArray bytes = file.readAll();
      QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
      // decode() works only when its result becomes a QString, so the type written here makes
      // hasError() meaningful below.
      const QString contents = decoder.decode(bytes);
      if (!decoder.hasError()) {
        QString title;
        if (!m_noteURL.isEmpty()) {
          title = QFileInfo(m_noteURL).completeBaseName();
          if (title.endsWith(QStringLiteral(" - Vododi"))) title.chop(9);
        }
        const QString expanded = Templates::expand(contents, title, QDateTime::currentDateTime());
        const Frontmatter::Split split = Frontmatter::split(expanded);
        // Trailing line breaks are dropped, so the text after the anchor continues on the body's
        // last line.
        QString body = split.body;
        while (body.endsWith(u'\n')) body.chop(1);
        // The text may have become shorter since the list was opened.
        const qsizetype position = std::min<qsizetype>(templateAnchor, text().size());
        if (!body.isEmpty() && shouldChangeText(TextRange{position, 0}, body)) {
          replaceAndSelect(TextRange{position, 0}, body, TextRange{position + body.size(), 0});
        }
        // Properties are passed on even when the body is empty or its edit was refused.
        const QList<Frontmatter::Entry> entries = Frontmatter::parse(split.head);
        if (!entries.isEmpty() && onMergeProperties) onMergeProperties(entries);
      }
    }
  }
  hideSuggestions();
  suggestionKind = SuggestionKind::slash;
}

// Replaces the command between the line start and the location by its expansion and returns true,
// or returns false and leaves the text alone. With newline set, the expansion brings the line
// break itself. Text behind the location is not touched and ends up after the expansion.
bool MarkdownTextView::handleSlashCommand(int location, bool newline) {
  if (location < 0 || location > document()->characterCount() - 1) return false;
  // Runs before every typed space and line break: the caret's line alone.
  const QTextBlock block = document()->findBlock(location);
  const qsizetype lineStart = block.position();
  const QString prefix = block.text().left(location - lineStart);
  const QRegularExpressionMatch m = slashRegex().match(prefix);
  if (!m.hasMatch()) return false;
  const QString indent = m.captured(1);
  const QString name = m.captured(2);
  // A group that took no part in the match starts at -1.
  const bool hasArg = m.capturedStart(3) >= 0;
  const QString arg = m.captured(3);
  // A space expands only a bare command; "/h1 Plan" waits for the line break, so that the argument
  // can have several words.
  if (!newline && hasArg) return false;

  const qsizetype base = lineStart + indent.size();
  const QString feedIndent = QStringLiteral("\n") + indent;
  QString r;
  TextRange selection;
  bool showTemplates = false;
  // Of the names the pattern admits, only h1 to h3 have two characters. The digit is the number of
  // "#": "/h2 Plan" becomes "## Plan".
  if (name.size() == 2 && name.at(0) == u'h') {
    const int level = name.at(1).digitValue();
    r = indent + QString(level, u'#') + u' ' + arg + (newline ? feedIndent : QString());
    selection = TextRange{lineStart + r.size(), 0};
  } else if (name == QLatin1String("collapsible")) {
    r = indent + QStringLiteral("▾ ") + (hasArg ? arg : QStringLiteral("Bereich")) +
        (newline ? feedIndent + u'\t' : QString());
    // Without an argument the seven letters of the placeholder are selected, past the triangle and
    // its space, so typing replaces them.
    selection = hasArg ? TextRange{lineStart + r.size(), 0} : TextRange{base + 2, 7};
  } else if (name == QLatin1String("datum")) {
    r = indent + QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy")) +
        (hasArg ? u' ' + arg : QString()) + (newline ? feedIndent : QStringLiteral(" "));
    selection = TextRange{lineStart + r.size(), 0};
  } else if (name == QLatin1String("vorlage")) {
    // Leaves only the indent; an argument is dropped.
    r = indent;
    selection = TextRange{lineStart + r.size(), 0};
    showTemplates = true;
  } else if (name == QLatin1String("code")) {
    const QString fence = QStringLiteral("```");
    r = indent + fence + arg + feedIndent + feedIndent + fence;
    // The end of the empty middle line: two indents, three backticks, one line break and the
    // argument. With one tab and "cpp" that is 2 + 4 + 3 = 9.
    selection = TextRange{lineStart + 2 * indent.size() + 4 + arg.size(), 0};
  } else if (name == QLatin1String("hinweis")) {
    r = indent + QStringLiteral("> [!note] ") + (hasArg ? arg : QStringLiteral("Titel")) +
        feedIndent + QStringLiteral("> ");
    // Ten characters of "> [!note] " stand before the five of the placeholder.
    selection = hasArg ? TextRange{lineStart + r.size(), 0} : TextRange{base + 10, 5};
  } else {  // tabelle
    r = indent + QStringLiteral("| Spalte 1 | Spalte 2 | Spalte 3 |") + feedIndent +
        QStringLiteral("| -------- | -------- | -------- |") + feedIndent +
        QStringLiteral("|          |          |          |");
    // Selects the first heading, eight characters after "| ".
    selection = TextRange{base + 2, 8};
  }
  // Starts at the line start, which is why each expansion begins with the indent again.
  const TextRange range{lineStart, prefix.size()};
  if (!shouldChangeText(range, r)) return false;
  replaceAndSelect(range, r, selection);
  ensureCursorVisible();
  // Only now, as the anchor is right once the command is gone, and the caret move of the edit
  // would have closed a list opened earlier.
  if (showTemplates) showTemplateSuggestions(static_cast<int>(lineStart + indent.size()));
  return true;
}
