#!/usr/bin/env bash
# Installs Tamblix! for the current user: the desktop entry (files and the "Schnellerfassung"
# action) and the icon, then refreshes the desktop database. Safe to run again.
# Usage: install-desktop.sh /absolute/path/to/tamblix
set -euo pipefail
program="$1"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
data="${XDG_DATA_HOME:-$HOME/.local/share}"
apps="$data/applications"
icons="$data/icons/hicolor/scalable/apps"
mkdir -p "$apps" "$icons"

case "$program" in
  *$'\n'* | *$'\r'*) echo "install-desktop.sh: a program path with a line break cannot be named in a desktop entry" >&2; exit 1 ;;
esac
# Exec quoting of the desktop entry format, in two layers. The argument goes in double
# quotes, where ", `, $ and \ take a backslash before them; "%" is doubled, as it starts a
# field code. The value is then a string, whose own escapes double every backslash: a
# backslash of the path ends as four, the other three as two backslashes and the character.
quoted="$(printf '%s' "$program" | sed -e 's/\\/\\\\\\\\/g' -e 's/["`$]/\\\\&/g' -e 's/%/%%/g')"
tmp="$(mktemp "$apps/.tamblix.XXXXXX")"
cat >"$tmp" <<ENTRY
[Desktop Entry]
Type=Application
Name=Tamblix!
Comment=Notizen und Aufgaben in Markdown
Exec="$quoted" %F
Icon=tamblix
Terminal=false
StartupNotify=true
StartupWMClass=tamblix
Categories=Office;
MimeType=text/markdown;text/x-markdown;text/plain;
Actions=capture;

[Desktop Action capture]
Name=Schnellerfassung
Exec="$quoted" --capture
ENTRY
chmod 644 "$tmp"
mv -f "$tmp" "$apps/tamblix.desktop"
install -m 644 "$here/resources/app-icon.svg" "$icons/tamblix.svg"
if command -v update-desktop-database >/dev/null; then
  update-desktop-database -q "$apps" || true
fi
