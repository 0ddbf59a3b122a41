#pragma once

#include <QColor>
#include <QHash>
#include <QPointer>
#include <QStringList>
#include <QUuid>
#include <QWidget>
#include <functional>

#include "core/graph/GraphSettings.h"

class GraphSettingsStore;
class QLineEdit;
class QScrollArea;
class QSlider;
class QSpinBox;
class QVBoxLayout;
class QVariantAnimation;
class ToggleSwitch;
class UserDefaults;

// The floating panel that edits one graph's settings in the store: the whole-vault set on the
// graph page, the set of all local graphs in the note's card. Four collapsible sections
// (filter, colour groups, display, forces) whose open flags are shared by both hosts and kept
// in the preference store. It keeps no copy of the settings: every control writes the whole
// record through the store at once, and the controls follow the store. The host paints the
// shadow and places the panel; `scale` shrinks metrics and fonts (the card's 0.92).
class GraphSettingsPanel : public QWidget {
  Q_OBJECT
 public:
  enum class Section { filter, groups, display, forces };

  GraphSettingsPanel(GraphSettingsStore& store, bool isLocal, UserDefaults& defaults,
                     std::function<void()> onAnimate, std::function<void()> onReset,
                     double scale = 1, QWidget* parent = nullptr);

  // The six colours new groups take in turn.
  static const QStringList& palette();
  static QString sectionKey(Section section);
  static bool sectionDefault(Section section);
  // The open flag as stored (its default when unset).
  static bool isOpen(const UserDefaults& defaults, Section section);

  bool isLocal() const { return m_isLocal; }
  double scale() const { return m_scale; }
  GraphSettings settings() const;
  bool isSectionOpen(Section section) const { return isOpen(m_defaults, section); }
  void setSectionOpen(Section section, bool open);

  // What the group controls do; the colour well's dialog ends in setGroupColor.
  void addGroup();
  void removeGroup(const QUuid& id);
  void setGroupColor(const QUuid& id, const QColor& color);
  void setGroupQuery(const QUuid& id, const QString& query);

  QSize sizeHint() const override;
  // A host with less room than the usual maximum height limits the panel further.
  void setHeightLimit(int limit);
  static constexpr int panelWidth = 250;
  static constexpr int maxHeight = 520;

 signals:
  // The panel's own height changed (a section opened or closed, a group came or went).
  void heightChanged();

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  struct SliderSpec;
  void build();
  void write(const GraphSettings& settings);
  void sync();
  void restyle();
  void syncGroups();
  void syncSections();
  void fitHeight();
  QWidget* section(Section section, const QString& title, QWidget* content);
  QWidget* switchRow(const QString& text, std::function<bool(const GraphSettings&)> get,
                     std::function<void(GraphSettings&, bool)> set);
  QWidget* sliderRow(const QString& text, double min, double max,
                     std::function<double(const GraphSettings&)> get,
                     std::function<void(GraphSettings&, double)> set);
  QWidget* groupRow(const GraphGroup& group, const QString& key);
  QFont font(double size, int weight) const;
  int px(double points) const;

  GraphSettingsStore& m_store;
  const bool m_isLocal;
  UserDefaults& m_defaults;
  std::function<void()> m_onAnimate;
  std::function<void()> m_onReset;
  const double m_scale;
  int m_heightLimit = 0;

  QScrollArea* m_scroll = nullptr;
  QWidget* m_content = nullptr;
  QHash<int, QWidget*> m_sectionBodies;  // each section's reveal around its body
  QHash<int, QPointer<QVariantAnimation>> m_sectionAnimations;
  QHash<int, QWidget*> m_sectionHeaders;
  QVBoxLayout* m_groupsLayout = nullptr;
  QStringList m_groupKeys;  // the rows shown, in order
  QHash<QString, QWidget*> m_groupRows;
  QHash<QString, std::function<void()>> m_rowSyncers;
  QList<std::function<void()>> m_syncers;  // each control's re-read from the store
};
