// The AI reformat of the selection: the request, the read-only wait with its status chip,
// and the replacement of a selection that is still what was sent.

#include <QApplication>
#include <QTimer>

#include "app/editor/MarkdownTextView.h"
#include "app/editor/SuggestionList.h"
#include "app/settings/AppSettings.h"
#include "app/state/AIReformatService.h"
#include "app/state/AppServices.h"

namespace {

constexpr int kChipDismissMs = 4000;

}  // namespace

AppSettings* MarkdownTextView::commandSettings() const {
  if (m_settings) return m_settings;
  if (AppServices* services = AppServices::shared()) return &services->settings();
  return nullptr;
}

AIReformatService* MarkdownTextView::aiService() const {
  if (m_aiService) return m_aiService;
  // The application's one service, shared with the tool builder.
  if (AppServices* services = AppServices::shared()) return services->service<AIReformatService>();
  return nullptr;
}

void MarkdownTextView::reformatSelectionWithAI() {
  const TextRange range = selectedRange();
  // A read-only note (one that cannot be saved) is not rewritten: the wait would end with
  // the view editable and a text that is never written.
  if (aiTask || range.isEmpty() || isReadOnly()) {
    QApplication::beep();
    return;
  }
  AIReformatService* service = aiService();
  if (!service) {
    QApplication::beep();
    showAIChip(AIReformatError::of(AIReformatError::Kind::noProvider).description(), true);
    return;
  }
  const QString sent = text().mid(range.location, range.length);
  setReadOnly(true);
  hideFormatPill();
  showAIChip(QStringLiteral("KI formatiert …"), false);
  AIReformatReply* reply = service->reformat(sent);
  aiTask = reply;
  connect(reply, &AIReformatReply::finished, this, [this, range, sent](const AIResult& result) {
    setReadOnly(false);
    hideAIChip();
    aiTask = nullptr;
    if (result.error || !result.text) {
      QApplication::beep();
      showAIChip(result.error ? result.error->description() : QString(), true);
      return;
    }
    const QString current = text();
    if (current.size() < range.end() || current.mid(range.location, range.length) != sent) {
      showAIChip(QStringLiteral("Text hat sich geändert — Ersetzen abgebrochen"), true);
      return;
    }
    const QString& rewritten = *result.text;
    if (!shouldChangeText(range, rewritten)) return;
    replaceCharacters(range, rewritten);
    select(TextRange{range.location, rewritten.size()});
    ensureCursorVisible();
  });
}

void MarkdownTextView::showAIChip(const QString& message, bool autoDismiss) {
  if (aiChipDismiss) aiChipDismiss->stop();
  QWidget* host = window();
  auto* chip = dynamic_cast<AIStatusChip*>(aiChipPanel.data());
  if (!chip || chip->parentWidget() != host) {
    delete aiChipPanel.data();
    chip = new AIStatusChip(host);
    chip->setObjectName(QStringLiteral("editorAIChip"));
    aiChipPanel = chip;
    m_panelsWindow = host;
  }
  chip->setMessage(message);
  // 4 points below the selection's first line, kept inside the window.
  showFloating(chip, windowPoint(static_cast<int>(selectedRange().location), true) + QPoint(0, 4));
  if (!autoDismiss) return;
  if (!aiChipDismiss) {
    auto* timer = new QTimer(this);
    timer->setSingleShot(true);
    timer->setInterval(kChipDismissMs);
    connect(timer, &QTimer::timeout, this, [this] { hideAIChip(); });
    aiChipDismiss = timer;
  }
  aiChipDismiss->start();
}

void MarkdownTextView::hideAIChip() {
  if (aiChipDismiss) aiChipDismiss->stop();
  if (aiChipPanel && aiChipPanel->isVisible()) aiChipPanel->hide();
}

void MarkdownTextView::leaveWindow() {
  if (aiTask) {
    aiTask->cancel();
    aiTask = nullptr;
    setReadOnly(false);
  }
  hideAIChip();
  hideFormatPill();
  hideSuggestions();
  // The floating views belong to the old window.
  for (QPointer<QWidget>* panel : {&suggestionPanel, &formatPanel, &aiChipPanel})
    delete panel->data();
  m_panelsWindow = nullptr;
}
