#pragma once

#include <QFileDialog>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <optional>

class AppServices;
class AppSettings;
class PillButton;
namespace Look {
class BrandHeader;
}
class QStackedWidget;

// The first-run sheet: five pages that introduce the application, then the choice where the
// notes live (the default library folder, a library folder elsewhere, or an existing vault).
// "Los geht's" writes that choice, marks the onboarding done, rebuilds the storage and
// closes the sheet; nothing else closes it (Escape and the window's close are refused).
class OnboardingView : public QWidget {
  Q_OBJECT
 public:
  static constexpr int sheetWidth = 560;
  static constexpr int sheetHeight = 760;
  static constexpr int storageStep = 5;

  enum class StorageChoice { defaultFolder, customFolder, vault };

  struct FeatureRow {
    QString symbol;
    QString title;
    QString text;
  };
  struct Step {
    QString symbol;
    QString image;  // a screenshot under ":/Onboarding/", without ".png"
    double imageHeight = 240;
    QString title;
    QString subtitle;
    QList<FeatureRow> rows;
  };
  // The five feature pages.
  static const QList<Step>& steps();

  OnboardingView(AppServices& services, int initialStep = 0, QWidget* parent = nullptr);

  int step() const { return m_step; }
  void setStep(int step);
  StorageChoice storageChoice() const { return m_choice; }
  const std::optional<QString>& customFolderPath() const { return m_customFolder; }
  const std::optional<QString>& vaultPath() const { return m_vaultPath; }
  bool vaultDetected() const { return m_vaultDetected; }

  // The storage page's option texts as shown now.
  QString optionText(StorageChoice choice) const;
  // Clicks an option as the user would.
  void selectOption(StorageChoice choice);
  // The folder picker that is open, if any.
  QFileDialog* folderDialog() const { return m_dialog; }
  // Writes the storage choice and closes the sheet.
  void finish();
  bool finished() const { return m_finished; }

  PillButton* backButton() const { return m_back; }
  PillButton* nextButton() const { return m_next; }
  Look::BrandHeader* brandHeader() const { return m_brand; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  QWidget* buildFeaturePage(int index);
  QWidget* buildStoragePage();
  void pickFolder(bool vault);
  void refresh();
  // After damaged settings were reset, selects a library that is still there: the one the
  // kept copy names, else the default folder.
  void preselectFoundLibrary();

  AppServices& m_services;
  AppSettings& m_settings;
  QString m_home;
  int m_step = 0;
  bool m_vaultDetected = false;
  StorageChoice m_choice = StorageChoice::defaultFolder;
  std::optional<QString> m_customFolder;
  std::optional<QString> m_vaultPath;
  bool m_finished = false;
  Look::BrandHeader* m_brand = nullptr;
  QStackedWidget* m_pages = nullptr;
  PillButton* m_back = nullptr;
  PillButton* m_next = nullptr;
  QWidget* m_dots = nullptr;
  QList<QWidget*> m_options;
  QPointer<QFileDialog> m_dialog;
};
