#pragma once

#include <QColorDialog>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

#include "app/widgets/HTMLWidgetEditor.h"
#include "app/widgets/WidgetEnv.h"
#include "core/board/Dashboard.h"
#include "core/tools/Tools.h"

class QComboBox;
class QLineEdit;
class QVBoxLayout;

// The style popover's content for one card ("Gestalten"): its looks, its two size switches
// and the options of its kind. Every control writes at once through the store's widget
// update; nothing is confirmed or undone here. The card is looked up by id on every store
// change and the controls take the stored values in place, never rebuilt, so a title being
// typed keeps its focus. A card that is no longer in the layout shows nothing.
class WidgetSettingsView : public QWidget {
  Q_OBJECT
 public:
  WidgetSettingsView(WidgetEnv env, const QString& widgetId, QWidget* parent = nullptr);
  ~WidgetSettingsView() override;

  const QString& widgetId() const { return m_widgetId; }

  // ---- Hooks --------------------------------------------------------------------------
  // The AI change block of a custom widget; the tool builder fills it. None: no block.
  using AIBlockFactory = std::function<QWidget*(const Tool&, const WidgetEnv&, QWidget* parent)>;
  static AIBlockFactory& aiBlock();
  // Shows a file in the file manager; FileReveal::reveal unless a test stands in.
  static std::function<bool(const QString& path)>& revealer();

  // ---- Reading and writing --------------------------------------------------------------
  std::optional<WidgetInstance> current() const;
  // The stored text, else the default (never stored in advance).
  QString option(const QString& key, const QString& fallback) const;
  // On only for exactly "1"; the default when absent.
  bool flag(const QString& key, bool fallback) const;
  void write(const std::function<void(WidgetInstance&)>& change);
  void setOption(const QString& key, const QString& value);
  void setFlag(const QString& key, bool on);

  // ---- Parts, for the popover and for tests ---------------------------------------------
  // The control of a label ("Kopfzeile zeigen", "Fläche", "Farbe: Blau", "Eigene Farbe",
  // "Titel", "HTML bearbeiten …", …); none when this kind has no such control.
  QWidget* control(const QString& label) const { return m_controls.value(label); }
  QStringList controlLabels() const { return m_order; }
  // The open child dialogs (HTML editor, colour dialog); clicks into them keep the popover.
  QList<QWidget*> dialogs() const;
  HTMLWidgetEditor* htmlEditor() const { return m_editor; }
  QColorDialog* colorDialog() const { return m_colorDialog; }
  // Opens the HTML editor of the card's tool; none when the tool is missing.
  HTMLWidgetEditor* openEditor();

 signals:
  void dialogOpened();

 private:
  void build(const WidgetInstance& widget);
  void buildLooks(QVBoxLayout* box, const WidgetInstance& widget);
  void buildSize(QVBoxLayout* box, const WidgetInstance& widget);
  void buildOptions(QVBoxLayout* box, const WidgetInstance& widget);
  void buildToolPicker(QVBoxLayout* box);
  void buildCustom(QVBoxLayout* box);
  void fillToolPicker();
  void rebuildCustom();
  void sync();
  void addControl(const QString& label, QWidget* control);
  void addPicker(QVBoxLayout* box, const QString& label, const QString& key,
                 const QString& fallback, const QList<std::pair<QString, QString>>& values,
                 bool segmented);
  void addToggle(QVBoxLayout* box, const QString& label, const QString& key, bool fallback);
  void openColorDialog();
  QWidget* dialogParent() const;

  WidgetEnv m_env;
  QString m_widgetId;
  std::optional<WidgetKind> m_kind;
  QMap<QString, QWidget*> m_controls;
  QStringList m_order;
  QList<std::function<void()>> m_syncs;
  QComboBox* m_toolPicker = nullptr;
  QWidget* m_custom = nullptr;
  QVBoxLayout* m_customBox = nullptr;
  bool m_customBuilt = false;
  std::optional<QString> m_customSlug;  // the tool the custom controls are for; none: missing
  QPointer<HTMLWidgetEditor> m_editor;
  QPointer<QColorDialog> m_colorDialog;
};
