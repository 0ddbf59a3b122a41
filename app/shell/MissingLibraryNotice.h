#pragma once

#include <QWidget>

class AppServices;
class QLabel;
class PillButton;

// Stands in the page area while the configured library folder is missing: it names the
// folder and offers to look again, to choose another folder (the settings' storage tab) or
// to create the folder where it was. Nothing is written into the missing path before then.
class MissingLibraryNotice : public QWidget {
  Q_OBJECT
 public:
  explicit MissingLibraryNotice(AppServices& services, QWidget* parent = nullptr);

  QString text() const;
  PillButton* retryButton() const { return m_retry; }
  PillButton* chooseButton() const { return m_choose; }
  PillButton* createButton() const { return m_create; }

 private:
  void follow();
  void restyle();

  AppServices& m_services;
  QLabel* m_label;
  PillButton* m_retry;
  PillButton* m_choose;
  PillButton* m_create;
};
