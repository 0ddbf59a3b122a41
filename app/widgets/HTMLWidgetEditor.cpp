/*
 * Edits the entry file of a tool as plain text in a window-modal dialog. The constructor builds
 * the controls and then calls load(), which fills the editor or, for a file it cannot read as
 * UTF-8, locks it. The enabled state of the save button is the lock that the button, the shortcut,
 * the key handler and save() all obey. Saving rebuilds the text with the line ending found on
 * loading and closes the dialog only after the write succeeded.
 */
#include "app/widgets/HTMLWidgetEditor.h"

#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QStringDecoder>
#include <QTextBlock>
#include <QVBoxLayout>

#include "app/look/Theme.h"
#include "app/widgets/WidgetLook.h"
#include "core/text/Files.h"

namespace {

// Changes one role in a copy of the widget's palette, so its other roles keep their colours.
void setColor(QWidget* w, QPalette::ColorRole role, const QColor& c) {
  QPalette pal = w->palette();
  pal.setColor(role, c);
  w->setPalette(pal);
}

}  // namespace

HTMLWidgetEditor::HTMLWidgetEditor(const Tool& tool, QWidget* parent)
    : QDialog(parent), m_tool(tool) {
  setWindowTitle(tool.name());
  setWindowModality(Qt::WindowModal);
  setFixedSize(720, 560);
  WidgetLook::followLook(this);

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(18, 18, 18, 18);
  column->setSpacing(10);

  auto* head = new QHBoxLayout;
  m_header = new QLabel(this);
  // Set before the text, so a tool name that contains markup is shown literally.
  m_header->setTextFormat(Qt::PlainText);
  m_header->setText(tool.name() + QStringLiteral(" · ") + tool.manifest.entry);
  m_header->setFont(Font::adhd(14, QFont::DemiBold));
  head->addWidget(m_header);
  head->addStretch(1);
  auto* caption = new QLabel(this);
  caption->setTextFormat(Qt::RichText);
  caption->setText(
      QStringLiteral("HTML, CSS und JavaScript · Brücke <code>tamblix</code> wie bei "
                     "Werkzeugen"));
  caption->setFont(Font::adhd(11));
  setColor(caption, QPalette::WindowText, Theme::inkNS(0.55));
  head->addWidget(caption);
  column->addLayout(head);

  m_edit = new QPlainTextEdit(this);
  QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  mono.setPointSizeF(12);
  m_edit->setFont(mono);
  m_edit->setLineWrapMode(QPlainTextEdit::NoWrap);
  m_edit->setTabChangesFocus(false);
  m_edit->setFrameShape(QFrame::NoFrame);
  m_edit->document()->setDocumentMargin(6);
  setColor(m_edit, QPalette::Base, Theme::composite(Theme::panelBackground(), Theme::inkNS(0.04)));
  column->addWidget(m_edit, 1);

  m_error = new QLabel(this);
  m_error->setTextFormat(Qt::PlainText);
  m_error->setWordWrap(true);
  m_error->setFont(Font::adhd(11));
  setColor(m_error, QPalette::WindowText, Theme::palette().accentNS);
  m_error->hide();
  column->addWidget(m_error);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  m_cancel = new QPushButton(QStringLiteral("Abbrechen"), this);
  // Push buttons in a QDialog are auto-default otherwise, and Enter outside the text field could
  // trigger one of them.
  m_cancel->setAutoDefault(false);
  m_save = new QPushButton(QStringLiteral("Speichern"), this);
  m_save->setAutoDefault(false);
  m_save->setToolTip(QKeySequence(QKeySequence::Save).toString(QKeySequence::NativeText));
  buttons->addWidget(m_cancel);
  buttons->addWidget(m_save);
  column->addLayout(buttons);

  connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(m_save, &QPushButton::clicked, this, [this] { save(); });
  auto* shortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_S), this);
  shortcut->setContext(Qt::WindowShortcut);
  connect(shortcut, &QShortcut::activated, this, [this] {
    if (m_save->isEnabled()) save();
  });
  // Comes last because it writes to the editor, the error label and the save button.
  load();
}

void HTMLWidgetEditor::keyPressEvent(QKeyEvent* event) {
  // Strg+S also when the window shortcut did not fire (the dialog not the active window).
  if (event->matches(QKeySequence::Save) ||
      (event->key() == Qt::Key_S && event->modifiers() == Qt::ControlModifier)) {
    if (m_save->isEnabled()) save();
    event->accept();
    return;
  }
  QDialog::keyPressEvent(event);
}

QString HTMLWidgetEditor::message() const {
  // isHidden() is true only for an explicitly hidden label, so a message set by load() in the
  // constructor can be read before the dialog is on screen.
  return m_error->isHidden() ? QString() : m_error->text();
}

void HTMLWidgetEditor::showMessage(const QString& text) {
  m_error->setText(text);
  m_error->setVisible(!text.isEmpty());
}

// Resets everything to an empty, writable state first, then locks again on failure. The lock
// matters because the editor is empty at that point, and saving would replace the file's content
// with nothing.
void HTMLWidgetEditor::load() {
  const QString path = m_tool.entryURL();
  const QString name = QFileInfo(path).fileName();
  m_edit->clear();
  m_lineEnd = QStringLiteral("\n");
  showMessage({});
  m_save->setEnabled(true);
  m_edit->setReadOnly(false);
  QFile file(path);
  if (!file.exists()) return;  // a new entry file: "Speichern" creates it
  if (!file.open(QIODevice::ReadOnly)) {
    showMessage(QStringLiteral("„%1“ kann nicht gelesen werden; Speichern ist aus, damit nichts "
                               "verloren geht.")
                    .arg(name));
    m_save->setEnabled(false);
    m_edit->setReadOnly(true);
    return;
  }
  const QByteArray bytes = file.readAll();
  // Stateless makes a character cut off at the end of the file count as an error instead of being
  // held back for a next call.
  QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  // decode() does its work only on conversion to QString, so the named type here is what makes
  // hasError() below meaningful.
  const QString text = decoder.decode(bytes);
  if (decoder.hasError()) {
    showMessage(QStringLiteral("„%1“ ist kein UTF-8-Text; Speichern ist aus, damit nichts "
                               "verloren geht.")
                    .arg(name));
    m_save->setEnabled(false);
    m_edit->setReadOnly(true);
    return;
  }
  // The editor splits lines at "\r\n" too; a file written so throughout is written back so.
  const qsizetype crlf = text.count(QLatin1String("\r\n"));
  // Three breaks, all "\r\n", give 3 and 3, so "\r\n" is kept. One lone "\n" more gives 3 and 4,
  // and the whole file is saved with "\n".
  if (crlf > 0 && crlf == text.count(QLatin1Char('\n'))) m_lineEnd = QStringLiteral("\r\n");
  m_edit->setPlainText(text);
}

bool HTMLWidgetEditor::save() {
  if (!m_save->isEnabled()) return false;
  const QString path = m_tool.entryURL();
  // Block by block, so no space or separator is replaced the way toPlainText() does.
  QStringList lines;
  // A final line break survives: "a\n" is held as the blocks "a" and "", which join to "a\n"
  // again.
  for (QTextBlock b = m_edit->document()->begin(); b.isValid(); b = b.next())
    lines.append(b.text());
  const Files::WriteResult written =
      Files::writeAtomic(path, lines.join(m_lineEnd).toUtf8(), /*createParents=*/false);
  if (!written) {
    showMessage(QStringLiteral("„%1“ konnte nicht gesichert werden: %2")
                    .arg(QFileInfo(path).fileName(), written.error));
    // The dialog stays open with the text untouched, so the user can try again.
    return false;
  }
  accept();
  return true;
}
