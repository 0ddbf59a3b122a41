#pragma once

#include <QLabel>

// A plain-text label on one line that ends in "…" where it is too narrow for its text, instead
// of being cut off mid-letter at its edge; the whole text is then its tooltip, unless the
// label's tooltip says something else.
class ElidingLabel : public QLabel {
 public:
  explicit ElidingLabel(QWidget* parent = nullptr);

  void setFullText(const QString& text);
  QString fullText() const { return m_full; }
  // Off where the tooltip is the host's own (default on).
  void setTipWhenCut(bool on) { m_tipWhenCut = on; }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void elide();
  QString m_full;
  bool m_tipWhenCut = true;
};
