#pragma once

#include <QWidget>

#include "app/settings/SettingEnums.h"

class CountPill;
class PageRule;
class ProgressBar;
class NotePage;

// One of the three arrangements of a note page's blocks. Made with the page, it takes the
// page's blocks into its own widgets; the next layout takes them out again, so the blocks
// (the editor above all) outlive a change of layout.
class NotePageLayout : public QWidget {
  Q_OBJECT
 public:
  static NotePageLayout* make(NotePageStyle kind, NotePage& page, QWidget* parent);

  NotePageStyle kind() const { return m_kind; }
  // The header whose rectangle sets the page's head hover.
  QWidget* header() const { return m_header; }
  // Counts shown by the layout itself (the progress bar, the pills).
  virtual void setCounts(int open, int done) {
    Q_UNUSED(open)
    Q_UNUSED(done)
  }
  virtual ProgressBar* progressBar() const { return nullptr; }
  virtual CountPill* openPill() const { return nullptr; }
  virtual CountPill* donePill() const { return nullptr; }
  virtual PageRule* rule() const { return nullptr; }
  // The paper sheet's rectangle in the layout; empty in the others.
  virtual QRect sheetRect() const { return {}; }

 protected:
  NotePageLayout(NotePageStyle kind, NotePage& page, QWidget* parent);
  bool eventFilter(QObject* watched, QEvent* event) override;
  // Head hover follows the pointer over `w`; with `onlyOn` leaving it changes nothing.
  void trackHover(QWidget* w, bool onlyOn = false);

  NotePage& m_page;
  QWidget* m_header = nullptr;

 private:
  NotePageStyle m_kind;
  QWidget* m_onlyOn = nullptr;
};
