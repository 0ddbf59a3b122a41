#pragma once

#include <QDialog>

#include "core/tools/Tools.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;

// The plain text editor of a custom widget's entry file. It reads the whole file each time
// it opens and writes it back atomically on "Speichern" (Strg+S), creating no folder; Escape
// or "Abbrechen" closes it without writing. Only a missing file opens empty: a file that
// cannot be read or is not UTF-8 is shown as a German line and cannot be saved over, so its
// bytes stay as they are. A failed save names the file and keeps the editor open.
class HTMLWidgetEditor : public QDialog {
  Q_OBJECT
 public:
  explicit HTMLWidgetEditor(const Tool& tool, QWidget* parent = nullptr);

  const Tool& tool() const { return m_tool; }
  QPlainTextEdit* editor() const { return m_edit; }
  QPushButton* saveButton() const { return m_save; }
  QPushButton* cancelButton() const { return m_cancel; }
  // The German line under the editor; empty when none is shown.
  QString message() const;

  // Reads the entry file again.
  void load();
  // Writes the text; true and closed when it was written.
  bool save();

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void showMessage(const QString& text);

  Tool m_tool;
  QLabel* m_header = nullptr;
  QPlainTextEdit* m_edit = nullptr;
  QLabel* m_error = nullptr;
  QPushButton* m_cancel = nullptr;
  QPushButton* m_save = nullptr;
  QString m_lineEnd = QStringLiteral("\n");  // the file's own: an unchanged save keeps its bytes
};
