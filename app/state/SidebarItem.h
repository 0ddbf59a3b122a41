#pragma once

#include <QHashFunctions>
#include <QString>

#include "app/settings/BoardPage.h"

// One thing the main window can show, and its string form: the navigation string kept
// under "lastSelection" and in the sidebar pins. Decoding is total (anything it does not
// know is the start board); the payload is kept byte for byte, never trimmed or escaped.
struct SidebarItem {
  enum class Kind { start, page, project, conflicts, file, subpage, daily, graph, tools, tool };

  Kind kind = Kind::start;
  BoardPage page = BoardPage::privat;  // only meaningful for Kind::page
  QString payload;                     // slug, file path or day key; empty for the others

  static SidebarItem start() { return {}; }
  static SidebarItem boardPage(BoardPage p) { return {Kind::page, p, {}}; }
  static SidebarItem project(const QString& slug) { return {Kind::project, {}, slug}; }
  static SidebarItem conflicts() { return {Kind::conflicts, {}, {}}; }
  static SidebarItem file(const QString& path) { return {Kind::file, {}, path}; }
  static SidebarItem subpage(const QString& path) { return {Kind::subpage, {}, path}; }
  static SidebarItem daily(const QString& dayKey) { return {Kind::daily, {}, dayKey}; }
  static SidebarItem graph() { return {Kind::graph, {}, {}}; }
  static SidebarItem tools() { return {Kind::tools, {}, {}}; }
  static SidebarItem tool(const QString& slug) { return {Kind::tool, {}, slug}; }

  // The target a navigation string names; the start board for anything unknown.
  static SidebarItem fromRaw(const QString& raw);
  // The navigation string: "start", "pg:private", "p:" + slug, …
  QString raw() const;

  // Same case and payload (the board page counts as the payload of Kind::page).
  bool operator==(const SidebarItem& other) const {
    return kind == other.kind && payload == other.payload &&
           (kind != Kind::page || page == other.page);
  }
};

inline size_t qHash(const SidebarItem& item, size_t seed = 0) {
  return qHashMulti(seed, int(item.kind), item.kind == SidebarItem::Kind::page ? int(item.page) : 0,
                    item.payload);
}
