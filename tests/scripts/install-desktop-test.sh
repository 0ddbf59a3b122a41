#!/usr/bin/env bash
# The desktop entry written by install-desktop.sh is valid and names the program exactly,
# whatever characters its path holds.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# The Exec key's first argument, decoded as a launcher would: the string escapes of the
# value, then the double-quoted argument's backslashes, then "%%".
first_argument() {
  python3 - "$1" <<'PY'
import sys
line = next(l for l in open(sys.argv[1], encoding="utf-8") if l.startswith("Exec="))[5:].rstrip("\n")
value, i = "", 0
escapes = {"s": " ", "n": "\n", "t": "\t", "r": "\r", "\\": "\\"}
while i < len(line):
    if line[i] == "\\" and i + 1 < len(line) and line[i + 1] in escapes:
        value += escapes[line[i + 1]]; i += 2
    else:
        value += line[i]; i += 1
assert value.startswith('"'), value
arg, i = "", 1
while value[i] != '"':
    if value[i] == "\\":
        i += 1
    arg += value[i]; i += 1
print(arg.replace("%%", "%"), end="")
PY
}

status=0
for name in 'tamblix' 'mit Leerzeichen/tamblix' 'back\slash/tamblix' 'quote"s/tamblix' \
            'dollar$HOME/tamblix' 'back`tick`/tamblix' '100%/tamblix' 'ä ö/tamblix' 'a\\b\"c/tamblix'; do
  program="/opt/$name"
  data="$work/data"
  rm -rf "$data"
  XDG_DATA_HOME="$data" bash "$here/scripts/install-desktop.sh" "$program"
  entry="$data/applications/tamblix.desktop"
  if ! out="$(desktop-file-validate "$entry" 2>&1)" || [ -n "$out" ]; then
    echo "FAIL [$program]: desktop-file-validate: $out"
    status=1
    continue
  fi
  got="$(first_argument "$entry")"
  if [ "$got" != "$program" ]; then
    echo "FAIL [$program]: Exec names [$got]"
    status=1
  fi
done
# A line break cannot be written into the entry: refused, nothing half-written.
if XDG_DATA_HOME="$work/nl" bash "$here/scripts/install-desktop.sh" $'/opt/a\nb' 2>/dev/null; then
  echo "FAIL: a path with a line break was accepted"
  status=1
fi
[ "$status" = 0 ] && echo "install-desktop: all entries valid"
exit "$status"
