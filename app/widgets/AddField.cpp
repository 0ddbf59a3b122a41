/*
 * Wires a frameless line edit into an inset surface: Return runs submit(), focus changes of the
 * edit reach the surface through the event filter, and a theme change runs restyle() again. The
 * edit must exist before restyle() first runs, since that method reads and changes its palette.
 */
#include "app/widgets/AddField.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>

#include "app/look/Cards.h"
#include "app/look/PlaceholderTip.h"
#include "app/look/Theme.h"

AddField::AddField(const QString& placeholder, Submit onSubmit, QWidget* parent)
    : QWidget(parent), m_onSubmit(std::move(onSubmit)) {
  auto* outer = new QHBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  m_surface = new InsetSurface(7, false, this);
  outer->addWidget(m_surface);
  auto* inner = new QHBoxLayout(m_surface);
  inner->setContentsMargins(8, 5, 8, 5);
  m_edit = new QLineEdit(m_surface);
  m_edit->setFrame(false);
  m_edit->setPlaceholderText(placeholder);
  PlaceholderTip::install(m_edit);  // a narrow card cuts it
  m_edit->setAttribute(Qt::WA_MacShowFocusRect, false);
  m_edit->installEventFilter(this);
  inner->addWidget(m_edit);
  connect(m_edit, &QLineEdit::returnPressed, this, &AddField::submit);
  restyle();
  connect(Theme::changes(), &ThemeChanges::changed, this, &AddField::restyle);
}

void AddField::submit() {
  const QString trimmed = m_edit->text().trimmed();
  if (trimmed.isEmpty() || !m_onSubmit) return;
  // Focus is taken before the callback, because the field may be gone afterwards.
  m_edit->setFocus();
  // The write may rebuild the view around the field.
  const QPointer<AddField> alive(this);
  const bool written = m_onSubmit(trimmed);
  // alive is tested first: once the callback has deleted this field, m_edit must not be read.
  if (alive && written) m_edit->clear();
}

bool AddField::eventFilter(QObject* watched, QEvent* event) {
  if (watched == m_edit && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
    m_surface->setFocused(event->type() == QEvent::FocusIn);
  // The event is passed on, so the edit still handles its own focus change.
  return QWidget::eventFilter(watched, event);
}

void AddField::restyle() {
  m_edit->setFont(Font::adhd(12));
  QPalette pal = m_edit->palette();
  pal.setColor(QPalette::Text, Theme::inkNS(0.92));
  pal.setColor(QPalette::PlaceholderText, Theme::inkNS(0.3));
  // The transparent base lets the surface behind the edit show through.
  pal.setColor(QPalette::Base, Qt::transparent);
  m_edit->setPalette(pal);
}
