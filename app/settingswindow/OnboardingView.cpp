/*
 * Shows the welcome sheet: feature pages built from a static table, followed by one page that asks
 * where notes are stored. The buttons change m_step through setStep(), and refresh() then brings
 * the stack, buttons, dots and storage options in line with m_step and m_choice. Picking an option
 * or a folder changes only members of the view; finish() writes them to AppSettings, rebuilds the
 * storage and lets the sheet close. Until finish() has run, closeEvent() refuses to close.
 */
#include "app/settingswindow/OnboardingView.h"

#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QShortcut>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "app/look/BrandHeader.h"
#include "app/look/Cards.h"
#include "app/look/Controls.h"
#include "app/look/Icons.h"
#include "app/look/Look.h"
#include "app/look/Theme.h"
#include "app/look/Transition.h"
#include "app/settings/AppSettings.h"
#include "app/settings/SettingKeys.h"
#include "app/settingswindow/SettingsParts.h"
#include "app/state/AppServices.h"
#include "core/text/CanonicalPath.h"
#include "core/vault/StorageDefaults.h"
#include "platform/UserDefaults.h"

using SettingsParts::Face;

namespace {

// The mark of a page: the application icon on the first page, else the step's symbol on a
// tinted tile.
class StepMark : public QWidget {
 public:
  // The size is fixed here from useIcon alone, before it is known whether an icon can be loaded.
  // stepHeader() therefore checks showsIcon() and builds a new mark if the icon is missing.
  StepMark(const QString& symbol, bool useIcon, AppSettings& settings, QWidget* parent)
      : QWidget(parent), m_symbol(symbol), m_useIcon(useIcon), m_settings(settings) {
    setFixedSize(useIcon ? 76 : 52, useIcon ? 76 : 52);
    if (useIcon) setAccessibleName(QStringLiteral("Tamblix! Logo"));
    connect(Theme::changes(), &ThemeChanges::changed, this, qOverload<>(&QWidget::update));
  }
  bool showsIcon() const { return m_useIcon && !icon().isNull(); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    if (showsIcon()) {
      icon().paint(&p, rect().translated(-6, 0));
      return;
    }
    const QRectF tile(0, 0, 52, 52);
    QColor fill = Theme::accent();
    fill.setAlphaF(0.12f);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(tile, 14, 14);
    Icons::paint(p, Icons::glyphRect(tile.center(), 26), m_symbol, Theme::accent());
  }

 private:
  // The icon is looked up on each call, so a repaint picks up a changed appearance setting.
  QIcon icon() const { return Look::appIcon(m_settings.appearance()); }
  QString m_symbol;
  bool m_useIcon;
  AppSettings& m_settings;
};

// A screenshot filling its box, clipped to rounded corners with a faint outline.
class Screenshot : public QWidget {
 public:
  // The box is `height` tall where the page has the room; on a page whose texts wrap onto
  // more lines it gives way (down to half) rather than run into the rows below it.
  Screenshot(QPixmap image, double height, QWidget* parent)
      : QWidget(parent), m_image(std::move(image)), m_height(int(height)) {
    // Maximum makes sizeHint() the upper limit and still lets the layout shrink the box to
    // minimumSizeHint(), so a height of 300 can go down to 150. The hinted width of 0 keeps the
    // image from widening the page.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    setMaximumHeight(m_height);
  }
  QSize sizeHint() const override { return {0, m_height}; }
  QSize minimumSizeHint() const override { return {0, m_height / 2}; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath clip;
    // The half-pixel inset puts the one-pixel outline in the middle of a pixel row, so
    // antialiasing does not smear it over two.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    clip.addRoundedRect(box, 12, 12);
    p.setClipPath(clip);
    // The image is scaled until it covers the box and is then centred, so the overhang is cut
    // evenly on both sides. An image of 1600 × 1000 in a box of 480 × 240 becomes 480 × 300 and
    // loses 30 at the top and 30 at the bottom.
    const QSizeF scaled = QSizeF(m_image.size()).scaled(box.size(), Qt::KeepAspectRatioByExpanding);
    p.drawPixmap(QRectF(box.center() - QPointF(scaled.width() / 2, scaled.height() / 2), scaled),
                 m_image, QRectF(m_image.rect()));
    // The outline runs along the clip path itself; with clipping still on, its outer half would be
    // cut away.
    p.setClipping(false);
    p.setPen(QPen(Theme::ink(0.08), 1));
    p.setBrush(Qt::NoBrush);
    p.drawPath(clip);
  }

 private:
  QPixmap m_image;
  int m_height;
};

// The six page dots, the current one in the accent colour.
class PageDots : public QWidget {
 public:
  // The step is held by reference, so the dots follow the view's m_step and need only an update()
  // after a change. The int passed in must outlive this widget; a temporary would leave the
  // reference dangling.
  PageDots(const int& step, QWidget* parent) : QWidget(parent), m_step(step) {
    setObjectName(QStringLiteral("pageDots"));
    // Six dots of width 6 with five gaps of 6 make 66. paintEvent() places dot i at i × 12, so the
    // last one covers 60 to 66. Another page means changing this width too.
    setFixedSize(6 * 6 + 5 * 6, 6);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    for (int i = 0; i <= OnboardingView::storageStep; ++i) {
      p.setBrush(i == m_step ? Theme::accent() : Theme::ink(0.15));
      p.drawEllipse(QRectF(i * 12, 0, 6, 6));
    }
  }

 private:
  const int& m_step;
};

// One storage option: symbol, title and text, and a check circle; tinted while selected.
class StorageOption : public RowButton {
 public:
  StorageOption(const QString& symbol, const QString& title, QWidget* parent) : RowButton(parent) {
    setAccessibleName(title);
    row()->setContentsMargins(12, 12, 12, 12);
    row()->setSpacing(14);
    // Neither symbol gets a colour here; the setSelected(false) at the end of the constructor
    // supplies both.
    m_symbol = new SymbolIcon(symbol, 15, {}, this);
    m_symbol->setFixedSize(26, 26);
    row()->addWidget(m_symbol, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(new InkLabel(title, 0.92, Face::editor, 13, QFont::DemiBold, this));
    m_text = new InkLabel(QString(), 0.55, Face::editor, 12, QFont::Normal, this);
    m_text->setObjectName(QStringLiteral("optionText"));
    m_text->setWordWrap(true);
    texts->addWidget(m_text);
    row()->addLayout(texts, 1);
    m_check = new SymbolIcon(QStringLiteral("circle"), 16, {}, this);
    row()->addWidget(m_check, 0, Qt::AlignTop);
    seal();
    setSelected(false);
  }
  void setText(const QString& text) { m_text->setText(text); }
  QString text() const { return m_text->text(); }
  // Switches the colours, the check symbol and the background together. The state is also stored
  // as the dynamic property "selected", which makes it readable from outside through
  // QObject::property().
  void setSelected(bool selected) {
    m_selected = selected;
    setProperty("selected", selected);
    // The symbols receive functions instead of fixed colours, so the theme is asked whenever the
    // function is called. The two lambdas have different types, and the explicit std::function
    // gives both branches of the conditional a common one.
    const auto accent = [] { return Theme::accent(); };
    m_symbol->setSymbol(
        m_symbol->symbol(),
        selected ? std::function<QColor()>(accent) : [] { return Theme::ink(0.55); });
    m_check->setSymbol(
        selected ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("circle"),
        selected ? std::function<QColor()>(accent) : [] { return Theme::ink(0.3); });
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor fill = m_selected ? Theme::accent() : Theme::ink(0.04);
    if (m_selected) fill.setAlphaF(0.10f);
    QColor line = m_selected ? Theme::accent() : Theme::ink(0.08);
    if (m_selected) line.setAlphaF(0.5f);
    // Keyboard focus takes precedence over selection for the border: a focused row has the full
    // accent colour, a merely selected one the accent at half opacity.
    p.setPen(QPen(hasFocus() ? Theme::accent() : line, 1));
    p.setBrush(fill);
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
  }

 private:
  SymbolIcon* m_symbol;
  SymbolIcon* m_check;
  InkLabel* m_text;
  bool m_selected = false;
};

// The page header: mark, title and subtitle.
QWidget* stepHeader(const QString& symbol, bool firstStep, AppSettings& settings,
                    const QString& title, const QString& subtitle, QWidget* parent) {
  auto* header = new QWidget(parent);
  auto* column = new QVBoxLayout(header);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(10);
  auto* mark = new StepMark(symbol, firstStep, settings, header);
  // Without a usable icon the first page falls back to the symbol tile. The mark is rebuilt, not
  // switched over, because its constructor has already fixed the size at 76 instead of 52. This
  // happens before the layout sees the mark.
  if (firstStep && !mark->showsIcon()) {
    delete mark;
    mark = new StepMark(symbol, false, settings, header);
  }
  mark->setObjectName(QStringLiteral("stepMark"));
  column->addWidget(mark);
  auto* titleLabel = new InkLabel(title, 0.92, Face::editor, 22, QFont::Bold, header);
  titleLabel->setWordWrap(true);
  column->addWidget(titleLabel);
  auto* subtitleLabel = new InkLabel(subtitle, 0.55, Face::editor, 13, QFont::Normal, header);
  subtitleLabel->setWordWrap(true);
  column->addWidget(subtitleLabel);
  return header;
}

}  // namespace

// Returns the feature pages in display order. The table is built on the first call and kept, so
// the shortcut texts in it are also formed only once.
const QList<OnboardingView::Step>& OnboardingView::steps() {
  // NativeText writes a shortcut the way the platform does, for example Ctrl+B on Windows and
  // Linux and the Command symbol with B on macOS.
  const auto key = [](QKeyCombination c) {
    return QKeySequence(c).toString(QKeySequence::NativeText);
  };
  // The fields are positional: symbol, image name, image height, title, subtitle, then rows of
  // symbol, title and text. buildFeaturePage() turns the image name into a resource path, so
  // "capture" becomes :/Onboarding/capture.png.
  static const QList<Step> table = {
      {QStringLiteral("hand.wave.fill"),
       QStringLiteral("hauptfenster"),
       300,
       QStringLiteral("Willkommen bei Tamblix!"),
       QStringLiteral("Die ruhige Notiz-App für ADHS-Köpfe: eine Startseite mit Privat und Arbeit, "
                      "ein Vododi pro Projekt — und alles landet als Markdown-Dateien auf deiner "
                      "Platte (Obsidian-kompatibel)."),
       {{QStringLiteral("bolt.fill"), QStringLiteral("Zero Friction"),
         QStringLiteral("Gedanke → Hotkey → tippen → Enter. Fertig.")},
        {QStringLiteral("doc.plaintext"), QStringLiteral("Deine Dateien"),
         QStringLiteral("Reines Markdown in einem Ordner deiner Wahl — kein Lock-in, eine "
                        "Akzentfarbe, keine Ablenkung.")}}},
      {QStringLiteral("keyboard.fill"),
       QStringLiteral("capture"),
       240,
       QStringLiteral("Quick-Capture von überall"),
       QStringLiteral("Der globale Hotkey öffnet ein schwebendes Panel — egal, in welcher App du "
                      "gerade bist."),
       {{QStringLiteral("option"), key(Qt::ALT | Qt::Key_Space),
         QStringLiteral("Öffnet das Capture-Panel (änderbar in den Einstellungen).")},
        {QStringLiteral("arrow.right.circle.fill"), QStringLiteral("Ohne Projekt"),
         QStringLiteral("Enter → die Notiz landet auf der Seite Privat.")},
        {QStringLiteral("folder.fill.badge.plus"), QStringLiteral("Mit Projekt"),
         QStringLiteral("Projekt wählen → die Notiz landet direkt im Projekt-Vododi.")}}},
      {QStringLiteral("square.and.pencil"),
       QStringLiteral("editor"),
       240,
       QStringLiteral("Der Vododi-Editor"),
       QStringLiteral("Main- und Projekt-Vododi sind freie Stichpunkt-Editoren mit "
                      "Markdown-Styling — gerendert, aber als Klartext gespeichert."),
       {{QStringLiteral("bold"), QStringLiteral("Formatierung"),
         QStringLiteral("%1 fett, %2 kursiv, %3 Highlight — oder die Format-Leiste unten.")
             .arg(key(Qt::CTRL | Qt::Key_B), key(Qt::CTRL | Qt::Key_I), key(Qt::CTRL | Qt::Key_U))},
        {QStringLiteral("text.badge.plus"), QStringLiteral("Slash-Commands"),
         QStringLiteral("/h1–/h3 für Überschriften, /collapsible für Bereiche, /code, /tabelle und "
                        "mehr.")},
        {QStringLiteral("photo.fill"), QStringLiteral("Screenshots"),
         QStringLiteral("%1 legt Bilder aus dem Clipboard neben den Vododi und zeigt sie direkt im "
                        "Text.")
             .arg(key(Qt::CTRL | Qt::Key_V))}}},
      {QStringLiteral("folder.fill"),
       QStringLiteral("projekte"),
       240,
       QStringLiteral("Projekte in der Sidebar"),
       QStringLiteral("Jedes Projekt hat seinen eigenen Vododi. Projekte sind einfach Ordner in "
                      "deinem Speicherort."),
       {{QStringLiteral("plus.circle.fill"), QStringLiteral("Projekt hinzufügen"),
         QStringLiteral("„＋ Projekt hinzufügen“ unten in der Sidebar legt einen Ordner an.")},
        {QStringLiteral("square.stack.3d.up.fill"), QStringLiteral("Subprojekte"),
         QStringLiteral("Rechtsklick auf ein Projekt → „Neues Subprojekt…“ (verschachtelte "
                        "Ordner).")},
        {QStringLiteral("eye.slash.fill"), QStringLiteral("Aufgeräumt"),
         QStringLiteral("Rechtsklick → Ausblenden; %1–%2 springt Einträge direkt an.")
             .arg(key(Qt::CTRL | Qt::Key_1), key(Qt::CTRL | Qt::Key_9))}}},
      {QStringLiteral("doc.text.fill"),
       QStringLiteral("dateien"),
       240,
       QStringLiteral("Jede Markdown-Datei öffnen"),
       QStringLiteral("Tamblix! ist auch ein Editor für beliebige .md-Dateien — aus dem "
                      "Dateimanager, per Shortcut oder per Drag & Drop."),
       {{QStringLiteral("cursorarrow.click.2"), QStringLiteral("Dateimanager"),
         QStringLiteral("Rechtsklick auf eine .md → „Öffnen mit“ → Tamblix!. In den Einstellungen "
                        "als Standard-App festlegen.")},
        {QStringLiteral("command"), QStringLiteral("%1 & Drop").arg(key(Qt::CTRL | Qt::Key_O)),
         QStringLiteral("%1 öffnet den Datei-Dialog; Dateien auf die Sidebar ziehen geht auch.")
             .arg(key(Qt::CTRL | Qt::Key_O))},
        {QStringLiteral("macwindow.on.rectangle"), QStringLiteral("Fenster oder in der App"),
         QStringLiteral("Eigenes Editor-Fenster (auch als Tabs) oder Sidebar-Bereich „Dateien“ — "
                        "Einstellungen → Verhalten.")}}},
  };
  return table;
}

// Decides the preselected storage option first, then builds the brand row, the pages and the
// footer, and calls refresh() last because it touches all of these widgets. An initialStep outside
// the page range is moved to the nearest valid page. The window flags ask for a title bar without
// a close button.
OnboardingView::OnboardingView(AppServices& services, int initialStep, QWidget* parent)
    : QWidget(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      m_services(services),
      m_settings(services.settings()),
      m_home(m_settings.home()),
      m_step(qBound(0, initialStep, int(storageStep))) {
  setObjectName(QStringLiteral("onboardingView"));
  setWindowTitle(QStringLiteral("Willkommen"));
  // The sheet cannot grow, so longer wrapped texts take their room from the screenshot box, which
  // can shrink.
  setFixedSize(sheetWidth, sheetHeight);
  // The sheet blocks the main window and its menu, but quitting must still quit.
  auto* quit = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q), this);
  // Whichever window has the keyboard: the blocked main window's own Strg+Q does not fire.
  quit->setContext(Qt::ApplicationShortcut);
  connect(quit, &QShortcut::activated, this,
          [this] { m_services.quit(AppServices::QuitReason::user); });
  // No path is passed here, so this asks whether a vault can be found without the user naming one.
  m_vaultDetected = AppSettings::vaultDetected(std::nullopt, m_home);
  if (m_vaultDetected) {
    m_choice = StorageChoice::vault;
    // The override may be empty even though a vault was detected. finish() handles that case
    // separately by storing only the storage system.
    m_vaultPath = m_settings.vaultPathOverride();
  }
  // Runs after the detection so that a library named by the kept settings can replace the detected
  // vault as the preselection.
  preselectFoundLibrary();

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  // The brand row keeps its place on the first page but is not drawn there.
  auto* brandRow = new QWidget(this);
  auto* brandLine = new QHBoxLayout(brandRow);
  brandLine->setContentsMargins(40, 18, 40, 0);
  m_brand = new Look::BrandHeader(false, 0, brandRow);
  QSizePolicy keep = m_brand->sizePolicy();
  keep.setRetainSizeWhenHidden(true);
  m_brand->setSizePolicy(keep);
  brandLine->addWidget(m_brand);
  column->addWidget(brandRow);

  m_pages = new QStackedWidget(this);
  // The feature pages go in first and the storage page last, so a page's index in the stack equals
  // m_step. This holds as long as storageStep equals steps().size().
  for (int i = 0; i < steps().size(); ++i) m_pages->addWidget(buildFeaturePage(i));
  m_pages->addWidget(buildStoragePage());
  column->addWidget(m_pages, 1);

  auto* footer = new QWidget(this);
  auto* footerLine = new QHBoxLayout(footer);
  footerLine->setContentsMargins(40, 0, 40, 24);
  m_back = new PillButton(QStringLiteral("Zurück"), PillButton::Style::glass, footer);
  m_back->setObjectName(QStringLiteral("onboardingBack"));
  footerLine->addWidget(m_back);
  footerLine->addStretch(1);
  m_dots = new PageDots(m_step, footer);
  footerLine->addWidget(m_dots);
  footerLine->addStretch(1);
  m_next = new PillButton(QStringLiteral("Weiter"), PillButton::Style::accent, footer);
  m_next->setObjectName(QStringLiteral("onboardingNext"));
  footerLine->addWidget(m_next);
  column->addWidget(footer);
  connect(m_back, &QAbstractButton::clicked, this, [this] { setStep(m_step - 1); });
  // One button serves both purposes: it advances up to the storage page and completes the setup
  // there. refresh() changes its label to match.
  connect(m_next, &QAbstractButton::clicked, this, [this] {
    if (m_step >= storageStep)
      finish();
    else
      setStep(m_step + 1);
  });
  connect(Theme::changes(), &ThemeChanges::changed, this, qOverload<>(&QWidget::update));
  // Sets the first page, the button texts and the option texts, none of which the code above has
  // filled in.
  refresh();
}

QWidget* OnboardingView::buildFeaturePage(int index) {
  const Step& step = steps()[index];
  // The page starts without a parent; adding it to the stacked widget in the constructor hands it
  // over.
  auto* page = new QWidget;
  page->setObjectName(QStringLiteral("onboardingStep%1").arg(index));
  auto* column = new QVBoxLayout(page);
  column->setContentsMargins(40, 10, 40, 0);
  column->setSpacing(0);
  column->addWidget(
      stepHeader(step.symbol, index == 0, m_settings, step.title, step.subtitle, page));
  const QPixmap image(QStringLiteral(":/Onboarding/") + step.image + QStringLiteral(".png"));
  // If the image cannot be loaded, its spacing is left out as well, and the rows move up below the
  // header.
  if (!image.isNull()) {
    column->addSpacing(20);
    auto* shot = new Screenshot(image, step.imageHeight, page);
    shot->setObjectName(QStringLiteral("screenshot"));
    column->addWidget(shot);
  }
  column->addSpacing(24);
  for (const FeatureRow& row : step.rows) {
    auto* content = new QWidget;
    auto* line = new QHBoxLayout(content);
    line->setContentsMargins(12, 12, 12, 12);
    line->setSpacing(14);
    auto* icon = new SymbolIcon(
        row.symbol, 15, [] { return Theme::accent(); }, content);
    icon->setFixedSize(26, 26);
    line->addWidget(icon, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(new InkLabel(row.title, 0.92, Face::editor, 13, QFont::DemiBold, content));
    auto* text = new InkLabel(row.text, 0.55, Face::editor, 12, QFont::Normal, content);
    text->setWordWrap(true);
    texts->addWidget(text);
    line->addLayout(texts, 1);
    FlatCard* card = flatCard(content, 10);
    card->setParent(page);
    column->addWidget(card);
    column->addSpacing(10);
  }
  // The stretch takes up spare height, so the rows stay directly below the content above them.
  column->addStretch(1);
  return page;
}

QWidget* OnboardingView::buildStoragePage() {
  auto* page = new QWidget;
  page->setObjectName(QStringLiteral("onboardingStorage"));
  auto* column = new QVBoxLayout(page);
  column->setContentsMargins(40, 10, 40, 0);
  column->setSpacing(0);
  column->addWidget(stepHeader(
      QStringLiteral("internaldrive.fill"), false, m_settings,
      QStringLiteral("Wo sollen deine Notizen liegen?"),
      QStringLiteral("Alles wird als Markdown-Dateien gespeichert. Du kannst den Ort später in den "
                     "Einstellungen ändern."),
      page));
  column->addSpacing(24);
  // The order matters beyond the display: refresh() pairs m_options with its own list of choices
  // by index. An option added or moved here must be added or moved there too.
  const QList<std::tuple<StorageChoice, QString, QString, QString>> options = {
      {StorageChoice::defaultFolder, QStringLiteral("books.vertical.fill"),
       QStringLiteral("Bibliothek (empfohlen)"), QStringLiteral("optionDefault")},
      {StorageChoice::customFolder, QStringLiteral("folder.badge.gearshape"),
       QStringLiteral("Bibliothek an anderem Ort…"), QStringLiteral("optionCustom")},
      {StorageChoice::vault, QStringLiteral("shippingbox.fill"),
       QStringLiteral("Obsidian-Vault verbinden…"), QStringLiteral("optionVault")},
  };
  for (const auto& [choice, symbol, title, name] : options) {
    auto* option = new StorageOption(symbol, title, page);
    option->setObjectName(name);
    // The slot outlives the local list that the loop variable refers to, so it captures a copy of
    // the choice.
    const StorageChoice c = choice;
    connect(option, &QAbstractButton::clicked, this, [this, c] { selectOption(c); });
    column->addWidget(option);
    column->addSpacing(10);
    m_options.append(option);
  }
  column->addStretch(1);
  return page;
}

// Gives the description under an option, which depends on what has been picked or detected so far.
// refresh() asks for it again after each change.
QString OnboardingView::optionText(StorageChoice choice) const {
  switch (choice) {
    case StorageChoice::defaultFolder:
      return HomePath::abbreviate(m_home + u'/' + StorageDefaults::folderRoot, m_home) +
             QStringLiteral(
                 " — wird angelegt. Darin: Privat.md, Arbeit.md und "
                 "Projekte/{Projekt}/{Projekt}.md.");
    case StorageChoice::customFolder:
      // Shows the picked folder once there is one, until then an example of where the library
      // could go.
      return m_customFolder ? HomePath::abbreviate(*m_customFolder, m_home)
                            : QStringLiteral(
                                  "z. B. in einem Cloud-Ordner, damit sie auf jedem "
                                  "Computer da ist.");
    case StorageChoice::vault:
      // A known path comes first, a vault detected without a path second, and the general
      // explanation last.
      if (m_vaultPath)
        return HomePath::abbreviate(*m_vaultPath, m_home) +
               (AppSettings::vaultDetected(*m_vaultPath, m_home)
                    ? QStringLiteral(" — Projektliste aus project-map.json.")
                    : QStringLiteral(" — Projekte in Projects/{Projekt}/, Seiten in Tamblix/."));
      if (m_vaultDetected) return QStringLiteral("Erkannt: Vault mit project-map.json.");
      return QStringLiteral(
          "Bestehenden Vault wählen: Projekte als Ordner in Projects/, Seiten in "
          "Tamblix/. Deine eigenen Notizen bleiben unberührt.");
  }
  return {};
}

// Handles a click on an option. The default folder is chosen at once, while options that need a
// folder open the dialog and leave m_choice alone until a folder has been selected. Cancelling
// therefore keeps the previous choice.
void OnboardingView::selectOption(StorageChoice choice) {
  switch (choice) {
    case StorageChoice::defaultFolder:
      m_choice = choice;
      break;
    case StorageChoice::customFolder:
      // This option opens the dialog on each click, even when a folder has been picked before, so
      // that the folder can be changed.
      pickFolder(false);
      break;
    case StorageChoice::vault:
      // With a path or a detected vault there is nothing to ask, and the click selects the option
      // directly.
      if (!m_vaultPath && !m_vaultDetected)
        pickFolder(true);
      else
        m_choice = choice;
      break;
  }
  refresh();
}

// Opens a folder dialog and returns immediately; the flag decides whether the answer becomes the
// vault or the library folder.
void OnboardingView::pickFolder(bool vault) {
  // While m_dialog is set, another click does not open a second dialog.
  if (m_dialog) return;
  auto* dialog = new QFileDialog(this, QStringLiteral("Ordner wählen"));
  dialog->setFileMode(QFileDialog::Directory);
  dialog->setOption(QFileDialog::ShowDirsOnly);
  dialog->setWindowModality(Qt::WindowModal);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  m_dialog = dialog;
  // fileSelected is emitted only when the dialog is accepted, so the path and m_choice change
  // together or not at all.
  connect(dialog, &QFileDialog::fileSelected, this, [this, vault](const QString& chosen) {
    if (chosen.isEmpty()) return;
    QString path = QDir::cleanPath(chosen);
    // The length check spares the root "/", which would otherwise become an empty path.
    if (path.size() > 1 && path.endsWith(u'/')) path.chop(1);
    if (vault) {
      m_vaultPath = path;
      m_choice = StorageChoice::vault;
    } else {
      m_customFolder = path;
      m_choice = StorageChoice::customFolder;
    }
    // selectOption() has already refreshed by now, but that was before a folder was known, so the
    // new choice and path need another pass.
    refresh();
  });
  dialog->open();
}

// Moves to a page, limiting the number to the range from 0 to storageStep.
void OnboardingView::setStep(int step) {
  const int before = m_step;
  m_step = qBound(0, step, int(storageStep));
  // The stack has to switch first, because the transition below is applied to whichever page is
  // current.
  refresh();
  // A step that was limited to the page already showing plays no animation.
  if (m_step != before)
    Transition::enter(m_pages->currentWidget(), TransitionEffect::Shape::fade, Transition::pageMs);
}

// Derives the visible state from m_step, m_choice and the picked paths. Code that changes one of
// them calls this afterwards instead of touching the widgets itself, and calling it repeatedly
// does no harm.
void OnboardingView::refresh() {
  m_pages->setCurrentIndex(m_step);
  m_brand->setVisible(m_step > 0);
  m_back->setVisible(m_step > 0);
  m_next->setText(m_step >= storageStep ? QStringLiteral("Los geht's") : QStringLiteral("Weiter"));
  // The two labels differ in length, so the footer layout has to ask the button for its size
  // again.
  m_next->updateGeometry();
  // The dots read m_step through their reference and only need to be repainted.
  m_dots->update();
  // Must list the choices in the same order as the options in buildStoragePage(), since both are
  // matched by index.
  const QList<StorageChoice> choices = {StorageChoice::defaultFolder, StorageChoice::customFolder,
                                        StorageChoice::vault};
  for (int i = 0; i < m_options.size(); ++i) {
    // The cast holds because buildStoragePage() appends nothing but StorageOption objects to
    // m_options.
    auto* option = static_cast<StorageOption*>(m_options[i]);
    option->setSelected(m_choice == choices[i]);
    option->setText(optionText(choices[i]));
  }
}

// Stores the choice, marks the onboarding as completed, rebuilds the storage and closes the sheet.
// Before this point no choice made on the sheet has reached the settings.
void OnboardingView::finish() {
  AppSettings& s = m_settings;
  switch (m_choice) {
    case StorageChoice::defaultFolder:
      // Clearing the path removes a custom folder that may still be set, so that the default
      // location applies.
      s.setFolderRootPath(std::nullopt);
      s.setStorageSystem(StorageSystem::folder);
      break;
    case StorageChoice::customFolder:
      // Both places that set this choice, pickFolder() and preselectFoundLibrary(), also set
      // m_customFolder, so the path is present here.
      s.setFolderRootPath(m_customFolder);
      s.setStorageSystem(StorageSystem::folder);
      break;
    case StorageChoice::vault:
      // A picked or preselected path is stored together with the system. A vault that was only
      // detected leaves the override untouched, and with neither of the two the default library is
      // used.
      if (m_vaultPath) {
        s.setVaultPathOverride(m_vaultPath);
        s.setStorageSystem(StorageSystem::vault);
      } else if (m_vaultDetected) {
        s.setStorageSystem(StorageSystem::vault);
      } else {
        s.setFolderRootPath(std::nullopt);
        s.setStorageSystem(StorageSystem::folder);
      }
      break;
  }
  s.setHasCompletedOnboarding(true);
  // The folder chosen here is created at once.
  m_services.appState().rebuildStorage(AppState::MissingLibrary::create);
  // Has to be set before close(), because closeEvent() rejects the request while it is still
  // false.
  m_finished = true;
  close();
}

// Replaces the preselection with a library that the kept copy of the settings points to and that
// still exists on disk. It checks the vault first, then a custom folder, then the default folder;
// if none is there, the earlier preselection stays.
void OnboardingView::preselectFoundLibrary() {
  // Only after damaged settings were reset: the user has a library somewhere, and clicking
  // through must not quietly move them to an empty one.
  const UserDefaults& defaults = m_services.defaults();
  if (defaults.fileState() != UserDefaults::FileState::damaged) return;
  const QString& folderRoot = SettingKeys::folderRootPath;
  const QString& system = SettingKeys::storageSystem;
  const QString& vaultPath = SettingKeys::vaultPathOverride;
  // Without a kept copy the hash is empty, so each lookup below gives an empty string and only the
  // default folder can still match.
  const QHash<QString, QString> kept =
      defaults.keptCopy().isEmpty()
          ? QHash<QString, QString>()
          : UserDefaults::readStrings(defaults.keptCopy(), {folderRoot, system, vaultPath});
  // A remembered path counts only if the folder is there now; one on a drive that is not mounted
  // is passed over.
  auto folderThere = [](const QString& path) { return !path.isEmpty() && QFileInfo(path).isDir(); };
  const QString defaultRoot = m_home + u'/' + StorageDefaults::folderRoot;
  // The vault needs both its path and the vault system in the kept settings, so a leftover vault
  // path from someone now using a folder library does not win.
  if (kept.value(system) == toRaw(StorageSystem::vault) && folderThere(kept.value(vaultPath))) {
    m_choice = StorageChoice::vault;
    m_vaultPath = kept.value(vaultPath);
  } else if (folderThere(kept.value(folderRoot)) &&
             QFileInfo(kept.value(folderRoot)).absoluteFilePath() != defaultRoot) {
    m_choice = StorageChoice::customFolder;
    m_customFolder = kept.value(folderRoot);
  } else if (folderThere(kept.value(folderRoot)) || folderThere(defaultRoot)) {
    m_choice = StorageChoice::defaultFolder;
  }
}

void OnboardingView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  // The colour is read at each paint, so the theme connection in the constructor only has to
  // trigger an update().
  p.fillRect(rect(), Theme::panelBackground());
}

void OnboardingView::closeEvent(QCloseEvent* event) {
  // Only "Los geht's" leaves the sheet.
  if (!m_finished) {
    // An ignored close event keeps the window open, whichever way the close was requested.
    event->ignore();
    return;
  }
  QWidget::closeEvent(event);
}

void OnboardingView::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    // Accepting the event ends its handling here, so Escape neither closes the sheet nor travels
    // on to a parent widget. Other keys get the default treatment.
    event->accept();
    return;
  }
  QWidget::keyPressEvent(event);
}
