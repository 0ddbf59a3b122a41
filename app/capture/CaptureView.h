#pragma once

#include <QDateTime>
#include <QPlainTextEdit>
#include <QPointer>
#include <QWidget>
#include <functional>

#include "app/editor/NoteFileEditor.h"

class AppServices;
class QAbstractButton;
class QLabel;

// The capture field: plain text growing from one to six lines. Return submits, Shift+Return
// and Shift+Tab add a line break at the end of the text (wherever the caret is), Tab moves
// the focus on, Escape cancels.
class CaptureField : public QPlainTextEdit {
  Q_OBJECT
 public:
  static constexpr int maxLines = 6;
  explicit CaptureField(QWidget* parent = nullptr);
  int shownLines() const;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 signals:
  void submitted();
  void cancelled();

 protected:
  bool event(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void fit();
  int m_lines = 1;
};

// The content of the quick-capture panel: the capture card (field and hint), the toggle of
// today's note and, while open, a card with today's daily note in the editor. Every line
// typed becomes a "→" entry of today's daily note on Return; a failed write keeps the text
// and says why under the field. Reports its size, so the panel follows it.
class CaptureView : public QWidget {
  Q_OBJECT
 public:
  using Clock = std::function<QDateTime()>;
  static constexpr int contentWidth = 560;
  static constexpr int padEditorHeight = 280;

  CaptureView(AppServices& services, const QString& initialText, QWidget* parent = nullptr,
              Clock clock = {});
  ~CaptureView() override;

  CaptureField* field() const { return m_field; }
  QLabel* errorLine() const { return m_error; }
  QAbstractButton* padToggle() const { return m_toggle; }
  bool padOpen() const { return m_padOpen; }
  void setPadOpen(bool open);
  QWidget* padCard() const { return m_padCard; }
  NoteFileEditor* padEditor() const { return m_padEditor; }
  QLabel* padPath() const { return m_padPath; }

  // "Heute · " and the day as "EEEE, d. MMMM" in German.
  static QString padTitle(const QDateTime& now);

  // Return in the field: the text goes to today's note, then done() (a failed write keeps
  // the text and the panel).
  void submit();
  // Focuses the field 0.05 s later (the panel has just been shown).
  void focusSoon();
  // The panel is about to show: the day may have moved on.
  void refresh();
  // The card's editor saves now.
  void flushPad();

 signals:
  void done();
  void contentSizeChanged(QSize size);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  // Escape: the field is emptied and the panel goes.
  void cancel();
  void restyle();
  void buildPadEditor();
  QString dailyPath() const;
  QDateTime now() const;

  AppServices& m_services;
  Clock m_clock;
  CaptureField* m_field = nullptr;
  QLabel* m_error = nullptr;
  QLabel* m_hint = nullptr;
  QLabel* m_today = nullptr;
  QAbstractButton* m_toggle = nullptr;
  QWidget* m_padCard = nullptr;
  QLabel* m_padTitle = nullptr;
  QLabel* m_padPath = nullptr;
  QPointer<NoteFileEditor> m_padEditor;
  bool m_padOpen = false;
};
