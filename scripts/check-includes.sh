#!/usr/bin/env bash
# Checks the include rules of the layers:
#   core/      includes only core/, QtCore headers, ICU and the C/C++ standard headers;
#   platform/  never includes app/;
#   app/look, app/settings and app/state include no view folder; the look never includes the
#              state, and the settings never include the look (the look follows the settings);
#   a view folder (any other folder below app/) includes another view folder only along an
#              edge listed in VIEW_EDGES below.
# Usage: check-includes.sh SOURCE_ROOT QTCORE_INCLUDE_DIR
#        check-includes.sh --self-test QTCORE_INCLUDE_DIR   (plants wrong includes, expects a failure)
# Prints "file:line: reason" for every wrong include and exits 1 when there is one.
set -euo pipefail

# Which view folders each view folder may include: where one view embeds another. A view
# that is not listed includes no other view; "*" is every view.
declare -A VIEW_EDGES=(
  [board]="widgets"                  # the start board's cards are widgets
  [capture]="editor"                 # the capture panel writes in the editor
  [note]="editor graph"              # the note page holds the editor and the local graph card
  [outside]="editor note"            # an outside file opens in the note page's editor
  [pages]="note"                     # the pages show the note page
  [screenshot]="capture graph"       # the screenshot run stages the capture panel and graph
  [settingswindow]="sync"            # the sync tab shows the pairing of the sync service
  [sidebar]="pages sync tools"       # its new-page sheet, sync row and tool menu
  [widgets]="graph"                  # the graph widget draws the graph
  [shell]="*"                        # the shell ties all views together
)
# The layers below the views.
LOWER_LAYERS=" look settings state "

# Prints the wrong includes of app/ between its folders; returns 1 when there is one.
check_app() {
  local root="$1" bad=0
  local f line n from to allowed
  while IFS= read -r f; do
    from="${f#app/}"
    from="${from%%/*}"
    n=0
    while IFS= read -r line || [ -n "$line" ]; do
      n=$((n + 1))
      [[ "$line" =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*\"app/([^/\"]+)/[^\"]*\" ]] || continue
      to="${BASH_REMATCH[1]}"
      [ "$to" = "$from" ] && continue
      if [[ "$LOWER_LAYERS" == *" $from "* ]]; then
        if [[ "$LOWER_LAYERS" != *" $to "* ]]; then
          echo "$f:$n: app/$from includes the view folder app/$to"; bad=1
        elif [ "$from" = look ] && [ "$to" = state ]; then
          echo "$f:$n: app/look includes app/state (the look lies below the state)"; bad=1
        elif [ "$from" = settings ] && [ "$to" = look ]; then
          echo "$f:$n: app/settings includes app/look (the look follows the settings)"; bad=1
        fi
      elif [[ "$LOWER_LAYERS" != *" $to "* ]]; then
        allowed=" ${VIEW_EDGES[$from]:-} "
        if [ "$allowed" != " * " ] && [[ "$allowed" != *" $to "* ]]; then
          echo "$f:$n: view app/$from includes view app/$to (not an edge in VIEW_EDGES)"; bad=1
        fi
      fi
    done < "$root/$f"
  done < <(cd "$root" && find app -mindepth 2 -type f \( -name '*.h' -o -name '*.cpp' \) 2>/dev/null | sort)
  return $bad
}

check() {
  local root="$1" qtcore="$2" bad=0
  local f line n inc
  while IFS= read -r f; do
    n=0
    while IFS= read -r line || [ -n "$line" ]; do
      n=$((n + 1))
      [[ "$line" =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*([\"\<])([^\"\>]+)[\"\>] ]] || continue
      inc="${BASH_REMATCH[2]}"
      if [ "${BASH_REMATCH[1]}" = '"' ]; then
        if [[ "$inc" != core/* ]]; then
          echo "$f:$n: core includes \"$inc\" (only core/ may be included)"; bad=1
        fi
      elif [[ "$inc" == Q* || "$inc" == Qt*/* ]]; then
        # By name alone <QColor> looks like <QString>: only QtCore's own headers pass.
        local name="${inc#QtCore/}"
        if [[ "$inc" == Qt*/* && "$inc" != QtCore/* ]] || [ ! -e "$qtcore/$name" ]; then
          echo "$f:$n: core includes <$inc>, which is not a QtCore header"; bad=1
        fi
      fi
    done < "$root/$f"
  done < <(cd "$root" && find core -type f \( -name '*.h' -o -name '*.cpp' \) 2>/dev/null | sort)

  while IFS= read -r f; do
    n=0
    while IFS= read -r line || [ -n "$line" ]; do
      n=$((n + 1))
      if [[ "$line" =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*\"(app/[^\"]+)\" ]]; then
        echo "$f:$n: platform includes \"${BASH_REMATCH[1]}\" (platform never includes app/)"; bad=1
      fi
    done < "$root/$f"
  done < <(cd "$root" && find platform -type f \( -name '*.h' -o -name '*.cpp' \) 2>/dev/null | sort)
  check_app "$root" || bad=1
  return $bad
}

if [ "${1:-}" = "--self-test" ]; then
  qtcore="$2"
  tmp="$(mktemp -d)"
  trap 'rm -rf "$tmp"' EXIT
  mkdir -p "$tmp/core/text" "$tmp/platform" "$tmp/app/look" "$tmp/app/settings" "$tmp/app/state" \
    "$tmp/app/board" "$tmp/app/note" "$tmp/app/shell" "$tmp/app/widgets"
  printf '#pragma once\n#include <QString>\n#include "core/text/Ok.h"\n#include <unicode/ucol.h>\n' > "$tmp/core/text/Ok.h"
  printf '#include <QColor>\n' > "$tmp/core/text/Gui.cpp"
  printf '\n#include "app/state/AppState.h"\n' > "$tmp/platform/Bad.cpp"
  printf '#include "platform/UserDefaults.h"\n' > "$tmp/core/text/Up.cpp"
  # Allowed: the look on the settings, the state on the settings, a listed view edge, the
  # shell on any view, a view on the lower layers.
  printf '#include "app/settings/AppSettings.h"\n' > "$tmp/app/look/Ok.cpp"
  printf '#include "app/settings/AppSettings.h"\n' > "$tmp/app/state/Ok.cpp"
  printf '#include "app/widgets/TaskRow.h"\n#include "app/state/AppState.h"\n' > "$tmp/app/board/Ok.cpp"
  printf '#include "app/sync/SyncView.h"\n' > "$tmp/app/shell/Ok.cpp"
  # One break of each rule of app/.
  printf '#include "app/state/AppState.h"\n' > "$tmp/app/look/Up.cpp"
  printf '#include "app/look/Theme.h"\n' > "$tmp/app/settings/Up.cpp"
  printf '#include "app/terminal/TerminalSession.h"\n' > "$tmp/app/state/View.cpp"
  printf '#include "app/board/StartBoard.h"\n' > "$tmp/app/widgets/Across.cpp"
  out="$(check "$tmp" "$qtcore" || true)"
  expected=$'core/text/Gui.cpp:1: core includes <QColor>, which is not a QtCore header\ncore/text/Up.cpp:1: core includes "platform/UserDefaults.h" (only core/ may be included)\nplatform/Bad.cpp:2: platform includes "app/state/AppState.h" (platform never includes app/)
app/look/Up.cpp:1: app/look includes app/state (the look lies below the state)
app/settings/Up.cpp:1: app/settings includes app/look (the look follows the settings)
app/state/View.cpp:1: app/state includes the view folder app/terminal
app/widgets/Across.cpp:1: view app/widgets includes view app/board (not an edge in VIEW_EDGES)'
  if [ "$out" != "$expected" ]; then
    echo "self-test: the planted includes were not reported as expected:"; echo "$out"; exit 1
  fi
  echo "self-test: every planted wrong include was reported, and only those"
  exit 0
fi

# Without arguments: this repository and the system's QtCore headers.
root="${1:-$(cd "$(dirname "$0")/.." && pwd)}"
qtcore="${2:-$(ls -d /usr/include/*/qt6/QtCore 2>/dev/null | head -1)}"
check "$root" "$qtcore"
echo "include rules hold"
