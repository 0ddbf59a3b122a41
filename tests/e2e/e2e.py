#!/usr/bin/env python3
"""Drives the real tamblix binary from outside, as a user meets it on a desktop.

Usage: e2e.py BINARY SCREENSHOT_DIR FLOW...

Each flow runs in a desktop session of its own (class Session): a private Xvfb display, the
jwm window manager (focus, stacking, and a system tray through its <Dock/>), a private D-Bus
session bus with gnome-keyring's Secret Service on it, and a throw-away HOME with its own XDG
folders. Keys and clicks go through xdotool, screenshots through ImageMagick's import, results
are read from the files on disk. The harness never links the application's code.

Writing a flow: one function `flow_NAME(s)` taking the Session, listed in FLOWS and in the
flow list of tests/CMakeLists.txt (one ctest test per flow, label e2e). Raise Failure to fail;
the harness then prints the last screenshot's path and the program's output. Helpers:

  s.home                     the throw-away folders: .vault, .library, .state_file,
                             .settings_file, .settings({key: (type, value)}) (the whole file),
                             .update({...}) (some values), .stored() (key to value),
                             .project(name, text), .selection() (the shown page)
  s.start(*args)             starts tamblix, waits for its main window; returns an App
  s.run_app(*args)           runs a second tamblix to its end (a hand-over); CompletedProcess
  s.window(name, pid=None)   a shown window whose title is `name` exactly, else None
  s.wait_window(name)        the same, waited for
  s.stacking()               the managed windows, bottom to top (_NET_CLIENT_LIST_STACKING)
  s.active()                 the focused window (_NET_ACTIVE_WINDOW), else None
  s.geometry(win)            (x, y, width, height) of a window on the screen
  s.mapped(win)              whether the window is shown (viewable)
  s.tray_icons()             the windows docked in the system tray
  s.click_tray(icon, button) a left (1) or right (3) click on a tray icon
  s.click(win, x, y, button) a click at a point of a window
  s.key(win, *keys), s.type(win, text)  keys and text to a window, activated first
  s.shot(name, win=None)     a screenshot of the screen (or one window); returns its path
  s.text(shot), s.codes(shot)  the bright words (OCR) and the QR codes in a screenshot
  s.locate(shot, word)       the centre of a word in a screenshot (OCR), e.g. a button's label
  s.blocks(shot, colour)     solid blocks of one colour in a screenshot (buttons, switches)
  s.colour_at(shot, x, y)    one pixel's colour
  http(method, port, path, body, token)  a request to 127.0.0.1; (status, parsed JSON or None)
  answers(port, path, token) the status of a GET there, 0 while nothing listens
  free_port()                a TCP port on 127.0.0.1 nobody listens on now
  app.key/.type/.click/.shot/.quit/.wait  the same for the main window of one App
  wait_for(what, check)      polls `check` until it gives a true value; read(path), write(path)

Everything the session starts carries its mark in the environment; teardown ends the session
and fails the flow when any process with that mark still runs.
"""
import base64
import ctypes
import datetime
import json
import os
import re
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time
from http.client import HTTPConnection

BINARY = ""
SHOTS = ""
DEADLINE = 30.0  # seconds any awaited condition may take on a loaded machine
SCREEN = (1440, 900)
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


def run(*args, check=True, env=None, timeout=60):
    return subprocess.run(args, check=check, capture_output=True, text=True, env=env,
                          timeout=timeout)


def read(path):
    with open(path, "rb") as f:
        return f.read()


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def http(method, port, path, body=None, token=None, timeout=20):
    """One request to the program's sync server on 127.0.0.1: (status, JSON answer or None)."""
    connection = HTTPConnection("127.0.0.1", port, timeout=timeout)
    headers = {"Content-Type": "application/json"}
    if token:
        headers["Authorization"] = "Bearer " + token
    try:
        connection.request(method, path, body=json.dumps(body) if body is not None else None,
                           headers=headers)
        answer = connection.getresponse()
        data = answer.read()
        try:
            return answer.status, json.loads(data)
        except ValueError:
            return answer.status, None
    finally:
        connection.close()


def answers(port, path="/v1/hello", token=None):
    """The status of a GET to the sync server, 0 while nothing listens there."""
    try:
        return http("GET", port, path, token=token)[0]
    except OSError:
        return 0


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def colours(path):
    return int(run("identify", "-format", "%k", path).stdout.strip() or 0)


class Home:
    """A throw-away HOME with its own XDG folders; the vault is the default one below it."""

    def __init__(self, root):
        self.root = root
        self.home = os.path.join(root, "home")
        self.runtime = os.path.join(root, "run")
        for d in (self.home, self.runtime, os.path.join(root, "tmp")):
            os.makedirs(d)
        os.chmod(self.runtime, 0o700)
        self.env = {key: value for key, value in os.environ.items()
                    if not key.startswith(("VELLASTRO_", "TAMBLIX_", "XDG_", "DBUS_", "DISPLAY",
                                           "WAYLAND_", "QT_", "DESKTOP_STARTUP_ID",
                                           "GNOME_KEYRING", "SSH_AUTH_SOCK"))}
        self.env.update({
            "HOME": self.home,
            "XDG_CONFIG_HOME": os.path.join(self.home, ".config"),
            "XDG_DATA_HOME": os.path.join(self.home, ".local/share"),
            "XDG_CACHE_HOME": os.path.join(self.home, ".cache"),
            "XDG_STATE_HOME": os.path.join(self.home, ".local/state"),
            "XDG_RUNTIME_DIR": self.runtime,
            "TMPDIR": os.path.join(root, "tmp"),
            # The machine's system bus (Avahi) stays out of reach.
            "DBUS_SYSTEM_BUS_ADDRESS": "unix:path=" + os.path.join(root, "no-bus"),
            "QT_QPA_PLATFORM": "xcb",
            "ASAN_OPTIONS": "detect_leaks=0",
            "SHELL": "/bin/bash",
            "LANG": "C.UTF-8",
        })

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

    def project(self, name, note, extra=None):
        """A folder library (already set up) with one project whose note holds `note`, and
        the settings that show that project's page at start; `extra` adds settings."""
        folder = os.path.join(self.library, name)
        write(os.path.join(folder, "Vododi.md"), note.encode())
        values = {
            "storageSystem": ("string", "folder"),
            "folderRootPath": ("string", self.library),
            "hasCompletedOnboarding": ("bool", True),
            "lastSelection": ("string", "p:" + name.lower()),
        }
        values.update(extra or {})
        self.settings(values)
        return folder

    def stored(self):
        """The settings file as a map of key to value, {} while it is missing or damaged."""
        try:
            return {k: e.get("v") for k, e in json.loads(read(self.settings_file)).items()}
        except (OSError, ValueError, AttributeError):
            return {}

    def selection(self):
        """What the main window shows, as the program keeps it in its settings file."""
        return self.stored().get("lastSelection")

    def settings(self, values):
        """The settings file as the program keeps it: each value with its type."""
        write(self.settings_file, json.dumps(
            {key: {"t": kind, "v": value} for key, (kind, value) in values.items()},
            indent=2).encode())

    def update(self, values):
        """Changes some values of the settings file, keeping the others as they are."""
        try:
            entries = json.loads(read(self.settings_file))
        except (OSError, ValueError):
            entries = {}
        entries.update({key: {"t": kind, "v": value} for key, (kind, value) in values.items()})
        write(self.settings_file, json.dumps(entries, indent=2).encode())


class App:
    """One running tamblix process and its main window."""

    def __init__(self, session, *args):
        self.s = session
        self.log_path = os.path.join(session.root, "app-%d.log" % time.monotonic_ns())
        self.log = open(self.log_path, "w")
        self.strict_from = 0  # where in the log the stall limit starts to hold
        self.process = subprocess.Popen([BINARY, *args], env=session.env, cwd=session.home.home,
                                        stdout=self.log, stderr=subprocess.STDOUT)
        session.apps.append(self)
        self.window = wait_for("the main window", self._find_window, timeout=60)

    def output(self):
        self.log.flush()
        with open(self.log_path, errors="replace") as f:
            return f.read()

    def _find_window(self):
        if self.process.poll() is not None:
            raise Failure("tamblix exited with %s before showing a window; its output:\n%s"
                          % (self.process.returncode, self.output()[-3000:]))
        return self.s.window("Tamblix!", self.process.pid)

    def visible_window(self, name):
        """A shown window of this process whose title is `name` exactly, else None."""
        return self.s.window(name, self.process.pid)

    def target(self):
        # The first start's onboarding sheet blocks the main window: keys go to the sheet then.
        return self.visible_window("Willkommen") or self.window

    def focus(self):
        self.s.activate(self.target())

    def key(self, *keys):
        self.s.key(self.target(), *keys)

    def type(self, text):
        self.s.type(self.target(), text)

    def click(self, x, y, button=1):
        """A click at a point of the main window."""
        self.s.click(self.window, x, y, button)

    def click_text_area(self):
        """Into the note page's text, right of the sidebar and below the page's title."""
        self.click(680, 360)

    def shot(self, name, win=None):
        return self.s.shot(name, win)

    def wait(self, timeout=DEADLINE):
        """Waits for the program's end; its exit code."""
        try:
            self.process.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            raise Failure("the program did not end")
        return self.process.returncode

    def quit(self, timeout=DEADLINE):
        """Strg+Q and the program's exit code."""
        if self.process.poll() is None:
            self.key("ctrl+q")
        try:
            self.process.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            raise Failure("Strg+Q did not end the program")
        self.log.flush()
        check_stalls(self.log_path, self.strict_from)
        return self.process.returncode

    def stalls_count_from_now(self):
        """Turns logged so far are shown but no longer fail the flow: for a flow whose start-up
        is known to wait longer than the limit while what it tests must not."""
        self.log.flush()
        self.strict_from = os.path.getsize(self.log_path)

    def stop(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        self.log.close()


class Xlib:
    """The few Xlib calls no command-line tool offers (the owner of a selection)."""

    def __init__(self, display):
        self.lib = ctypes.CDLL("libX11.so.6")
        self.lib.XOpenDisplay.restype = ctypes.c_void_p
        self.lib.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.lib.XInternAtom.restype = ctypes.c_ulong
        self.lib.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
        self.lib.XGetSelectionOwner.restype = ctypes.c_ulong
        self.lib.XGetSelectionOwner.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        self.lib.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self.display = display

    def selection_owner(self, name):
        d = self.lib.XOpenDisplay(self.display.encode())
        if not d:
            return 0
        try:
            return self.lib.XGetSelectionOwner(d, self.lib.XInternAtom(d, name.encode(), 0))
        finally:
            self.lib.XCloseDisplay(d)


def check_stalls(log, strict_from=0):
    """The test build logs every turn of the main thread over 200 ms with its stack: each is
    shown, and one over the limit fails the flow (those before `strict_from` bytes of the log
    are shown only)."""
    with open(log, "rb") as f:
        head = f.read(strict_from).decode(errors="replace")
        tail = f.read().decode(errors="replace")
    worst = 0
    for part, counts in ((head, False), (tail, True)):
        for line in (line.strip() for line in part.splitlines() if "stall: " in line):
            print("  " + ("" if counts else "(not counted) ") + line[:2000], flush=True)
            # The logging category ("tamblix.stall: stall: 1600 ms ...") says "stall: " too.
            measured = re.search(r"stall: (\d+) ms", line)
            if counts and measured:
                worst = max(worst, int(measured.group(1)))
    if worst > STALL_LIMIT_MS:
        raise Failure("the window's thread stalled for %d ms (limit %d ms)" % (worst, STALL_LIMIT_MS))


JWMRC = """<?xml version="1.0"?>
<JWM>
  <Tray x="0" y="-1" height="32" autohide="off" layer="above">
    <Spacer/>
    <Dock/>
  </Tray>
  <FocusModel>click</FocusModel>
  <Desktops width="1" height="1"/>
  <MoveMode>opaque</MoveMode>
  <ResizeMode>opaque</ResizeMode>
</JWM>
"""

# A session bus that starts nothing on demand: every service on it is one the harness started.
BUS_CONFIG = """<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:path=%s</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
"""


class Session:
    """A private desktop for one flow: Xvfb, jwm with a tray, a session bus with gnome-keyring,
    a throw-away HOME. Use as a context manager; leaving it ends everything it started."""

    def __init__(self, name):
        self.name = name
        self.root = tempfile.mkdtemp(prefix="tamblix-e2e-" + name + "-")
        self.home = Home(self.root)
        self.mark = "TAMBLIX_E2E_SESSION_MARK=" + os.path.basename(self.root)
        self.env = dict(self.home.env)
        key, value = self.mark.split("=", 1)
        self.env[key] = value
        self.services = []  # (name, Popen), in start order
        self.apps = []
        self.last_shot = None
        self.display = None

    # ---- start and end ----

    def __enter__(self):
        try:
            self._start_display()
            self._start_window_manager()
            self._start_bus()
            self._start_keyring()
        except BaseException:
            self._end()
            raise
        return self

    def __exit__(self, kind, error, trace):
        survivors = self._end()
        if survivors and kind is None:
            raise Failure("left running after the session: " + "; ".join(survivors))
        if survivors:
            print("left running after the session: " + "; ".join(survivors), flush=True)
        if kind is None:
            shutil.rmtree(self.root, ignore_errors=True)
        return False

    def _popen(self, name, args, **kw):
        process = subprocess.Popen(args, env=self.env, **kw)
        self.services.append((name, process))
        return process

    def _start_display(self):
        """Xvfb names its display on a pipe, so sessions side by side never race for a number.
        Without -noreset the server resets when the last client leaves, and a program started
        during that reset fails to connect."""
        read_end, write_end = os.pipe()
        self._popen("Xvfb", ["Xvfb", "-displayfd", str(write_end), "-noreset", "-nolisten", "tcp",
                             "-screen", "0", "%dx%dx24" % SCREEN], pass_fds=(write_end,),
                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        number = b""
        with os.fdopen(read_end, "rb") as pipe:
            while not number.endswith(b"\n"):
                chunk = pipe.read(1)
                if not chunk:
                    raise Failure("Xvfb did not start")
                number += chunk
        self.display = ":" + number.decode().strip()
        self.env["DISPLAY"] = self.display
        self.xlib = Xlib(self.display)

    def _start_window_manager(self):
        rc = os.path.join(self.root, "jwmrc")
        write(rc, JWMRC.encode())
        self._popen("jwm", ["jwm", "-f", rc], stdout=subprocess.DEVNULL,
                    stderr=open(os.path.join(self.root, "jwm.log"), "w"))
        # Qt looks for the tray once, when the program starts: the dock must be there first.
        wait_for("the window manager's tray",
                 lambda: self.xlib.selection_owner("_NET_SYSTEM_TRAY_S0") and
                 self.xlib.selection_owner("WM_S0"))

    def _start_bus(self):
        config = os.path.join(self.root, "session-bus.conf")
        socket = os.path.join(self.root, "bus")
        write(config, (BUS_CONFIG % socket).encode())
        bus = self._popen("dbus-daemon", ["dbus-daemon", "--config-file=" + config, "--nofork",
                                          "--nopidfile", "--print-address=1"],
                          stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        address = bus.stdout.readline().decode().strip()
        if not address:
            raise Failure("dbus-daemon did not start")
        self.env["DBUS_SESSION_BUS_ADDRESS"] = address

    def _start_keyring(self):
        keyring = self._popen("gnome-keyring-daemon",
                              ["gnome-keyring-daemon", "--foreground", "--unlock",
                               "--components=secrets"],
                              stdin=subprocess.PIPE, stdout=subprocess.DEVNULL,
                              stderr=open(os.path.join(self.root, "keyring.log"), "w"))
        keyring.stdin.write(b"e2e-throw-away")
        keyring.stdin.close()
        wait_for("the Secret Service on the session bus", lambda: b"boolean true" in subprocess.run(
            ["dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus",
             "/org/freedesktop/DBus", "org.freedesktop.DBus.NameHasOwner",
             "string:org.freedesktop.secrets"], env=self.env, capture_output=True).stdout)

    def _end(self):
        """Ends the programs, then the services in reverse order; names what survived."""
        for app in self.apps:
            app.stop()
        for name, process in reversed(self.services):
            if process.poll() is None:
                process.terminate()
                try:
                    process.wait(timeout=5)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait()
        survivors = []
        mark = self.mark.encode() + b"\0"
        deadline = time.monotonic() + 5
        while True:
            survivors = []
            for pid in os.listdir("/proc"):
                if not pid.isdigit():
                    continue
                try:
                    if mark in read("/proc/%s/environ" % pid):
                        survivors.append((int(pid), read("/proc/%s/cmdline" % pid)))
                except OSError:
                    pass
            if not survivors or time.monotonic() > deadline:
                break
            time.sleep(0.1)
        for pid, _ in survivors:
            try:
                os.kill(pid, signal.SIGKILL)
            except OSError:
                pass
        return ["%d %s" % (pid, cmd.replace(b"\0", b" ").decode(errors="replace").strip())
                for pid, cmd in survivors]

    # ---- programs ----

    def start(self, *args):
        return App(self, *args)

    def run_app(self, *args, timeout=60):
        return subprocess.run([BINARY, *args], env=self.env, cwd=self.home.home, timeout=timeout,
                              capture_output=True)

    # ---- windows ----

    def x(self, *args, check=False):
        return run(*args, check=check, env=self.env)

    def window(self, name, pid=None):
        """A shown window whose title is `name` exactly (of process `pid` when given)."""
        args = ["xdotool", "search", "--all", "--onlyvisible"]
        if pid:
            args += ["--pid", str(pid)]
        out = self.x(*args, "--name", "^%s$" % re.escape(name)).stdout.split()
        return out[0] if out else None

    def wait_window(self, name, pid=None, timeout=DEADLINE):
        return wait_for("the window " + name, lambda: self.window(name, pid), timeout)

    def _root_ids(self, prop):
        out = self.x("xprop", "-root", prop).stdout
        return [int(w, 16) for w in re.findall(r"0x[0-9a-fA-F]+", out.split("#", 1)[-1])]

    def stacking(self):
        """The managed windows, bottom to top, as decimal ids (xdotool's form). jwm keeps
        _NET_CLIENT_LIST_STACKING top first, where other window managers list it bottom first."""
        return [str(w) for w in reversed(self._root_ids("_NET_CLIENT_LIST_STACKING"))]

    def active(self):
        ids = self._root_ids("_NET_ACTIVE_WINDOW")
        return str(ids[0]) if ids and ids[0] else None

    def geometry(self, win):
        out = self.x("xwininfo", "-id", str(win)).stdout
        value = lambda label: int(re.search(label + r":\s+(-?\d+)", out).group(1))
        return (value("Absolute upper-left X"), value("Absolute upper-left Y"), value("Width"),
                value("Height"))

    def mapped(self, win):
        return "IsViewable" in self.x("xwininfo", "-id", str(win)).stdout

    def tray_icons(self):
        """The windows docked in the tray (the owner of the tray selection embeds them)."""
        dock = self.xlib.selection_owner("_NET_SYSTEM_TRAY_S0")
        if not dock:
            return []
        out = self.x("xwininfo", "-children", "-id", str(dock)).stdout
        return [str(int(w, 16)) for w in re.findall(r"^\s+(0x[0-9a-f]+)", out, re.M)]

    def click_tray(self, icon, button=1):
        _, _, w, h = self.geometry(icon)
        self.x("xdotool", "mousemove", "--window", icon, str(w // 2), str(h // 2), "click",
               str(button), check=True)

    def activate(self, win):
        # Through the window manager (_NET_ACTIVE_WINDOW), as a click on the window would.
        self.x("xdotool", "windowactivate", "--sync", str(win))

    def click(self, win, x, y, button=1):
        self.x("xdotool", "mousemove", "--window", str(win), str(x), str(y), "click", str(button),
               check=True)

    def key(self, win, *keys):
        if win:
            self.activate(win)
        self.x("xdotool", "key", "--clearmodifiers", "--delay", "60", *keys, check=True)

    def type(self, win, text):
        if win:
            self.activate(win)
        self.x("xdotool", "type", "--delay", "40", text, check=True)

    def shot(self, name, win=None):
        """A screenshot of the whole screen, or of one window; its path."""
        path = os.path.join(SHOTS, "%s-%s.png" % (self.name, name))
        self.x("import", "-window", str(win or "root"), path)
        self.last_shot = path
        return path

    def text(self, shot, threshold=70):
        """The bright words of a screenshot (the dark look's text), read by OCR, lower-cased.
        Only the brightest pixels count: text on a coloured card reads as well as on the page.
        A light card behind white text wants a higher `threshold`."""
        plain = shot[:-4] + "-ocr.png"
        self.x("convert", shot, "-colorspace", "gray", "-threshold", "%d%%" % threshold,
               "-negate", plain)
        return self.x("tesseract", plain, "-", "--psm", "3").stdout.lower()

    def locate(self, shot, word, threshold=45, region=None):
        """The centre of the first word of a screenshot that starts with `word` (OCR, case
        ignored), else None: how a flow finds a labelled button it has no other way to see.
        `region` (x, y, width, height) limits the search to part of the shot."""
        plain = shot[:-4] + "-ocr.png"
        # Twice the size reads small labels far more reliably.
        self.x("convert", shot, "-colorspace", "gray", "-resize", "200%", "-threshold",
               "%d%%" % threshold, "-negate", plain)
        for line in self.x("tesseract", plain, "-", "--psm", "11", "tsv").stdout.splitlines()[1:]:
            cells = line.split("\t")
            if len(cells) == 12 and cells[11].lower().startswith(word.lower()):
                x, y, w, h = map(int, cells[6:10])
                centre = ((x + w // 2) // 2, (y + h // 2) // 2)
                if region and not (region[0] <= centre[0] < region[0] + region[2] and
                                   region[1] <= centre[1] < region[1] + region[3]):
                    continue
                return centre
        return None

    def blocks(self, shot, colour, fuzz=4):
        """The solid blocks of one colour ("rgb(r,g,b)") in a screenshot, largest first, as
        (x, y, width, height): how a flow finds a button or switch it has no other way to see."""
        out = self.x("convert", shot, "-alpha", "off", "-fuzz", "%d%%" % fuzz, "-fill", "black",
                     "+opaque", colour, "-fill", "white", "-opaque", colour, "-define",
                     "connected-components:verbose=true", "-connected-components", "4",
                     "null:").stdout
        found = []
        for line in out.splitlines():
            m = re.match(r"\s*\d+: (\d+)x(\d+)\+(\d+)\+(\d+) \S+ (\d+) (?:srgb|gray)\((255|255,255,255)\)", line)
            if m:
                w, h, x, y, area = map(int, m.groups()[:5])
                found.append((area, (x, y, w, h)))
        return [box for _, box in sorted(found, reverse=True)]

    def colour_at(self, shot, x, y):
        """The colour of one pixel of a screenshot, as "rgb(r,g,b)"."""
        out = self.x("convert", shot, "-format", "%%[pixel:p{%d,%d}]" % (x, y), "info:").stdout
        m = re.search(r"\((\d+),(\d+),(\d+)", out)
        return "rgb(%s,%s,%s)" % m.groups() if m else out.strip()

    def codes(self, shot):
        """The texts of the QR codes in a screenshot (zbarimg)."""
        out = self.x("zbarimg", "--quiet", "--raw", shot).stdout
        return [line for line in out.splitlines() if line]


def real_home_listing():
    home = os.path.expanduser("~")
    seen = set()
    for sub in ("", ".config", ".local/share", ".cache", ".local/state"):
        d = os.path.join(home, sub)
        if os.path.isdir(d):
            seen |= {os.path.join(sub, n) for n in os.listdir(d) if "tamblix" in n.lower() or "vellastro" in n.lower()}
    return seen


# ---- Flows --------------------------------------------------------------------------------

def flow_first_start(s):
    """First start on an empty HOME: the onboarding, clicked through with the mouse, sets up
    the default library on disk; the start board greets; the state and settings files say
    the onboarding is done; nothing lands outside the throw-away folders."""
    before = real_home_listing()
    home = s.home
    app = s.start()
    sheet = wait_for("the onboarding sheet", lambda: app.visible_window("Willkommen"))
    # "Weiter" five times, then "Los geht's" in its place: the footer's right-hand button.
    _, _, width, height = s.geometry(sheet)
    for step in range(6):
        s.click(sheet, width - 40 - 45, height - 24 - 16)
        if step < 5:
            time.sleep(0.4)  # the page change's short animation
    wait_for("the onboarding closed", lambda: not app.visible_window("Willkommen"))
    # The library's folders come at once; its pages are written when they get text.
    for name in (".tamblix", "Projekte"):
        wait_for(name + " in the default library",
                 lambda: os.path.isdir(os.path.join(home.library, name)))
    stored = wait_for("the onboarding stored as done",
                      lambda: home.stored().get("hasCompletedOnboarding") and home.stored())
    if stored.get("storageSystem", "folder") != "folder" or \
            stored.get("folderRootPath", home.library) != home.library:
        raise Failure("the library stored is not the default one: %r" % stored)
    # Every salutation the card has by the hour: the run may fall at night.
    greetings = ("gute nacht", "guten morgen", "hallo", "guten abend")
    # The greeting card's sky is lighter by day: its white text is read at several levels.

    def greeted():
        shot = app.shot("first-start", app.window)
        return any(g in s.text(shot, level) for level in (70, 80, 90) for g in greetings)

    wait_for("the start board's greeting", greeted)
    if app.quit() != 0:
        raise Failure("quit with a failure code")
    wait_for("the state file", lambda: os.path.isfile(home.state_file))
    json.loads(read(home.state_file))  # whole, readable JSON
    after = real_home_listing()
    if after - before:
        raise Failure("wrote outside the throw-away folders: %s" % sorted(after - before))


def flow_hand_over(s):
    """A second `tamblix note.md` hands the file to the running program and exits 0. In
    window mode the file's own window comes up, active and above the main window; in "in der
    App" mode the main window shows the file's page."""
    home = s.home
    home.project("Werft", "# Werft\n")
    app = s.start()
    s.activate(app.window)
    note = os.path.join(home.home, "Aussen.md")
    write(note, "# Aussen\n\nVon außen geöffnet.\n".encode())

    def hand(path):
        second = s.run_app(path)
        if second.returncode != 0:
            raise Failure("the second start exited %d: %s" % (second.returncode, second.stderr.decode(errors="replace")))
        if app.process.poll() is not None:
            raise Failure("the first instance ended")

    def in_front(own, what):
        wait_for(what + ": the file's window active", lambda: s.active() == own)
        stacking = s.stacking()
        if app.window not in stacking or own not in stacking or \
                stacking.index(own) < stacking.index(app.window):
            raise Failure(what + ": the file's window is not above the main window: %s" % stacking)

    hand(note)
    own = s.wait_window("Aussen", app.process.pid)
    in_front(own, "a new window")
    app.shot("hand-over-window")
    # The user goes back to the main window and hands the same file over again: its open
    # window comes forward once more.
    s.activate(app.window)
    wait_for("the main window active", lambda: s.active() == app.window)
    hand(note)
    in_front(own, "the open window")
    app.shot("hand-over-again")
    recent = os.path.join(home.env["XDG_DATA_HOME"], "recently-used.xbel")
    wait_for("the handed file among the recent documents",
             lambda: os.path.isfile(recent) and b"Aussen.md" in read(recent))

    # "in der App": the page shows in the main window, which comes forward.
    other = os.path.join(home.home, "Innen.md")
    write(other, "# Innen\n".encode())
    if app.quit() != 0:
        raise Failure("quit with a failure code")
    home.update({"externalFileMode": ("string", "inApp")})
    app = s.start()
    hand(other)
    wait_for("the file's page in the main window",
             lambda: (home.selection() or "").startswith("f:") and home.selection().endswith("Innen.md"))
    wait_for("the main window active", lambda: s.active() == app.window)
    if s.window("Innen", app.process.pid):
        raise Failure("the file opened in a window of its own in \"in der App\" mode")
    app.shot("hand-over-in-app")
    if app.quit() != 0:
        raise Failure("quit with a failure code")


def flow_bad_start(s):
    """Garbage state and settings files are kept aside under the names their stores use; the
    first start runs on fresh files, and the second start reads the fresh values and exits 0."""
    home = s.home
    garbage = b"\x00{not json at all\xff"
    write(home.state_file, garbage)
    write(home.settings_file, garbage)
    app = s.start()
    app.shot("bad-start")
    if app.quit() != 0:
        raise Failure("quit with a failure code")
    names = {home.state_file: r"state\.json\.corrupt-\d{4}-\d{2}-\d{2}",
             home.settings_file: r"defaults\.json\.damaged-\d{8}-\d{6}"}
    for path, pattern in names.items():
        folder = os.path.dirname(path)
        kept = [n for n in os.listdir(folder) if re.fullmatch(pattern, n)]
        if len(kept) != 1 or read(os.path.join(folder, kept[0])) != garbage:
            raise Failure("the damaged file was not kept aside as %s: %s" % (pattern, os.listdir(folder)))
        wait_for("a fresh " + path, lambda: os.path.isfile(path) and read(path) != garbage)
        json.loads(read(path))
    # The fresh settings with a library of the user's: the second start must read them and
    # show that project's page without the first start's onboarding.
    folder = os.path.join(home.library, "Werft")
    write(os.path.join(folder, "Vododi.md"), b"# Werft\n")
    home.update({"storageSystem": ("string", "folder"),
                 "folderRootPath": ("string", home.library),
                 "hasCompletedOnboarding": ("bool", True),
                 "lastSelection": ("string", "p:werft")})
    app = s.start()
    time.sleep(1)
    if app.visible_window("Willkommen"):
        raise Failure("the second start ignored the fresh settings: the onboarding shows")
    if home.selection() != "p:werft":
        raise Failure("the second start did not keep the fresh selection: %r" % home.selection())
    app.shot("bad-start-second")
    if app.quit() != 0:
        raise Failure("the second start quit with a failure code")
    for path, pattern in names.items():
        if len([n for n in os.listdir(os.path.dirname(path)) if re.fullmatch(pattern, n)]) != 1:
            raise Failure("the fresh file was put aside again: " + path)


def flow_terminal(s):
    """Strg+J on a project's page opens its terminal in the project's folder: a command typed
    there writes its file into that folder."""
    folder = s.home.project("Werft", "# Werft\n")
    app = s.start()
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


def type_into_new_project(s, words):
    """A project "Werft" whose note is "# Werft" and an empty line; the program started and
    `words` typed at the note's end. Returns the program and the note's path."""
    note = os.path.join(s.home.project("Werft", "# Werft\n\n"), "Vododi.md")
    app = s.start()
    app.click_text_area()
    app.key("ctrl+End")
    app.type(words)
    return app, note


def flow_quit_keeps_typing(s):
    """Strg+Q right after typing: the typed line is on disk although the autosave had no
    time to run."""
    app, note = type_into_new_project(s, "Zuletzt getippt")
    app.key("ctrl+q")
    if app.wait() != 0:
        raise Failure("quit with a failure code")
    text = read(note).decode()
    if "Zuletzt getippt" not in text:
        raise Failure("the typed line is not on disk: %r" % text)


def flow_sidebar(s):
    """F6 puts the keyboard into the sidebar, Up walks from the shown project to the one
    above, Return opens it; a line typed into its note is saved byte for byte, and Strg+Z
    brings the saved note back."""
    home = s.home
    home.project("Werft", "# Werft\n")
    original = "# Leuchtturm\n\nDas Seezeichen blinkt.\n"
    note = os.path.join(home.library, "Leuchtturm", "Vododi.md")
    write(note, original.encode())
    app = s.start()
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


def flow_capture(s):
    """`tamblix --capture` beside the running program shows the capture panel; text typed
    there and Return lands in today's daily note."""
    home = s.home
    home.project("Werft", "# Werft\n")
    app = s.start()
    second = s.run_app("--capture")
    if second.returncode != 0:
        raise Failure("tamblix --capture exited %d: %s" % (second.returncode, second.stderr.decode(errors="replace")))
    panel = wait_for("the capture panel", lambda: app.visible_window("Schnellerfassung"))
    app.shot("capture-panel")
    s.type(panel, "Milch holen e2e")
    s.key(None, "Return")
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


def flow_palette(s):
    """Strg+K with part of a note's name and Return shows that note; Strg+Umschalt+F with a
    word of its text finds it too. Each is typed once, right after the keys that open the
    palette: a key that lands anywhere but in the palette's field fails the flow."""
    home = s.home
    werft = os.path.join(home.project("Werft", "# Werft\n"), "Vododi.md")
    leuchtturm = os.path.join(home.library, "Leuchtturm", "Vododi.md")
    write(leuchtturm, "# Leuchtturm\n\nDas Seezeichen blinkt.\n".encode())
    app = s.start()
    # The palette lists what the index holds; a user waits for the program to settle.
    wait_for("the program idle with its index built", lambda: idle(app.process.pid), timeout=60)

    def choose(keys, text, selection, shot):
        # Typed ahead as a fast typist does: the letters follow the opening keys at once,
        # before the palette has had a turn of its own.
        s.activate(app.window)
        s.x("xdotool", "key", "--clearmodifiers", "--delay", "5", keys, *text, "Return",
            check=True)
        wait_for(selection + " through " + keys, lambda: home.selection() == selection,
                 timeout=10)
        app.shot(shot)

    choose("ctrl+k", "leucht", "p:leuchtturm", "palette-switcher")
    choose("ctrl+k", "werft", "p:werft", "palette-back")
    choose("ctrl+shift+f", "Seezeichen", "p:leuchtturm", "palette-search")
    app.quit()
    for note, text in ((werft, b"# Werft\n"),
                       (leuchtturm, "# Leuchtturm\n\nDas Seezeichen blinkt.\n".encode())):
        if read(note) != text:
            raise Failure("keys meant for the palette reached a note: %r" % read(note))


def flow_tray(s):
    """The tray icon: a left click hides the program's windows and the icon stays; a second
    left click brings the main window back; the icon's menu "Beenden" quits."""
    # A library set up already: the first start's onboarding sheet would take the focus the
    # flow gives the main window whenever it comes up after it.
    s.home.project("Werft", "# Werft\n")
    app = s.start()
    icon = wait_for("the tray icon", lambda: (s.tray_icons() or [None])[0])
    s.activate(app.window)
    wait_for("the main window active", lambda: s.active() == app.window)
    s.click_tray(icon)
    wait_for("the main window hidden", lambda: not s.mapped(app.window))
    time.sleep(0.5)  # a wrongly hidden icon goes at once; give it the time to go
    if icon not in s.tray_icons() or not s.mapped(icon):
        raise Failure("the tray icon went away with the windows")
    app.shot("tray-hidden")
    s.click_tray(icon)
    wait_for("the main window back", lambda: s.mapped(app.window))
    app.shot("tray-shown")
    # The menu opens at the pointer and takes the keyboard: Up wraps to its last entry.
    s.click_tray(icon, 3)
    time.sleep(0.5)
    app.shot("tray-menu")
    s.key(None, "Up", "Return")
    if app.wait() != 0:
        raise Failure("\"Beenden\" in the tray menu quit with a failure code")


def flow_window_geometry(s):
    """With resizable windows on, a size given to the main window survives Strg+Q and the
    next start."""
    s.home.project("Werft", "# Werft\n", {"resizableWindow": ("bool", True)})
    app = s.start()
    _, _, width, height = s.geometry(app.window)
    wanted = (width - 180, height - 120)
    s.x("xdotool", "windowsize", "--sync", app.window, str(wanted[0]), str(wanted[1]))
    wait_for("the new size", lambda: s.geometry(app.window)[2:] == wanted, timeout=10)
    app.shot("geometry-resized")
    if app.quit() != 0:
        raise Failure("quit with a failure code")
    app = s.start()
    time.sleep(0.5)  # the window settles at its restored size
    if s.geometry(app.window)[2:] != wanted:
        raise Failure("the size after the restart is %s, not %s" % (s.geometry(app.window)[2:], wanted))
    app.quit()


def open_settings(s, app, tab):
    """The settings window (Strg+,) on the tab named `tab` in its sidebar."""
    app.key("ctrl+comma")
    settings = s.wait_window("Einstellungen", app.process.pid)
    where = wait_for("the tab " + tab, lambda: s.locate(s.shot("settings", settings), tab))

    def shown():
        # A click while the window is still being set up may get lost: again until the
        # page's heading (right of the sidebar, at the top) names the tab.
        s.click(settings, *where)
        time.sleep(0.5)
        heading = s.locate(s.shot("settings", settings), tab, region=(190, 0, 400, 50))
        return heading is not None
    wait_for("the settings tab " + tab, shown)
    return settings


def flow_sync_keychain(s):
    """Sync on and a Secret Service running: the program starts, a phone pairs over 127.0.0.1
    with the code from the sync page's QR image, and after a restart its token still opens
    the library (the token lives in the keychain only)."""
    port = free_port()
    # The main window opens on its sync page ("conflicts").
    s.home.project("Werft", "# Werft\n", {"syncEnabled": ("bool", True),
                                           "syncPort": ("int", str(port)),
                                           "lastSelection": ("string", "conflicts")})
    app = s.start()
    wait_for("the sync server", lambda: answers(port) == 200)
    button = wait_for("the button \"Code erzeugen\"",
                      lambda: s.locate(s.shot("sync-page", app.window), "erzeugen"))
    s.click(app.window, *button)
    uri = wait_for("a pairing QR code on the sync page",
                   lambda: [c for c in s.codes(s.shot("sync-qr", app.window))
                            if c.startswith("tamblo://pair")])[0]
    fields = dict(re.findall(r"[?&]([a-z])=([^&]*)", uri))
    if int(fields["p"]) != port:
        raise Failure("the QR code names port %s, not %d" % (fields["p"], port))
    status, answer = http("POST", port, "/v1/pair", {"code": fields["c"], "deviceId": "e2e-phone",
                                                     "deviceName": "E2E-Handy"})
    if status != 200 or not answer or len(answer.get("token", "")) != 64:
        raise Failure("pairing answered %d %r" % (status, answer))
    token = answer["token"]
    if http("GET", port, "/v1/manifest", token=token)[0] != 200:
        raise Failure("the fresh token does not open the library")
    if token in read(s.home.settings_file).decode(errors="replace"):
        raise Failure("the token landed in the settings file")
    if app.quit() != 0:
        raise Failure("quit with a failure code")
    app = s.start()
    wait_for("the sync server after the restart", lambda: answers(port) == 200)
    wait_for("the token accepted after the restart",
             lambda: answers(port, "/v1/manifest", token) == 200)
    if http("GET", port, "/v1/manifest", token="0" * 64)[0] == 200:
        raise Failure("a made-up token opens the library")
    if app.quit() != 0:
        raise Failure("quit with a failure code after the restart")


# The default look's accent colour (settings "accentHex" E8200D): the fill of accent buttons
# and of switches that are on.
ACCENT = "rgb(232,32,13)"


def flow_capture_shrinks(s):
    """Quick capture on the real display: two lines typed (Umschalt+Eingabe between) grow the
    panel; Return submits and hides it; opened again, it is as high as the empty field's
    panel was."""
    s.home.project("Werft", "# Werft\n")
    app = s.start()
    if s.run_app("--capture").returncode != 0:
        raise Failure("tamblix --capture failed")
    panel = wait_for("the capture panel", lambda: app.visible_window("Schnellerfassung"))
    time.sleep(0.5)
    empty = s.geometry(panel)[3]
    s.type(panel, "Erste Zeile")
    s.key(None, "shift+Return")
    s.type(None, "Zweite Zeile")
    wait_for("the panel grown by a line", lambda: s.geometry(panel)[3] > empty, timeout=10)
    app.shot("capture-grown")
    s.key(None, "Return")
    wait_for("the panel hidden after submitting", lambda: not app.visible_window("Schnellerfassung"))
    if s.run_app("--capture").returncode != 0:
        raise Failure("tamblix --capture failed")
    panel = wait_for("the capture panel again", lambda: app.visible_window("Schnellerfassung"))
    time.sleep(0.5)
    app.shot("capture-again")
    try:
        wait_for("the panel back at the empty field's height",
                 lambda: s.geometry(panel)[3] == empty, timeout=5)
    except Failure:
        raise Failure("the panel reopened %d high, the empty one was %d" % (s.geometry(panel)[3], empty))
    s.key(None, "Escape")
    app.quit()


def idle(pid, span=1.0):
    """True when the process used under a twentieth of a core over `span` seconds."""
    def cpu():
        with open("/proc/%d/stat" % pid) as f:
            fields = f.read().rsplit(")", 1)[1].split()
        return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")
    before = cpu()
    time.sleep(span)
    return cpu() - before < span / 20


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


def flow_large_library(s):
    """On a library of 600 project folders and 6 000 notes the window never waits: ten notes
    opened through the palette, the palette opened and closed from a note, a line typed and
    saved, the graph shown; no turn of the window's thread over the stall limit."""
    home = s.home
    unique = write_large_library(home.library)
    home.settings({
        "storageSystem": ("string", "folder"),
        "folderRootPath": ("string", home.library),
        "hasCompletedOnboarding": ("bool", True),
        "lastSelection": ("string", "p:forschung-1"),
    })
    app = s.start()
    # The start-up's turns count as well: the folders are listed off the window's thread.
    wait_for("the program idle with its index built", lambda: idle(app.process.pid), timeout=120)
    seen = s.text(app.shot("large-start"))
    if "nicht gefunden" in seen or "forschung 1" not in seen:
        raise Failure("the last page (Forschung 1) was not restored; the window read:\n" + seen)
    opened = None
    # Titles xdotool can type on any keyboard map; the others stay in the library.
    typeable = [(title, path) for title, path in unique if title.isascii()]
    for number, (title, path) in enumerate(typeable[::len(typeable) // 10][:10]):
        app.key("ctrl+k")
        app.type(title)
        time.sleep(0.3)
        # A title the index does not know is offered as a new project: Return would make one.
        # Once the first note is found the index is in place for the others.
        if number == 0:
            seen = s.text(app.shot("large-palette"))
            if "anlegen" in seen or "neues projekt" in seen:
                raise Failure("the palette offers to create %s instead of opening it" % title)
        app.key("Return")
        wait_for("the note " + title + " through the palette",
                 lambda: home.selection() == "s:" + path, timeout=15)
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
    wait_for("the typed line saved",
             lambda: "Zeile im großen Archiv" in read(opened).decode(errors="replace"))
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


def switches(s, shot):
    """The switches of a window shot as (x, y, on): the centre of each white knob, and whether
    the track left of it holds the accent colour (a switch that is on has its knob right)."""
    found = []
    for x, y, w, h in s.blocks(shot, "rgb(255,255,255)", fuzz=3):
        if 8 <= w <= 16 and 8 <= h <= 16 and abs(w - h) <= 2:
            colour = s.colour_at(shot, max(0, x - 4), y + h // 2)
            on = [abs(a - b) <= 40 for a, b in zip(map(int, re.findall(r"\d+", colour)), (232, 32, 13))]
            found.append((x + w // 2, y + h // 2, all(on)))
    return sorted(found, key=lambda sw: sw[1])


def flow_behaviour_switches(s):
    """The settings window's "Verhalten" tab at its default size: every switch can be reached
    with the mouse wheel and toggled with a click. A first pass turns every switch on, a
    second turns each off once; then all nine of them are off in the settings file."""
    s.home.project("Werft", "# Werft\n")
    app = s.start()
    settings = open_settings(s, app, "Verhalten")
    _, _, width, height = s.geometry(settings)

    def sweep(turn_on, name):
        """Scrolls from the top to the bottom, clicking each switch that is not yet as
        wanted; the number of clicks."""
        s.x("xdotool", "mousemove", "--window", settings, str(width * 2 // 3), str(height // 2),
            "click", "--repeat", "30", "4")
        clicked, last, page = 0, None, 0
        while True:
            time.sleep(0.3)
            shot = s.shot("%s-%d" % (name, page), settings)
            for x, y, on in switches(s, shot):
                if on != turn_on and 0 < y < height:
                    s.click(settings, x, y)
                    clicked += 1
                    time.sleep(0.2)
            shot = s.shot("%s-%d" % (name, page), settings)
            if last is not None and read(shot) == read(last):
                return clicked
            last = shot.replace(".png", "-seen.png")
            shutil.copy(shot, last)
            s.x("xdotool", "mousemove", "--window", settings, str(width * 2 // 3),
                str(height // 2), "click", "--repeat", "3", "5")
            page += 1
            if page > 20:
                raise Failure("the tab never reached its end")

    sweep(True, "behaviour-on")
    turned_off = sweep(False, "behaviour-off")
    keys = ("resizableWindow", "externalFilesAsTabs", "showFormatBar")
    stored = s.home.stored()
    keyboard = json.loads(base64.b64decode(stored.get("editorKeyboard", "") or "e30=") or b"{}")
    values = {k: stored.get(k) for k in keys}
    values.update(keyboard)
    if turned_off != 9 or len(values) != 9 or any(values.values()):
        raise Failure("%d switches turned off by mouse; the settings say %r" % (turned_off, values))
    app.quit()


def flow_outside_append(s):
    """A line appended to the open note by another program while the user types, before the
    autosave: the save finds it on disk, both texts end up in the file and on screen, and the
    next key still lands after the typed word."""
    app, note = type_into_new_project(s, "Getippt")
    time.sleep(0.1)
    # Appended the way a shell does, into the same file (no replacement).
    s.x("sh", "-c", 'printf "Von draussen\\n" >> "$1"', "sh", note, check=True)
    time.sleep(2.0)  # past the autosave (0.8 s) and the watcher's report (0.5 s + 0.3 s)
    both = b"# Werft\n\nGetippt\nVon draussen\n"
    if read(note) != both:
        raise Failure("on disk after the autosave: %r" % read(note))

    def both_shown():
        words = s.text(app.shot("outside-append", app.window))
        return words if "getippt" in words and "draussen" in words else None
    words = wait_for("both lines on screen", both_shown)
    if words.index("getippt") > words.index("draussen"):
        raise Failure("the typed line is shown after the appended one: %r" % words)
    app.type("!")
    wait_for("the next key saved after the typed word",
             lambda: read(note) == b"# Werft\n\nGetippt!\nVon draussen\n")
    if app.quit() != 0:
        raise Failure("quit with a failure code")


def flow_link_tag_clicks(s):
    """On a line whose link brackets are hidden, clicks on the right-hand part of a tag's and
    a link's drawn text (as far right as their last column of ink) open the search for the
    tag and the linked note; a click just past the tag only places the caret."""
    s.home.project("Hafen", "# Hafen\n\nText mit [[Werft]] und #tag\n\nEnde\n")
    write(os.path.join(s.home.library, "Werft", "Vododi.md"), b"# Werft\n")
    app = s.start()

    def words(shot):
        """Each word OCR reads in a window shot with its box (x, y, width, height)."""
        plain = shot[:-4] + "-boxes.png"
        s.x("convert", shot, "-colorspace", "gray", "-resize", "200%", "-threshold", "45%",
            "-negate", plain)
        found = []
        for row in s.x("tesseract", plain, "-", "--psm", "11", "tsv").stdout.splitlines()[1:]:
            cells = row.split("\t")
            if len(cells) == 12 and cells[11].strip():
                found.append((cells[11], tuple(int(v) // 2 for v in cells[6:10])))
        return found

    def line_shown():
        found = words(app.shot("link-tag-line", app.window))
        boxes = {word: box for word, box in found if box[0] > 300}  # right of the sidebar
        # The sidebar lists its projects a moment after the page shows.
        listed = any(word == "Hafen" and box[0] < 300 for word, box in found)
        return found if listed and all(w in boxes for w in ("mit", "und", "#tag", "Ende")) else None
    found = wait_for("the line with the link and the tag, and the project in the sidebar",
                     line_shown)
    boxes = {word: box for word, box in found if box[0] > 300}
    sidebar_hafen = next(box for word, box in found if word == "Hafen" and box[0] < 300)
    tag, ende = boxes["#tag"], boxes["Ende"]
    y = tag[1] + tag[3] // 2
    tag_right = tag[0] + tag[2]  # just past the tag's last column of ink
    # The link's ink is red: its columns between "mit" and "und".
    left, right = boxes["mit"][0] + boxes["mit"][2], boxes["und"][0]
    band = s.x("convert", s.last_shot, "-crop", "%dx%d+%d+%d" % (right - left, tag[3], left, tag[1]),
               "+repage", "txt:-").stdout
    red = [int(m.group(1)) + left for m in re.finditer(
        r"^(\d+),\d+: \((\d+),(\d+),(\d+)", band, re.M)
        if int(m.group(2)) > 150 and int(m.group(3)) < 90 and int(m.group(4)) < 90]
    if not red:
        raise Failure("no red link between 'mit' and 'und'")
    link_right = max(red) + 1

    def away_from_the_line():
        # With the caret on the line its syntax is shown and a click there edits it.
        app.click(ende[0] + ende[2] // 2, ende[1] + ende[3] // 2)
        app.key("ctrl+End")
        time.sleep(0.3)

    def search_open():
        shot = app.shot("link-tag-search", app.window)
        return any("zeile" in s.text(shot, level) for level in (45, 60))

    for x in (tag_right - 1, tag_right - 3, tag_right - 6):
        away_from_the_line()
        app.click(x, y)
        wait_for("the search for #tag after a click %d px left of its end" % (tag_right - x),
                 search_open, timeout=10)
        app.key("Escape")
        wait_for("the search closed", lambda: not search_open(), timeout=10)
    away_from_the_line()
    app.click(tag_right + 5, y)
    time.sleep(1.0)
    if search_open():
        raise Failure("a click past the tag opened the search")
    for x in (link_right - 1, link_right - 4):
        away_from_the_line()
        app.click(x, y)
        wait_for("the linked note after a click %d px left of the link's end" % (link_right - x),
                 lambda: s.home.selection() == "p:werft", timeout=10)
        app.click(sidebar_hafen[0] + sidebar_hafen[2] // 2, sidebar_hafen[1] + sidebar_hafen[3] // 2)
        wait_for("back on the note", lambda: s.home.selection() == "p:hafen", timeout=10)
        time.sleep(0.5)
    if app.quit() != 0:
        raise Failure("quit with a failure code")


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
    "tray": flow_tray,
    "window_geometry": flow_window_geometry,
    "sync_keychain": flow_sync_keychain,
    "capture_shrinks": flow_capture_shrinks,
    "behaviour_switches": flow_behaviour_switches,
    "outside_append": flow_outside_append,
    "link_tag_clicks": flow_link_tag_clicks,
}

# Flows that fail until a fix made elsewhere is merged, with the reason. Such a flow reports
# XFAIL and does not fail the run; once it passes it fails with a note to take it off here.
EXPECTED_FAILURES = {}


def run_flow(name):
    with Session(name) as s:
        try:
            FLOWS[name](s)
        except BaseException:
            try:
                s.shot("failed")
            except Exception:
                pass
            if s.last_shot:
                print("last screenshot: " + s.last_shot, flush=True)
            for app in s.apps:
                print("---- output of tamblix (pid %d) ----\n%s" % (app.process.pid,
                                                                  app.output()[-6000:]), flush=True)
            print("session folder kept: " + s.root, flush=True)
            raise


def main():
    global BINARY, SHOTS
    BINARY, SHOTS = os.path.abspath(sys.argv[1]), sys.argv[2]
    os.makedirs(SHOTS, exist_ok=True)
    names = sys.argv[3:] or list(FLOWS)
    failed = []
    for name in names:
        start = time.monotonic()
        try:
            run_flow(name)
            if name in EXPECTED_FAILURES:
                failed.append(name)
                print("XPASS %s: passes now; take it off EXPECTED_FAILURES in e2e.py" % name,
                      flush=True)
            else:
                print("PASS %s (%.1f s)" % (name, time.monotonic() - start), flush=True)
        except Exception as e:  # every flow runs, each failure is reported
            if name in EXPECTED_FAILURES:
                print("XFAIL %s: %s (%s)" % (name, EXPECTED_FAILURES[name], e), flush=True)
            else:
                failed.append(name)
                print("FAIL %s: %s" % (name, e), flush=True)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
