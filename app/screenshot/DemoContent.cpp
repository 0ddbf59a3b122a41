/*
 * Supplies a made-up German note library as a map from relative path to file text, held in memory;
 * nothing here touches the disk. The texts are constants, except for the one project note whose
 * due date follows the day passed in. library() pairs texts with paths, flat() rewrites those
 * paths into a second layout, and files() picks between the two from the environment it is given.
 * Texts and paths depend on each other: links name notes by title, and flat() recognises a
 * project's main note by its file name repeating its folder.
 */
#include "app/screenshot/DemoContent.h"

#include "core/notes/DailyNotes.h"

namespace DemoContent {
namespace {

// Describes the library layout, so flat() drops it along with everything else under .tamblix/.
const QString kMarker = QStringLiteral("{\"version\": 2, \"layout\": \"library\"}\n");

const QString kArbeit = QStringLiteral(
    "→ Wochenbericht an das Team schicken\n"
    "? Wer übernimmt die Urlaubsvertretung im Dezember\n");

// The link has to match the project's name in library(), so renaming that project means changing
// this text and kDaily too. Nested lines are indented with real tabs.
const QString kPrivat = QStringLiteral(
    "→ Angebot für [[Shopify Relaunch]] fertig machen\n"
    "→ Steuerunterlagen sortieren\n"
    "\t→ Belege vom Oktober scannen\n"
    "? Lohnt sich der Jahrespass fürs Schwimmbad\n"
    "!! Versicherung bis Freitag kündigen #wichtig\n"
    "✓ Zahnarzttermin vereinbart\n"
    "---\n"
    "▾ Später\n"
    "\t→ Fahrrad zur Inspektion bringen\n"
    "\t→ Fotobuch vom Sommer gestalten\n");

// A function rather than a constant because the due date moves with the day: for 16 October it is
// 21 October, so the project never looks overdue on the day shown.
QString shopify(const QDate& today) {
  // arg() fills the %1 in the front matter. Another % followed by a digit in this text would be
  // taken as a place marker as well.
  return QStringLiteral(
             "---\n"
             "tags:\n"
             "  - project/shopify-relaunch\n"
             "  - type/vododi\n"
             "  - kunde\n"
             "status: in Arbeit\n"
             "fällig: %1\n"
             "---\n"
             "\n"
             "## Kickoff 12.09.\n"
             "→ Produktdaten als **CSV** aus dem alten Shop exportieren\n"
             "→ Zahlungsanbieter *vergleichen* und Angebote einholen\n"
             "→ Startseite an [[Website Redesign]] angleichen #design\n"
             "\t→ Farben und Schriften übernehmen\n"
             "\t→ Titelbild ==neu fotografieren==\n"
             "? Brauchen wir einen Staging-Shop\n"
             "!! Domain-Umzug mit dem Hoster klären #wichtig\n"
             "✓ Zugänge zum alten Shop erhalten\n"
             "---\n"
             "▾ Offene Fragen\n"
             "\t→ Wer pflegt künftig die Produkttexte\n"
             "\t→ Welche Versandregeln gelten für die Schweiz\n")
      .arg(DailyNoteConfig::dayKey(today.addDays(5)));
}

const QString kWebsite = QStringLiteral(
    "→ Moodboard mit dem Kunden abstimmen\n"
    "→ Navigation neu gliedern\n");

const QString kKickoff = QStringLiteral(
    "## Kickoff 03.09.\n"
    "→ Zielgruppen und Personas festhalten\n"
    "→ Zeitplan bis zum Launch skizzieren\n"
    "? Welche Seiten fallen weg\n");

const QString kIdeen = QStringLiteral(
    "→ Dunkler Modus für die Website\n"
    "→ Kundenstimmen auf der Startseite zeigen\n");

// Both links name projects that library() creates. The text itself holds no date; the day appears
// only in the file name.
const QString kDaily = QStringLiteral(
    "## Fokus\n"
    "→ Checkout-Entwurf für [[Shopify Relaunch]] prüfen\n"
    "→ Feedback zu [[Website Redesign]] einarbeiten\n"
    "## Notizen\n"
    "✓ Kaffee mit Jonas: der Kickoff steht\n");

// The entry must name the page that library() stores beside this manifest, index.html.
const QString kManifest = QStringLiteral(
    "{\n"
    "  \"name\": \"Stundenrechner\",\n"
    "  \"icon\": \"clock\",\n"
    "  \"description\": \"Start, Ende, Pause → Arbeitszeit. Merkt sich die letzten Tage.\",\n"
    "  \"entry\": \"index.html\",\n"
    "  \"permissions\": [\n"
    "    \"notes.read\"\n"
    "  ]\n"
    "}\n");

// The raw literal ends at the first closing parenthesis directly followed by a double quote, so
// the page must not contain that pair. The static result matches the default inputs: 17:30 is 1050
// minutes, less 540 for 09:00 and 30 for the pause gives 480, shown as 8:00 h. An end before the
// start counts as 0, and so does an empty time, whose NaN is replaced by 0. Adding a day puts it
// first and keeps ten.
const QString kToolPage = QStringLiteral(R"(<!doctype html>
<html lang="de">
<head>
<meta charset="utf-8">
<title>Stundenrechner</title>
<style>
  body { font-family: var(--tb-font, system-ui); background: var(--tb-bg, #111);
         color: var(--tb-fg, #eee); margin: 0; padding: 20px; }
  .row { display: flex; gap: 12px; align-items: flex-end; flex-wrap: wrap; }
  label { display: flex; flex-direction: column; font-size: 12px; opacity: .7; gap: 4px; }
  input { font: inherit; font-size: 15px; padding: 6px 8px; border-radius: 8px;
          border: 1px solid rgba(127,127,127,.35); background: transparent; color: inherit; }
  button { font: inherit; padding: 8px 14px; border: 0; border-radius: 999px;
           background: var(--tb-accent, #e8200d); color: #fff; cursor: pointer; }
  #result { font-size: 44px; font-weight: 600; margin: 18px 0 12px; }
  table { border-collapse: collapse; width: 100%; font-size: 13px; }
  td, th { text-align: left; padding: 6px 4px; border-bottom: 1px solid rgba(127,127,127,.2); }
</style>
</head>
<body>
<div class="row">
  <label>Start<input id="from" type="time" value="09:00"></label>
  <label>Ende<input id="to" type="time" value="17:30"></label>
  <label>Pause (min)<input id="pause" type="number" value="30" min="0"></label>
  <button id="add">Eintragen</button>
</div>
<div id="result">8:00 h</div>
<table><thead><tr><th>Tag</th><th>Von</th><th>Bis</th><th>Zeit</th></tr></thead>
<tbody id="days"></tbody></table>
<script>
const $ = (id) => document.getElementById(id);
const minutes = (t) => { const [h, m] = t.split(":").map(Number); return h * 60 + m; };
const show = (mins) => Math.floor(mins / 60) + ":" + String(mins % 60).padStart(2, "0") + " h";
function worked() {
  const m = minutes($("to").value) - minutes($("from").value) - Number($("pause").value || 0);
  return Math.max(0, m || 0);
}
function update() { $("result").textContent = show(worked()); }
function draw(days) {
  $("days").innerHTML = "";
  for (const d of days) {
    const tr = document.createElement("tr");
    for (const v of [d.day, d.from, d.to, show(d.mins)]) {
      const td = document.createElement("td");
      td.textContent = v;
      tr.appendChild(td);
    }
    $("days").appendChild(tr);
  }
}
async function load() { return (await tamblix.store.get("days")) || []; }
$("add").addEventListener("click", async () => {
  const day = new Date().toLocaleDateString("de-DE",
      { day: "2-digit", month: "2-digit", year: "numeric" });
  const days = [{ day, from: $("from").value, to: $("to").value, mins: worked() },
                ...(await load())].slice(0, 10);
  await tamblix.store.set("days", days);
  draw(days);
});
for (const id of ["from", "to", "pause"]) $(id).addEventListener("input", update);
update();
load().then(draw);
</script>
</body>
</html>
)");

// Uses the fields the page's draw() reads, newest first as the page stores them. The minutes
// already have a 30-minute pause taken off: 08:30 to 16:45 is 495, stored as 465. These dates are
// fixed and don't follow the day passed to library().
const QString kDays = QStringLiteral(
    "[{\"day\":\"16.10.2026\",\"from\":\"09:00\",\"to\":\"17:30\",\"mins\":480},"
    "{\"day\":\"15.10.2026\",\"from\":\"08:30\",\"to\":\"16:45\",\"mins\":465}]");

// The double-brace placeholders go into the file as they stand; nothing here fills them in, unlike
// the %1 in shopify().
const QString kMeetingTemplate = QStringLiteral(
    "---\n"
    "typ: meeting\n"
    "---\n"
    "\n"
    "## {{title}} · {{date:DD.MM.YYYY}}\n"
    "→ Teilnehmer: \n"
    "→ Ergebnisse: \n"
    "? \n");

const QString kDailyTemplate = QStringLiteral("## Fokus\n→ \n## Notizen\n");

const QString kLandingpage = QStringLiteral(
    "→ Texte für den Kopfbereich schreiben\n"
    "? Brauchen wir ein Formular für Rückrufe\n");

// Gathers a callout, a table with left, centred and right columns, inline code and a fenced block
// in one note. The fenced line starts with the same arrow as the entries but, as its text says, is
// not one.
const QString kKundenportal = QStringLiteral(
    "→ Anmeldung mit zweitem Faktor umsetzen\n"
    "→ Rechnungsübersicht als Tabelle bauen\n"
    "\n"
    "> [!warning] Vor dem Go-live\n"
    "> Datenschutzerklärung vom Kunden freigeben lassen.\n"
    "\n"
    "## Preise\n"
    "| Paket | Nutzer | Preis |\n"
    "| :--- | :---: | ---: |\n"
    "| Basis | 5 | 49 € |\n"
    "| Team | 25 | 149 € |\n"
    "\n"
    "## Technik\n"
    "Die Daten kommen aus `https://api.kundenportal-demo.de/v1`.\n"
    "\n"
    "```ts\n"
    "→ kein Eintrag: nur ein Kommentar im Code\n"
    "const kunden = await api.get(\"/kunden\");\n"
    "```\n");

}  // namespace

// Only two entries depend on the day: the daily note's file name and the due date in the Shopify
// note.
Files library(const QDate& today) {
  return {
      {QStringLiteral(".tamblix/library.json"), kMarker},
      {QStringLiteral("Arbeit.md"), kArbeit},
      {QStringLiteral("Privat.md"), kPrivat},
      {QStringLiteral("Projekte/Shopify Relaunch/Shopify Relaunch.md"), shopify(today)},
      {QStringLiteral("Projekte/Website Redesign/Website Redesign.md"), kWebsite},
      {QStringLiteral("Projekte/Website Redesign/Kickoff.md"), kKickoff},
      {QStringLiteral("Projekte/Website Redesign/Ideen.md"), kIdeen},
      {QStringLiteral("Tagesnotizen/") + DailyNoteConfig::dayKey(today) + QStringLiteral(".md"),
       kDaily},
      {QStringLiteral("Werkzeuge/Stundenrechner/tool.json"), kManifest},
      {QStringLiteral("Werkzeuge/Stundenrechner/index.html"), kToolPage},
      {QStringLiteral("Werkzeuge/Stundenrechner/data/days.json"), kDays},
      {QStringLiteral("Vorlagen/Meeting.md"), kMeetingTemplate},
      {QStringLiteral("Vorlagen/Tagesnotiz.md"), kDailyTemplate},
      {QStringLiteral("Projekte/Website Redesign/Landingpage/Landingpage.md"), kLandingpage},
      {QStringLiteral("Projekte/Kundenportal/Kundenportal.md"), kKundenportal},
  };
}

// Drops .tamblix/, lifts projects out of Projekte/ and adds an empty Main.md. Other paths, such as
// Vorlagen/Meeting.md, stay as they are.
Files flat(const Files& library) {
  Files out{{QStringLiteral("Main.md"), QString()}};
  const QString projects = QStringLiteral("Projekte/");
  for (auto it = library.constBegin(); it != library.constEnd(); ++it) {
    QString path = it.key();
    if (path.startsWith(QStringLiteral(".tamblix/"))) continue;
    if (path.startsWith(projects)) {
      QStringList pieces = path.mid(projects.size()).split(u'/', Qt::SkipEmptyParts);
      // A note named after its folder is that folder's main note and becomes Vododi.md: Website
      // Redesign/Landingpage/Landingpage.md ends in Landingpage/Vododi.md, while Website
      // Redesign/Kickoff.md keeps its name. The size check comes first because a note directly in
      // Projekte/ has no folder piece to compare with.
      if (pieces.size() >= 2 &&
          pieces.last() == pieces.at(pieces.size() - 2) + QStringLiteral(".md"))
        pieces.last() = QStringLiteral("Vododi.md");
      path = pieces.join(u'/');
    }
    // insert() replaces an existing entry, so a note lying directly in Projekte/ would overwrite a
    // top-level note of the same name.
    out.insert(path, it.value());
  }
  return out;
}

Files files(const QMap<QString, QString>& environment, const QDate& today) {
  const Files set = library(today);
  // Only the variable's presence counts: set to 0 or to nothing, it still selects the flat layout.
  return environment.contains(QStringLiteral("VELLASTRO_SHOTS_FLAT")) ? flat(set) : set;
}

// Belongs to neither layout: library() gives it no path, so the caller decides where the text
// goes.
QString meetingNote() {
  return QStringLiteral(
      "## Weekly 08.09.\n"
      "→ Launch-Termin mit dem Kunden bestätigen\n"
      "→ Testplan für den Checkout schreiben\n"
      "\t→ Zahlungsarten einzeln prüfen\n"
      "? Wer macht die Abnahme\n"
      "!! Budget für Fotos freigeben\n"
      "✓ Protokoll ist verschickt\n");
}

}  // namespace DemoContent
