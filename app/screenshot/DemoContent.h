#pragma once

#include <QDate>
#include <QMap>
#include <QString>

// The demo vault the screenshot mode writes before the application starts: both board
// pages, three projects (one with two sub-pages and a nested project), today's daily note,
// two templates and a tool with stored data. Paths are relative to the vault root, folders
// separated by "/". Two entries follow the day they are built on (the daily note's name and
// the due date), every other date is fixed text.
namespace DemoContent {

using Files = QMap<QString, QString>;  // relative path → UTF-8 text

// The library layout: 15 files, with the layout marker.
Files library(const QDate& today);
// The flat layout of the same set: no marker, an empty "Main.md", the project folders in
// the root with "Vododi.md" as their note. Still 15 files.
Files flat(const Files& library);
// What the preparation writes: the flat set when VELLASTRO_SHOTS_FLAT is present.
Files files(const QMap<QString, QString>& environment, const QDate& today);

// The loose meeting note beside the vault ("Meeting-Notizen.md"): seven lines, 222 bytes.
QString meetingNote();

}  // namespace DemoContent
