#!/usr/bin/env bash
# Checks the include rules of the layers:
#   core/      includes only core/, QtCore headers, ICU and the C/C++ standard headers;
#   platform/  never includes app/.
# Usage: check-includes.sh SOURCE_ROOT QTCORE_INCLUDE_DIR
#        check-includes.sh --self-test QTCORE_INCLUDE_DIR   (plants wrong includes, expects a failure)
# Prints "file:line: reason" for every wrong include and exits 1 when there is one.
set -euo pipefail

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
  return $bad
}

if [ "${1:-}" = "--self-test" ]; then
  qtcore="$2"
  tmp="$(mktemp -d)"
  trap 'rm -rf "$tmp"' EXIT
  mkdir -p "$tmp/core/text" "$tmp/platform"
  printf '#pragma once\n#include <QString>\n#include "core/text/Ok.h"\n#include <unicode/ucol.h>\n' > "$tmp/core/text/Ok.h"
  printf '#include <QColor>\n' > "$tmp/core/text/Gui.cpp"
  printf '\n#include "app/state/AppState.h"\n' > "$tmp/platform/Bad.cpp"
  printf '#include "platform/UserDefaults.h"\n' > "$tmp/core/text/Up.cpp"
  out="$(check "$tmp" "$qtcore" || true)"
  expected=$'core/text/Gui.cpp:1: core includes <QColor>, which is not a QtCore header\ncore/text/Up.cpp:1: core includes "platform/UserDefaults.h" (only core/ may be included)\nplatform/Bad.cpp:2: platform includes "app/state/AppState.h" (platform never includes app/)'
  if [ "$out" != "$expected" ]; then
    echo "self-test: the planted includes were not reported as expected:"; echo "$out"; exit 1
  fi
  echo "self-test: the three planted includes were reported"
  exit 0
fi

# Without arguments: this repository and the system's QtCore headers.
root="${1:-$(cd "$(dirname "$0")/.." && pwd)}"
qtcore="${2:-$(ls -d /usr/include/*/qt6/QtCore 2>/dev/null | head -1)}"
check "$root" "$qtcore"
echo "include rules hold"
