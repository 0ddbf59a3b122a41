#pragma once

#include <QWidget>
#include <functional>

class InsetSurface;
class QLineEdit;

// A one-line field on the inset surface. Return hands the text, trimmed of spaces and line
// breaks, to the submit callback and keeps the focus; the field is emptied only when the
// callback reports the text written, so a failed save leaves it there to retry or copy. A
// blank text is ignored and stays in the field.
class AddField : public QWidget {
  Q_OBJECT
 public:
  // True when the text was written.
  using Submit = std::function<bool(const QString&)>;
  AddField(const QString& placeholder, Submit onSubmit, QWidget* parent = nullptr);

  QLineEdit* edit() const { return m_edit; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void submit();
  void restyle();

  Submit m_onSubmit;
  InsetSurface* m_surface = nullptr;
  QLineEdit* m_edit = nullptr;
};
