#!/usr/bin/env python3
"""Drives the real tamblix binary from outside, as a user meets it.

Runs under its own virtual X display (Xvfb, no window manager): keys and clicks through
xdotool, screenshots through ImageMagick's import, results read from the files on disk.
It never links the application's code. Usage: e2e.py BINARY SCREENSHOT_DIR FLOW...
"""
import datetime
import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

BINARY = ""
SHOTS = ""
DEADLINE = 30.0  # seconds any awaited condition may take on a loaded machine
STALL_LIMIT_MS = 1000  # the longest the window may wait on its own thread, start-up included


class Failure(Exception):
    pass


def wait_for(what, check, timeout=DEADLINE):
    end = time.monotonic() + timeout
    while True:
        value = check()
        if value:
            return value
        if time.monotonic() > end:
            raise Failure("timed out waiting for " + what)
        time.sleep(0.1)


def run(*args, check=True, env=None):
    return subprocess.run(args, check=check, capture_output=True, text=True, env=env)


class Home:
    """A throw-away HOME with its own XDG folders; the vault is the default one below it."""

    def __init__(self, name):
        self.root = tempfile.mkdtemp(prefix="tamblix-e2e-" + name + "-")
        self.home = os.path.join(self.root, "home")
        self.runtime = os.path.join(self.root, "run")
        for d in (self.home, self.runtime):
            os.makedirs(d)
        os.chmod(self.runtime, 0o700)
        self.env = dict(os.environ)
        for key in list(self.env):
            if key.startswith(("VELLASTRO_", "TAMBLIX_", "XDG_")):
                del self.env[key]
        self.env.update({
            "HOME": self.home,
            "XDG_CONFIG_HOME": os.path.join(self.home, ".config"),
            "XDG_DATA_HOME": os.path.join(self.home, ".local/share"),
            "XDG_CACHE_HOME": os.path.join(self.home, ".cache"),
            "XDG_STATE_HOME": os.path.join(self.home, ".local/state"),
            "XDG_RUNTIME_DIR": self.runtime,
            "TMPDIR": os.path.join(self.root, "tmp"),
            # No desktop bus here: nothing may reach the machine's own session or Avahi.
            "DBUS_SESSION_BUS_ADDRESS": "unix:path=" + os.path.join(self.root, "no-bus"),
            "DBUS_SYSTEM_BUS_ADDRESS": "unix:path=" + os.path.join(self.root, "no-bus"),
            "QT_QPA_PLATFORM": "xcb",
            "ASAN_OPTIONS": "detect_leaks=0",
            "SHELL": "/bin/bash",
            "LANG": "C.UTF-8",
        })
        os.makedirs(self.env["TMPDIR"])

    @property
    def vault(self):
        return os.path.join(self.home, "root/vault")

    @property
    def state_file(self):
        return os.path.join(self.env["XDG_DATA_HOME"], "Vellastro/state.json")

    @property
    def settings_file(self):
        return os.path.join(self.env["XDG_CONFIG_HOME"], "Tamblix/defaults.json")

    @property
    def library(self):
        return os.path.join(self.home, "Documents/Tamblix")

    def project(self, name, note):
        """A folder library (already set up) with one project whose note holds `note`, and
        the settings that show that project's page at start."""
        folder = os.path.join(self.library, name)
        write(os.path.join(folder, "Vododi.md"), note.encode())
        self.settings({
            "storageSystem": ("string", "folder"),
            "folderRootPath": ("string", self.library),
            "hasCompletedOnboarding": ("bool", True),
            "lastSelection": ("string", "p:" + name.lower()),
        })
        return folder

    def selection(self):
        """What the main window shows, as the program keeps it in its settings file."""
        try:
            entry = json.loads(read(self.settings_file)).get("lastSelection", {})
        except (OSError, ValueError):
            return None
        return entry.get("v")

    def settings(self, values):
        """The settings file as the program keeps it: each value with its type."""
        write(self.settings_file, json.dumps(
            {key: {"t": kind, "v": value} for key, (kind, value) in values.items()},
            indent=2).encode())

    def remove(self):
        shutil.rmtree(self.root, ignore_errors=True)


class App:
    """One running tamblix process and its main window."""

    def __init__(self, home, *args):
        self.home = home
        self.log = open(os.path.join(home.root, "app-%d.log" % time.monotonic_ns()), "w")
        self.process = subprocess.Popen([BINARY, *args], env=home.env, cwd=home.home,
                                        stdout=self.log, stderr=subprocess.STDOUT)
        self.window = wait_for("the main window", self._find_window, timeout=60)

    def _find_window(self):
        if self.process.poll() is not None:
            self.log.flush()
            with open(self.log.name, errors="replace") as f:
                tail = f.read()[-2000:]
            raise Failure("tamblix exited with %s before showing a window; its output:\n%s"
                          % (self.process.returncode, tail))
        out = run("xdotool", "search", "--onlyvisible", "--pid", str(self.process.pid),
                  "--name", "Tamblix", check=False).stdout.split()
        return out[0] if out else None

    def visible_window(self, name):
        """A shown window of this process whose title is `name` exactly, else None."""
        out = run("xdotool", "search", "--all", "--onlyvisible", "--pid", str(self.process.pid),
                  "--name", "^%s$" % name, check=False).stdout.split()
        return out[0] if out else None

    def focus(self):
        # The first start's onboarding sheet blocks the main window: keys go to the sheet then.
        sheet = run("xdotool", "search", "--onlyvisible", "--pid", str(self.process.pid),
                    "--name", "^Willkommen$", check=False).stdout.split()
        target = sheet[0] if sheet else self.window
        run("xdotool", "windowfocus", "--sync", target, check=False)

    def key(self, *keys):
        self.focus()
        run("xdotool", "key", "--clearmodifiers", "--delay", "60", *keys)

    def type(self, text):
        self.focus()
        run("xdotool", "type", "--delay", "40", text)

    def click(self, x, y):
        """A left click at a point of the window."""
        self.focus()
        run("xdotool", "mousemove", "--window", self.window, str(x), str(y), "click", "1")

    def click_text_area(self):
        """Into the note page's text, right of the sidebar and below the page's title."""
        self.click(680, 360)

    def shot(self, name):
        path = os.path.join(SHOTS, name + ".png")
        run("import", "-window", "root", path)
        return path

    def quit(self, timeout=DEADLINE):
        if self.process.poll() is None:
            self.key("ctrl+q")
        try:
            self.process.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            self.process.send_signal(signal.SIGTERM)
            self.process.wait(timeout=timeout)
            raise Failure("Strg+Q did not end the program")
        self.log.close()
        check_stalls(self.log.name)
        return self.process.returncode

    def kill(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        self.log.close()


def check_stalls(log):
    """The test build logs every turn of the main thread over 200 ms with its stack: each is
    shown, and one over the limit fails the flow."""
    with open(log, errors="replace") as f:
        stalls = [line.strip() for line in f if "stall: " in line]
    worst = 0
    for line in stalls:
        print("  " + line[:2000], flush=True)
        try:
            worst = max(worst, int(line.split("stall: ", 1)[1].split(" ", 1)[0]))
        except ValueError:
            pass
    if worst > STALL_LIMIT_MS:
        raise Failure("the window's thread stalled for %d ms (limit %d ms)" % (worst, STALL_LIMIT_MS))


def colours(path):
    return int(run("identify", "-format", "%k", path).stdout.strip() or 0)


def read(path):
    with open(path, "rb") as f:
        return f.read()


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def real_home_listing():
    home = os.path.expanduser("~")
    seen = set()
    for sub in ("", ".config", ".local/share", ".cache", ".local/state"):
        d = os.path.join(home, sub)
        if os.path.isdir(d):
            seen |= {os.path.join(sub, n) for n in os.listdir(d) if "tamblix" in n.lower() or "vellastro" in n.lower()}
    return seen


# ---- Flows --------------------------------------------------------------------------------

def flow_first_start():
    """First start on an empty HOME: the state and settings files appear, the window shows
    more than one colour, nothing lands outside the throw-away folders."""
    before = real_home_listing()
    home = Home("first")
    try:
        app = App(home)
        # Mapped is not yet painted: the start page may take a moment on a busy machine.
        shot = os.path.join(SHOTS, "first-start.png")
        try:
            wait_for("a painted first window", lambda: colours(app.shot("first-start")) >= 8)
        except Failure:
            raise Failure("the first window is (nearly) one colour: " + shot)
        if app.quit() != 0:
            raise Failure("quit with a failure code")
        wait_for("the state file", lambda: os.path.isfile(home.state_file))
        wait_for("the settings file", lambda: os.path.isfile(home.settings_file))
        after = real_home_listing()
        if after - before:
            raise Failure("wrote outside the throw-away folders: %s" % sorted(after - before))
    finally:
        home.remove()


def flow_hand_over():
    """A second `tamblix note.md` hands the file to the running window and exits 0."""
    home = Home("handover")
    try:
        app = App(home)
        note = os.path.join(home.home, "Aussen.md")
        write(note, "# Aussen\n\nVon außen geöffnet.\n".encode())
        second = subprocess.run([BINARY, note], env=home.env, cwd=home.home, timeout=60,
                                capture_output=True)
        if second.returncode != 0:
            raise Failure("the second start exited %d: %s" % (second.returncode, second.stderr.decode(errors="replace")))
        if app.process.poll() is not None:
            raise Failure("the first instance ended")
        # The running instance lists the file among its open files (kept in the settings file).
        # It opens in a window of its own (the default) or among the main window's open files;
        # either way it joins the recent documents.
        recent = os.path.join(home.env["XDG_DATA_HOME"], "recently-used.xbel")
        wait_for("the handed file among the recent documents",
                 lambda: os.path.isfile(recent) and b"Aussen.md" in read(recent))
        app.shot("hand-over")
        if app.quit() != 0:
            raise Failure("quit with a failure code")
    finally:
        home.remove()


def flow_bad_start():
    """Garbage state and settings files are kept aside; the next start reads fresh ones."""
    home = Home("bad")
    try:
        garbage = b"\x00{not json at all\xff"
        write(home.state_file, garbage)
        write(home.settings_file, garbage)
        app = App(home)
        app.shot("bad-start")
        if app.quit() != 0:
            raise Failure("quit with a failure code")

        def kept(path):
            folder, name = os.path.split(path)
            return [n for n in os.listdir(folder)
                    if n != name and n.startswith(name) and read(os.path.join(folder, n)) == garbage]
        for path in (home.state_file, home.settings_file):
            if not kept(path):
                raise Failure("the damaged file was not kept aside: " + path)
            wait_for("a fresh " + path, lambda: os.path.isfile(path) and read(path) != garbage)
        fresh = {p: read(p) for p in (home.state_file, home.settings_file)}
        app = App(home)
        app.quit()
        for path in fresh:
            if len([n for n in os.listdir(os.path.dirname(path)) if ".corrupt" in n or n.endswith(".bak")]) > 1:
                raise Failure("the fresh file was put aside again: " + path)
    finally:
        home.remove()


def flow_terminal():
    """Strg+J on a project's page opens its terminal in the project's folder: a command typed
    there writes its file into that folder."""
    home = Home("terminal")
    try:
        folder = home.project("Werft", "# Werft\n")
        app = App(home)
        app.key("ctrl+j")
        out = os.path.join(folder, "out.txt")
        # Typed at once: what arrives before the shell's prompt waits in the terminal.
        app.type("echo e2e > out.txt")
        app.key("Return")
        wait_for("out.txt in the project's folder",
                 lambda: os.path.isfile(out) and read(out) == b"e2e\n")
        app.shot("terminal")
        # Inside the terminal Strg+Q belongs to the shell; the drawer closes first.
        app.key("ctrl+shift+j")
        if app.quit() != 0:
            raise Failure("quit with a failure code")
    finally:
        home.remove()


def flow_quit_keeps_typing():
    """Strg+Q right after typing: the typed line is on disk although the autosave had no
    time to run."""
    home = Home("quit")
    try:
        folder = home.project("Werft", "# Werft\n\n")
        note = os.path.join(folder, "Vododi.md")
        app = App(home)
        app.click_text_area()
        app.key("ctrl+End")
        app.type("Zuletzt getippt")
        app.key("ctrl+q")
        app.process.wait(timeout=DEADLINE)
        app.log.close()
        if app.process.returncode != 0:
            raise Failure("quit with a failure code")
        text = read(note).decode()
        if "Zuletzt getippt" not in text:
            raise Failure("the typed line is not on disk: %r" % text)
    finally:
        home.remove()


def flow_sidebar():
    """F6 puts the keyboard into the sidebar, Up walks from the shown project to the one
    above, Return opens it; a line typed into its note is saved byte for byte, and Strg+Z
    brings the saved note back."""
    home = Home("sidebar")
    try:
        home.project("Werft", "# Werft\n")
        original = "# Leuchtturm\n\nDas Seezeichen blinkt.\n"
        note = os.path.join(home.library, "Leuchtturm", "Vododi.md")
        write(note, original.encode())
        app = App(home)
        wait_for("the Werft page", lambda: home.selection() == "p:werft")
        # The projects stand in name order: Leuchtturm above Werft, the shown one.
        app.key("F6")
        app.key("Up")
        app.key("Return")
        wait_for("the Leuchtturm page", lambda: home.selection() == "p:leuchtturm")
        app.shot("sidebar-keyboard")
        app.click_text_area()
        app.key("ctrl+End")
        app.type("Neue Zeile")
        typed = original + "Neue Zeile"
        wait_for("the typed line saved", lambda: read(note).decode(errors="replace") == typed)
        app.shot("sidebar-typed")
        # More undo steps than typing made: the surplus ones find nothing left to undo.
        for _ in range(4):
            app.key("ctrl+z")
        wait_for("the note restored by undo and autosave", lambda: read(note) == original.encode())
        if app.quit() != 0:
            raise Failure("quit with a failure code")
    finally:
        home.remove()


def flow_capture():
    """`tamblix --capture` beside the running program shows the capture panel; text typed
    there and Return lands in today's daily note."""
    home = Home("capture")
    try:
        home.project("Werft", "# Werft\n")
        app = App(home)
        second = subprocess.run([BINARY, "--capture"], env=home.env, cwd=home.home, timeout=60,
                                capture_output=True)
        if second.returncode != 0:
            raise Failure("tamblix --capture exited %d: %s" % (second.returncode, second.stderr.decode(errors="replace")))
        panel = wait_for("the capture panel", lambda: app.visible_window("Schnellerfassung"))
        # No window manager: the panel gets the keyboard by hand, as a desktop would give it.
        run("xdotool", "windowfocus", "--sync", panel, check=False)
        app.shot("capture-panel")
        run("xdotool", "type", "--delay", "40", "Milch holen e2e")
        run("xdotool", "key", "--clearmodifiers", "Return")
        name = datetime.date.today().isoformat() + ".md"

        def daily_note():
            for folder, _, files in os.walk(home.home):
                if name in files:
                    path = os.path.join(folder, name)
                    if any("Milch holen e2e" in line for line in read(path).decode(errors="replace").split("\n")):
                        return path
            return None
        wait_for("the captured line in today's daily note", daily_note)
        app.shot("capture-saved")
        if app.quit() != 0:
            raise Failure("quit with a failure code")
    finally:
        home.remove()


def flow_palette():
    """Strg+K with part of a note's name and Return shows that note; Strg+Umschalt+F with a
    word of its text finds it too."""
    home = Home("palette")
    try:
        home.project("Werft", "# Werft\n")
        write(os.path.join(home.library, "Leuchtturm", "Vododi.md"),
              "# Leuchtturm\n\nDas Seezeichen blinkt.\n".encode())
        app = App(home)

        def choose(keys, text, selection, shot):
            # The palette lists what the index holds; until the index is built a Return finds
            # nothing, so the palette is opened again until the page changes or time is up.
            def attempt():
                app.key(keys)
                app.type(text)
                app.key("Return")
                try:
                    return wait_for(selection, lambda: home.selection() == selection, timeout=5)
                except Failure:
                    app.key("Escape")
                    return False
            wait_for(selection + " through " + keys, attempt, timeout=60)
            app.shot(shot)

        choose("ctrl+k", "leucht", "p:leuchtturm", "palette-switcher")
        choose("ctrl+k", "werft", "p:werft", "palette-back")
        choose("ctrl+shift+f", "Seezeichen", "p:leuchtturm", "palette-search")
        app.quit()
    finally:
        home.remove()


def write_large_library(library):
    """A library shaped like a large real one: 60 areas of 9 projects (600 project folders),
    each project with its main note and 10 notes (6 000 notes), names in several languages and
    the same note names in many folders. Returns the notes with a name of their own."""
    areas = ["Forschung", "Research", "Recherche", "Исследования", "研究", "Kunden"]
    words = ["README", "Notizen", "Meeting", "Réunion", "Встреча", "会議", "Ideen", "Plan"]
    text = ("Die Straße wird gesperrt. The review moved. Le café ferme à midi. "
            "Встреча перенесена. 会議の議題。\n- [ ] Rechnung prüfen\n")
    unique = []
    number = 0
    for a in range(60):
        area = "%s %d" % (areas[a % len(areas)], a + 1)
        write(os.path.join(library, area, "Vododi.md"), ("# %s\n" % area).encode())
        for p in range(9):
            project = "Projekt %d-%d" % (a + 1, p + 1)
            folder = os.path.join(library, area, project)
            write(os.path.join(folder, "Vododi.md"), ("# %s\n→ läuft\n" % project).encode())
            for n in range(10):
                word = words[(n + a + p) % len(words)]
                if n >= 3:
                    number += 1
                    title = "%s %d" % (word, number)
                    unique.append((title, os.path.join(folder, title + ".md")))
                else:
                    title = word
                body = "# %s\n\n%sSiehe [[%s]] #projekt/%d\n" % (title, text, project, a)
                write(os.path.join(folder, title + ".md"), body.encode())
    return unique


def flow_large_library():
    """On a library of 600 project folders and 6 000 notes the window never waits: ten notes
    opened through the palette, the palette opened and closed from a note, a line typed and
    saved, the graph shown; no turn of the window's thread over the stall limit."""
    home = Home("large")
    try:
        unique = write_large_library(home.library)
        home.settings({
            "storageSystem": ("string", "folder"),
            "folderRootPath": ("string", home.library),
            "hasCompletedOnboarding": ("bool", True),
            "lastSelection": ("string", "p:forschung-1"),
        })
        app = App(home)
        opened = None
        for title, path in unique[::len(unique) // 10][:10]:
            def attempt():
                # Until the index is built the palette finds nothing: opened again.
                app.key("ctrl+k")
                app.type(title)
                app.key("Return")
                try:
                    return wait_for(title, lambda: home.selection() == "s:" + path, timeout=8)
                except Failure:
                    app.key("Escape")
                    return False
            wait_for("the note " + title + " through the palette", attempt, timeout=90)
            opened = path
        app.shot("large-note")
        app.key("ctrl+k")
        time.sleep(0.5)
        app.key("Escape")
        time.sleep(0.5)
        if home.selection() != "s:" + opened:
            raise Failure("the palette's open and close moved away from the note")
        before = read(opened).decode()
        app.click_text_area()
        app.key("ctrl+End")
        app.type("Zeile im großen Archiv")
        wait_for("the typed line saved", lambda: "Zeile im großen Archiv" in read(opened).decode(errors="replace"))
        if not read(opened).decode().startswith(before.rstrip("\n")[:20]):
            raise Failure("the note lost its text")
        app.key("ctrl+p")
        app.type("Graph öffnen")
        app.key("Return")
        wait_for("the graph page", lambda: home.selection() == "graph")
        time.sleep(3)
        app.shot("large-graph")
        if app.quit() != 0:
            raise Failure("quit with a failure code")
    finally:
        home.remove()


FLOWS = {
    "large_library": flow_large_library,
    "first_start": flow_first_start,
    "hand_over": flow_hand_over,
    "bad_start": flow_bad_start,
    "terminal": flow_terminal,
    "quit_keeps_typing": flow_quit_keeps_typing,
    "palette": flow_palette,
    "sidebar": flow_sidebar,
    "capture": flow_capture,
}


def start_display():
    """A private Xvfb that names its display on a pipe, so groups running side by side never
    race for a display number (as xvfb-run -a can). Without -noreset the server resets when a
    flow's program quits, and a program started during that reset fails to connect."""
    read_end, write_end = os.pipe()
    server = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-noreset", "-nolisten", "tcp",
                               "-screen", "0", "1440x900x24"], pass_fds=(write_end,),
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_end)
    number = b""
    with os.fdopen(read_end, "rb") as pipe:
        while not number.endswith(b"\n"):
            chunk = pipe.read(1)
            if not chunk:
                raise Failure("Xvfb did not start")
            number += chunk
    os.environ["DISPLAY"] = ":" + number.decode().strip()
    return server


def main():
    global BINARY, SHOTS
    BINARY, SHOTS = os.path.abspath(sys.argv[1]), sys.argv[2]
    os.makedirs(SHOTS, exist_ok=True)
    server = start_display()
    names = sys.argv[3:] or list(FLOWS)
    failed = []
    for name in names:
        start = time.monotonic()
        try:
            FLOWS[name]()
            print("PASS %s (%.1f s)" % (name, time.monotonic() - start), flush=True)
        except Exception as e:  # every flow runs, each failure is reported
            failed.append(name)
            print("FAIL %s: %s" % (name, e), flush=True)
    server.terminate()
    server.wait()
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
