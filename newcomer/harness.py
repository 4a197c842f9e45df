"""The stage of the newcomer run: its own X server with a window manager, the tax-server stand-in,
a fresh program folder and empty user folders, the UI probe's client, the input through xdotool,
the grabs from the screen through one connection to the X server (xserver.py) and the checks made after every step.

Nothing here writes a setting or a database of the program: the program folder is copied as an
installation would lay it down and pointed at the stand-in's port by scripts/point-at-port, as
scripts/run points its folder; everything else happens through the X server.
"""
import json
import os
import re
import select
import shutil
import signal
import socket
import subprocess
import tempfile
import time

import look
import xserver

# Every wait is on a condition with this guard; the interval only paces the polling.
GUARD = 60.0
POLL = 0.15
# How long a window just shown may stay unpainted: as long as any other condition, since a program
# starved by a loaded machine paints late (seen past 20 s while every test ran at once).
PAINT_GUARD = GUARD
# How long a closing click may take before it counts as not taken.
LOST_CLICK_GUARD = 15.0
# How long the program must stay idle (the same windows on show, no progress box among them) before
# the walk concludes that a window it looks for did not come: a hint can follow the last loading box
# by tens of milliseconds (seen 17-24 ms), later still on a loaded machine.
SETTLE = 1.5
# A finding of a lost click (a click the program did not take, made again) fails the walk: the
# program takes every click now. NEWCOMER_LOST_CLICK_FATAL=0 lets the walk click again instead.
LOST_CLICK_FATAL = os.environ.get("NEWCOMER_LOST_CLICK_FATAL", "1") != "0"
# A window that still believes another place than the screen shows after its step fails the walk:
# the programs keep Qt's belief true now. NEWCOMER_MISPLACED_FATAL=0 keeps it a finding.
MISPLACED_FATAL = os.environ.get("NEWCOMER_MISPLACED_FATAL", "1") != "0"
# A window seen unpainted for this long that then closes by itself (a progress box whose work kept
# it from painting) fails the next step: a person saw an empty box. One that closes sooner is a note.
UNPAINTED_BOUND = 3.0
SCREEN = (1600, 1000)
# The port the installation ships for its server, and the script that points a program folder at
# another, the one scripts/run uses.
INSTALLED_PORT = 8960
POINT_AT_PORT = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "scripts", "point-at-port")
# Captions of Qt's own buttons when its Chinese translations are not loaded.
QT_ENGLISH = {"OK", "Cancel", "Yes", "No", "Save", "Open", "Close", "Apply", "Discard", "Abort", "Retry", "Ignore",
              "Yes to All", "No to All", "Save All", "Help", "Reset", "Restore Defaults"}


class StepFailed(Exception):
    pass


def busy(window):
    """A window that says the program is still at work: a progress box (Qt's own or one with a
    progress bar)."""
    return "Progress" in window.cls or any(w.get("class") == "QProgressBar" for w in window.widgets)


def _run(argv, env=None, timeout=30, check=True):
    r = subprocess.run(argv, env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=timeout)
    if check and r.returncode != 0:
        raise StepFailed("%s failed (%d): %s" % (" ".join(argv), r.returncode, r.stderr.decode(errors="replace")))
    return r.stdout.decode(errors="replace")


def _wait_until(what, predicate, guard=GUARD):
    """Polls predicate until it returns something true; that value, or StepFailed after the guard."""
    end = time.monotonic() + guard
    last_error = None
    while True:
        try:
            value = predicate()
            if value:
                return value
        except (OSError, ValueError) as e:  # a probe that went away between two polls
            last_error = e
        if time.monotonic() > end:
            raise StepFailed("waited %.0f s for %s%s" % (guard, what, " (%s)" % last_error if last_error else ""))
        time.sleep(POLL)


# --------------------------------------------------------------------------------------------
# The probe's client


class Window:
    """One top-level window as the probe describes it."""

    def __init__(self, data, pid):
        self.data = data
        self.pid = pid
        self.wid = data.get("wid", 0)
        self.cls = data.get("class", "")
        self.name = data.get("name", "")
        self.title = data.get("title", "")
        self.frame = data.get("frame", [0, 0, 0, 0])
        self.rect = data.get("rect", [0, 0, 0, 0])
        self.active = data.get("active", False)
        self.modal = data.get("modal", False)
        self.popup = data.get("popup", False)
        self.tool = data.get("tool", False)
        self.widgets = data.get("widgets", [])
        self.offset = (0, 0)  # where the screen shows the window, less where the program believes

    def __repr__(self):
        return "<%s %r %r wid=%#x>" % (self.cls, self.name, self.title, self.wid)

    def find(self, cls=None, name=None, text=None, contains=None, enabled=None, pred=None):
        """Visible widgets of the window that match every criterion given."""
        out = []
        for w in self.widgets:
            if cls is not None and w.get("class") != cls and not (isinstance(cls, tuple) and w.get("class") in cls):
                continue
            if name is not None and w.get("name") != name:
                continue
            t = _plain(w.get("text", ""))
            if text is not None and t != text:
                continue
            if contains is not None and contains not in t:
                continue
            if enabled is not None and bool(w.get("enabled")) != enabled:
                continue
            if pred is not None and not pred(w):
                continue
            out.append(w)
        return out

    def one(self, **kw):
        found = self.find(**kw)
        return found[0] if found else None

    def texts(self):
        return [_plain(w.get("text", "")) for w in self.widgets if w.get("text")]

    def cells(self):
        for w in self.widgets:
            for c in w.get("cells", []):
                yield w, c


def _shift(window, dx, dy):
    """Moves every rectangle of a window's description by (dx, dy)."""
    def move(r):
        if r and len(r) == 4:
            r[0] += dx
            r[1] += dy
    move(window.rect)
    move(window.frame)
    for w in window.widgets:
        move(w.get("rect"))
        for key in ("cells", "sections", "tabs"):
            for item in w.get(key, []):
                move(item.get("rect"))


def _plain(text):
    """A label's text without its markup."""
    text = re.sub(r"<[^>]*>", "", text or "")
    return text.replace("&nbsp;", " ").replace("&amp;", "&").strip()


def centre(rect):
    return rect[0] + rect[2] // 2, rect[1] + rect[3] // 2


class Probe:
    def __init__(self, base):
        self.base = base

    def sockets(self):
        folder, prefix = os.path.dirname(self.base), os.path.basename(self.base) + "."
        for name in os.listdir(folder):
            if name.startswith(prefix) and name[len(prefix):].isdigit():
                yield int(name[len(prefix):]), os.path.join(folder, name)

    def _ask(self, path, request=b"dump\n"):
        s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        s.settimeout(GUARD)
        try:
            s.connect(path)
            s.sendall(request)
            data = b""
            while not data.endswith(b"\n"):
                chunk = s.recv(1 << 16)
                if not chunk:
                    break
                data += chunk
        finally:
            s.close()
        if not data.endswith(b"\n"):
            # The program closed its end before the whole answer: it is ending.
            raise ConnectionResetError("the probe's answer was cut short")
        return json.loads(data.decode("utf-8"))

    def widget_at(self, pid, x, y, wid=0):
        """The widget of that program a click at (x, y), in the program's own coordinates, reaches
        (within the window wid, when given)."""
        for p, path in self.sockets():
            if p == pid:
                return self._ask(path, b"at %d %d %d\n" % (x, y, wid) if wid else b"at %d %d\n" % (x, y))
        return {}

    def windows(self):
        """Every visible top-level window of every program that answers."""
        out = []
        for pid, path in sorted(self.sockets()):
            if not os.path.exists("/proc/%d" % pid):
                continue
            try:
                dump = self._ask(path)
            except (ConnectionRefusedError, ConnectionResetError, BrokenPipeError, FileNotFoundError):
                # A program that is ending (the start program once it has started the host) closes
                # its probe, at any moment of a question: it has no windows left to judge.
                continue
            except socket.timeout:
                # A program busy past the guard on its own thread is itself a finding.
                raise StepFailed("the program %d did not answer the probe within %.0f s" % (pid, GUARD))
            for w in dump.get("windows", []):
                out.append(Window(w, pid))
        return out


# --------------------------------------------------------------------------------------------
# The stage


class Stage:
    def __init__(self, app_dir, shots_dir, keep=False, display=None):
        self.app_src = os.path.abspath(app_dir)
        self.shots = os.path.abspath(shots_dir)
        self.keep = keep
        self.mapped = set()  # the characters given keys of their own
        self.root = tempfile.mkdtemp(prefix="nc")
        os.chmod(self.root, 0o700)
        self.app = os.path.join(self.root, "app")
        self.home = os.path.join(self.root, "home")
        self.logs = os.path.join(self.root, "logs")
        self.procs = []
        self.display = display
        self.port = None
        self.probe = Probe(os.path.join(self.root, "probe"))
        self.shot_no = 0
        self.last_screen = None
        self.misplaced = set()
        self.env = None
        self.x = None  # the connection to the X server, once it runs
        # wid -> what the last look at that window found (None: painted with its texts), and the
        # windows of the last description, which input waits to have looked at.
        self.looks = {}
        self.shown = []
        # The screen as it was before the last input, and for each window the one taken before it
        # was first seen: what it showed there before it was mapped (look.judge compares).
        self.before = None
        self.befores = {}
        # Windows that closed by themselves after the bound unpainted, and the notes of the ones
        # that closed sooner.
        self.closed_unpainted = []
        self.notes = []

    # -- setting up ------------------------------------------------------------------------

    def start(self):
        if os.path.isdir(self.shots):
            shutil.rmtree(self.shots)
        os.makedirs(self.shots)
        self.start_display()
        self._copy_program_folder()
        self._start_taxsim()
        self.env = self._program_env()

    def start_display(self):
        """The empty user folders and the X server with its window manager."""
        for d in (self.home, self.logs, os.path.join(self.root, "run"), os.path.join(self.root, "locks")):
            os.makedirs(d, mode=0o700)
        self._start_x()

    def _copy_program_folder(self):
        # What a run leaves in the build's program folder is not part of the installation.
        state = {"UserData", "KvbLog", "TaxSim", "RunEnvironment.ini", "Logs", "Tovrelkst"}
        shutil.copytree(self.app_src, self.app, symlinks=True, ignore=lambda d, names: [
            n for n in names if d == self.app_src and n in state or n.endswith(".got")])
        os.makedirs(os.path.join(self.app, "Logs"), exist_ok=True)
        cfg = os.path.join(self.app, "AppComs/Main/TQStatic.cfg")
        if os.path.exists(cfg):
            with open(cfg, "rb") as f:
                if re.search(rb"(?mi)^areacode=[ \t]*[^\s]", f.read()):
                    raise StepFailed("the build's program folder has a region chosen already (%s): not a new "
                                     "installation; rebuild it" % cfg)

    def map_keys(self, text):
        """Puts every character of text that a plain keyboard lacks on a free key of its own, as a
        person with a Chinese keyboard layout has them. Without it xdotool remaps a key for each
        such character while typing, and the program can read the key before the new map."""
        chars = sorted({c for c in text if ord(c) > 127} - self.mapped)
        if not chars:
            return
        free = [int(m.group(1)) for m in re.finditer(r"(?m)^keycode\s+(\d+)\s*=\s*$",
                                                       _run(["xmodmap", "-pke"], env=self.xenv))]
        if len(free) < len(chars):
            raise StepFailed("the keyboard has %d free keys for %d characters" % (len(free), len(chars)))
        args = ["xmodmap"]
        for code, c in zip(free, chars):
            args += ["-e", "keycode %d = U%04X U%04X" % (code, ord(c), ord(c))]
        _run(args, env=self.xenv)
        self.mapped.update(chars)

    def _start_x(self):
        if self.display is None:
            # Numbers from NEWCOMER_FIRST_DISPLAY (default 17) up, so that displays other people
            # start by hand at low numbers stay free; a taken number is passed over.
            first = int(os.environ.get("NEWCOMER_FIRST_DISPLAY", "17"))
            for number in range(first, first + 200):
                if os.path.exists("/tmp/.X%d-lock" % number) or os.path.exists("/tmp/.X11-unix/X%d" % number):
                    continue
                if self._try_xvfb(number):
                    self.display = ":%d" % number
                    break
            else:
                raise StepFailed("no X display number was free for Xvfb (see %s/xvfb.log)" % self.logs)
        self.xenv = dict(os.environ, DISPLAY=self.display, HOME=self.home)
        ob = subprocess.Popen(["openbox", "--sm-disable"], env=self.xenv,
                              stdout=open(os.path.join(self.logs, "openbox.log"), "wb"), stderr=subprocess.STDOUT,
                              start_new_session=True)
        self.procs.append(("openbox", ob))
        _wait_until("the window manager", lambda: "window id" in _run(
            ["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], env=self.xenv, check=False))
        self.x = xserver.Connection(self.display, on_lost=self.stop)

    def _try_xvfb(self, number):
        """Starts Xvfb on that display; true once it reports itself ready."""
        r, w = os.pipe()
        xvfb = subprocess.Popen(["Xvfb", ":%d" % number, "-displayfd", str(w), "-screen", "0", "%dx%dx24" % SCREEN,
                                 "-nolisten", "tcp", "-noreset"], pass_fds=(w,),
                                stdout=open(os.path.join(self.logs, "xvfb.log"), "ab"), stderr=subprocess.STDOUT,
                                start_new_session=True)
        os.close(w)
        # Xvfb writes the number and the line end apart: read the whole line before closing.
        text = b""
        end = time.monotonic() + GUARD
        while not text.endswith(b"\n") and time.monotonic() < end:
            ready, _, _ = select.select([r], [], [], max(0.0, end - time.monotonic()))
            chunk = os.read(r, 64) if ready else b""
            if not chunk:
                break
            text += chunk
        os.close(r)
        if text.strip() == str(number).encode() and xvfb.poll() is None:
            self.procs.append(("Xvfb", xvfb))
            return True
        if xvfb.poll() is None:
            xvfb.kill()
        xvfb.wait()
        return False

    def _start_taxsim(self):
        out = open(os.path.join(self.logs, "taxsim.out"), "wb")
        p = subprocess.Popen([os.path.join(self.app, "qwt-taxsim"), "--port", "0", "--state",
                              os.path.join(self.root, "taxsim")], stdout=out, stderr=subprocess.STDOUT,
                             cwd=self.root, start_new_session=True)
        self.procs.append(("qwt-taxsim", p))

        def port():
            if p.poll() is not None:
                raise StepFailed("the stand-in ended at once (see %s/taxsim.out)" % self.logs)
            with open(os.path.join(self.logs, "taxsim.out")) as f:
                m = re.search(r"^PORT (\d+)", f.read(), re.M)
            return m and int(m.group(1))
        self.port = _wait_until("the stand-in's port", port)
        if self.port == INSTALLED_PORT:
            raise StepFailed("the stand-in chose the installation's own port %d: the walk would not show the "
                             "program following the port it is pointed at" % self.port)
        self._point_at_port()

    def _point_at_port(self):
        """The copy is pointed at the stand-in's port as scripts/run points its program folder
        (scripts/point-at-port), then read back: a copy left at the installation's port could reach
        another stand-in there."""
        _run([POINT_AT_PORT, self.app, str(self.port)])
        ini = os.path.join(self.app, "Common/Platform.ini")
        with open(ini, "rb") as f:
            m = re.search(rb"(?m)^\[Server\.57\][ \t\r]*\n(?:(?!\[).*\n)*?Port[ \t]*=[ \t]*(\d+)", f.read())
        left = [] if m and int(m.group(1)) == self.port else [ini]
        for dirpath, _, names in os.walk(os.path.join(self.app, "AppModules")):
            for name in names:
                if name.endswith(".ncc"):
                    with open(os.path.join(dirpath, name), "rb") as f:
                        ports = set(re.findall(rb"<PORT>(\d+)</PORT>", f.read()))
                    if ports - {str(self.port).encode()}:
                        left.append(os.path.join(dirpath, name))
        if left:
            raise StepFailed("scripts/point-at-port left %s not pointing at port %d" % (", ".join(left), self.port))

    def _program_env(self):
        env = {k: v for k, v in os.environ.items() if not k.startswith(("QT_", "XDG_", "QWT_"))}
        env.update(DISPLAY=self.display, HOME=self.home, QT_QPA_PLATFORM="xcb",
                   XDG_CONFIG_HOME=os.path.join(self.home, ".config"),
                   XDG_DATA_HOME=os.path.join(self.home, ".local/share"),
                   XDG_CACHE_HOME=os.path.join(self.home, ".cache"),
                   XDG_RUNTIME_DIR=os.path.join(self.root, "run"),
                   QWT_LOCK_DIR=os.path.join(self.root, "locks"),
                   QWT_UI_PROBE=self.probe.base, QWT_LOG_ENABLED="1",
                   LANG="C.UTF-8", LC_ALL="C.UTF-8")
        env.pop("WAYLAND_DISPLAY", None)
        env.pop("SESSION_MANAGER", None)
        return env

    def launch(self, program, *args):
        out = open(os.path.join(self.logs, program + ".log"), "ab")
        p = subprocess.Popen([os.path.join(self.app, program)] + list(args), cwd=self.app, env=self.env,
                             stdout=out, stderr=subprocess.STDOUT, start_new_session=True)
        self.procs.append((program, p))
        return p

    # -- ending ----------------------------------------------------------------------------

    def program_pids(self):
        """Processes running a program of the copied folder (the host the start program left)."""
        pids = []
        for entry in os.listdir("/proc"):
            if not entry.isdigit():
                continue
            try:
                exe = os.readlink("/proc/%s/exe" % entry)
            except OSError:
                continue
            if exe.startswith(self.app + "/"):
                pids.append(int(entry))
        return pids

    def stop(self):
        if self.x is not None:
            self.x.close()
            self.x = None
        for pid in self.program_pids():
            try:
                os.kill(pid, signal.SIGTERM)
            except OSError:
                pass
        _wait_quietly(lambda: not self.program_pids(), 10)
        for pid in self.program_pids():
            try:
                os.kill(pid, signal.SIGKILL)
            except OSError:
                pass
        for name, p in reversed(self.procs):
            if p.poll() is None:
                p.terminate()
                try:
                    p.wait(10)
                except subprocess.TimeoutExpired:
                    p.kill()
                    p.wait(10)
        # The program's own logs go beside the grabs for the person who looks at them.
        dest = os.path.join(self.shots, "logs")
        for src in (self.logs, os.path.join(self.app, "Logs"), os.path.join(self.app, "KvbLog")):
            if os.path.isdir(src):
                shutil.copytree(src, os.path.join(dest, os.path.basename(src)), dirs_exist_ok=True)
        if not self.keep:
            shutil.rmtree(self.root, ignore_errors=True)

    # -- looking -----------------------------------------------------------------------------

    def windows(self):
        """The program's windows with every rectangle where the X server shows it: a program's own
        idea of where its window is can be wrong (a window manager placed it elsewhere and the
        program never heard), and clicks go where the screen shows things."""
        out = self.probe.windows()
        for w in out:
            origin = self._x_origin(w.wid)
            if origin is None:
                continue
            dx, dy = origin[0] - w.rect[0], origin[1] - w.rect[1]
            if dx or dy:
                w.believed = tuple(w.rect[:2])
                _shift(w, dx, dy)
                w.offset = (dx, dy)
        for w in out:
            w.before = self.befores.setdefault(w.wid, self.before)
        self._look_at_new(out)
        return out

    # -- looking at every window while it is open ---------------------------------------------

    def _look_at_new(self, windows):
        """Looks at every window not yet seen painted, as soon as a description lists it: a dialog
        is judged while it is open, not only after the step that closed it."""
        present = {w.wid for w in windows}
        for wid in [k for k in self.befores if k not in present]:
            del self.befores[wid]
        for wid in [k for k in self.looks if k not in present]:
            gone = self.looks.pop(wid)
            if not gone["why"]:
                continue
            unpainted_for = gone["last"] - gone["since"]
            if unpainted_for >= UNPAINTED_BOUND:
                self.closed_unpainted.append("%s closed by itself, seen unpainted for %.1f s: %s"
                                             % (gone["what"], unpainted_for, gone["why"]))
            else:
                self.notes.append(gone["what"])
                self._keep("note: %s closed %.1f s after it was first seen, before it was seen painted (%s)"
                           % (gone["what"], unpainted_for, gone["why"]))
        for w in windows:
            if w.tool or w.rect[2] <= 0 or w.rect[3] <= 0:
                continue
            now = time.monotonic()
            state = self.looks.setdefault(w.wid, {"what": repr(w), "why": "not looked at yet", "since": now,
                                                  "last": now})
            if state["why"] is None:
                continue
            try:
                state["why"] = look.judge(look.Screen.grab(self.x, (w.wid, w.rect)), w)
            except OSError:
                continue  # gone between the description and the grab: the next description says
            state["what"] = repr(w)
            if state["why"]:
                state["last"] = time.monotonic()
        self.shown = windows

    def _fail_closed_unpainted(self):
        """A window that closed by itself after the bound unpainted fails the step that follows."""
        if self.closed_unpainted:
            problems, self.closed_unpainted = self.closed_unpainted, []
            raise StepFailed("; ".join(problems))

    def _remember_screen(self):
        """The screen before an input, for the windows the input opens: what lay where they map.
        Windows mapped before the grab are listed after it, so none is compared with itself."""
        try:
            grab = look.Screen.grab(self.x)
        except (OSError, ValueError):
            grab = None
        try:
            for w in self.probe.windows():
                self.befores.setdefault(w.wid, self.before)
        except (OSError, ValueError):
            grab = None  # which windows the grab shows is not known: compare no window with it
        self.before = grab

    def look_before_input(self):
        """Before a click or a key, every window on show must have been seen painted with its
        texts, as a person looks before acting; a window still unpainted after the guard fails."""
        def unpainted(windows):
            return ["%s is %s" % (self.looks[w.wid]["what"], self.looks[w.wid]["why"])
                    for w in windows if self.looks.get(w.wid, {}).get("why")]
        self._fail_closed_unpainted()
        if unpainted(self.shown):
            try:
                _wait_until("the windows on show to paint", lambda: not unpainted(self.windows()), PAINT_GUARD)
            except StepFailed:
                raise StepFailed("while open, " + "; ".join(unpainted(self.shown)))
            self._fail_closed_unpainted()
        self._remember_screen()

    def report_misplaced(self, windows):
        """A window just shown learns where the window manager put it a moment later; one that
        still believes another place after the step is a finding (its pop-ups would open there) and fails
        the walk unless NEWCOMER_MISPLACED_FATAL=0."""
        for w in windows:
            if w.offset == (0, 0):
                continue
            key = (w.wid, w.believed, tuple(w.rect[:2]))
            if key not in self.misplaced:
                self.misplaced.add(key)
                text = ("%r believes it is at (%d, %d) but shows at (%d, %d)"
                        % (w, w.believed[0], w.believed[1], w.rect[0], w.rect[1]))
                self.finding(text)
                if MISPLACED_FATAL:
                    raise StepFailed("misplaced window (NEWCOMER_MISPLACED_FATAL): %s" % text)

    def _x_origin(self, wid):
        if not wid:
            return None
        return self.x.origin(wid)

    def wait_until(self, what, predicate, guard=GUARD):
        return _wait_until(what, predicate, guard)

    def wait_window(self, what, match, guard=GUARD):
        """The first visible top-level window match(window) accepts."""
        return _wait_until(what, lambda: next((w for w in self.windows() if match(w)), None), guard)

    def wait_settled(self, what, came, ready, guard=GUARD):
        """Waits for a window that may come: came(windows)'s value as soon as it is true; None once
        ready(windows) has held on a settled screen, the same windows on show and none of them busy,
        for SETTLE seconds. A screen that keeps changing or stays busy past the guard fails."""
        state = {"ids": None, "since": time.monotonic()}

        def look():
            windows = self.windows()
            found = came(windows)
            if found:
                return found, None
            now = time.monotonic()
            ids = frozenset(w.wid for w in windows)
            if ids != state["ids"] or any(busy(w) for w in windows) or not ready(windows):
                state["ids"], state["since"] = ids, now
                return None
            return (None, True) if now - state["since"] >= SETTLE else None
        return _wait_until("%s, or the screen settled without it" % what, look, guard)[0]

    def finding(self, text, lost_click=False):
        """Prints a finding of the walk and keeps it in the shots folder's findings.txt (a green run
        prints none of the walk's output; scripts/test lists that file); a lost click fails the
        walk when LOST_CLICK_FATAL is set."""
        self._keep("finding: %s" % text)
        if lost_click and LOST_CLICK_FATAL:
            raise StepFailed("lost click (NEWCOMER_LOST_CLICK_FATAL): %s" % text)

    def _keep(self, line):
        print("newcomer: %s" % line, flush=True)
        fd = os.open(os.path.join(self.shots, "findings.txt"), os.O_WRONLY | os.O_CREAT | os.O_APPEND, 0o600)
        try:
            os.write(fd, (line + "\n").encode("utf-8"))
        finally:
            os.close(fd)

    def wait_gone(self, what, match, guard=GUARD):
        _wait_until(what, lambda: not any(match(w) for w in self.windows()), guard)

    def wait_widget(self, what, match_window, guard=GUARD, **kw):
        """(window, widget) of the first widget matching kw in a window match_window accepts."""
        def look():
            for w in self.windows():
                if match_window(w):
                    found = w.one(**kw)
                    if found:
                        return w, found
            return None
        return _wait_until(what, look, guard)

    # -- doing -------------------------------------------------------------------------------

    def xdo(self, *args):
        return _run(["xdotool"] + [str(a) for a in args], env=self.xenv)

    def click(self, x, y, button=1, double=False):
        self.look_before_input()
        args = ["mousemove", x, y, "click"]
        if double:
            args += ["--repeat", "2", "--delay", "80"]
        self.xdo(*(args + [button]))

    def click_widget(self, window, widget):
        """Clicks the centre of a widget of the window, once the window shows there on the screen
        and the widget is what a click there reaches: a click that another window or another widget
        would take is a finding, not a click."""
        x, y = centre(widget["rect"])
        what = widget.get("text") or widget.get("name") or widget.get("class")
        self.expect_on_top(window, x, y, what)
        got = self.probe.widget_at(window.pid, x - window.offset[0], y - window.offset[1], window.wid)
        if got:
            gx, gy, gw, gh = got.get("rect", [0, 0, 0, 0])
            gx, gy = gx + window.offset[0], gy + window.offset[1]
            r = widget["rect"]
            same = got.get("class") == widget.get("class") and got.get("name") == widget.get("name") and [
                gx, gy, gw, gh] == list(r)
            inside = r[0] <= gx and r[1] <= gy and gx + gw <= r[0] + r[2] and gy + gh <= r[1] + r[3]
            if not same and not inside:
                raise StepFailed("%s at (%d, %d) of %r is covered by %s %r (%s) of the same window"
                                 % (what, x, y, window, got.get("class"), got.get("name"),
                                    got.get("text") or "no text"))
        self.click(x, y)

    def click_until(self, what, click, done, still_clickable):
        """click() once, then waits for done(); a click that had no effect while what it clicked is
        still on show (seen after the second start: a modal progress the program flashed took it)
        is printed as a finding and made once more, as a person clicks again. done()'s value."""
        click()
        try:
            return _wait_until(what, done, LOST_CLICK_GUARD)
        except StepFailed:
            if not still_clickable():
                return _wait_until(what, done)
        self.finding("a click for %s had no effect after %.0f s; clicking again" % (what, LOST_CLICK_GUARD),
                     lost_click=True)
        click()
        return _wait_until(what, done)

    def click_to_close(self, window, widget, what="the message to close"):
        """Clicks a button that closes its window and waits for the window to go. A click the window
        did not take (seen once under load: a box stayed open with its button unchanged) is printed as
        a finding and made once more, as a person clicks again when nothing happened."""
        self.click_widget(window, widget)
        try:
            self.wait_gone(what, lambda w: w.wid == window.wid, LOST_CLICK_GUARD)
            return
        except StepFailed:
            pass
        still = next((w for w in self.windows() if w.wid == window.wid), None)
        again = still and still.one(text=_plain(widget["text"]) if widget.get("text") else None,
                                   name=widget.get("name"), cls=widget.get("class"))
        if again:
            self.finding("the click on \"%s\" of %r was not taken after %.0f s; clicking again"
                         % (widget.get("text") or widget.get("name"), still, LOST_CLICK_GUARD), lost_click=True)
            self.click_widget(still, again)
        self.wait_gone(what, lambda w: w.wid == window.wid)

    def click_in(self, window, x, y, what=""):
        # Checked at once: a pop-up the point lies in may close while the screen is looked at.
        self.expect_on_top(window, x, y, what)
        self.click(x, y)

    def expect_on_top(self, window, x, y, what=""):
        under = self.window_under(x, y)
        top = self.top_of(window.wid)
        if under != top:
            raise StepFailed("%s of %r at (%d, %d) is covered on the screen by the window %#x (%s)"
                             % (what or "the point", window, x, y, under, self.describe_x_window(under)))

    def describe_x_window(self, wid):
        if not wid:
            return "no window (the point shows the bare screen)"
        for w in self.windows():
            if self.top_of(w.wid) == wid:
                return repr(w)
        out = _run(["xwininfo", "-id", hex(wid), "-tree"], env=self.xenv, check=False)
        names = re.findall(r'0x[0-9a-f]+ "([^"]*)"', out)
        return "not a window of the program" + (": " + ", ".join(names[:3]) if names else "")

    def type(self, text):
        self.look_before_input()
        self.map_keys(text)
        self.xdo("type", "--delay", "40", "--", text)

    def type_checked(self, text, read_back, what="the edit"):
        """Types text where the keyboard is and waits until read_back() gives it. A character that
        is not on the keyboard map is typed through a key xdotool maps for it on the fly, and the
        program can read that key before the new map: a lost character is typed again, as a person
        corrects a typo (select all, retype)."""
        for attempt in range(3):
            if attempt:
                self.key("ctrl+a", "BackSpace")
            self.type(text)
            try:
                _wait_until("%s to read \"%s\"" % (what, text), lambda: read_back() == text, guard=10)
                return
            except StepFailed:
                continue
        raise StepFailed("%s does not read \"%s\" after typing it three times (it reads \"%s\")"
                         % (what, text, read_back()))

    def key(self, *names):
        self.look_before_input()
        self.xdo("key", "--delay", "60", *names)

    # -- grabbing and checking ---------------------------------------------------------------

    def grab(self, step):
        """Grabs the screen and crops every visible top-level window out of it; checks each and the
        window under the centre of the dialogs. Returns the files written. A window just shown may
        not be painted yet: the grab is taken again until every window is painted with its texts
        (look.judge), within the guard, as a person would look again a moment later."""
        self.shot_no += 1
        stem = "%02d-%s" % (self.shot_no, step)
        screen = os.path.join(self.shots, stem + "-screen.png")
        end = time.monotonic() + PAINT_GUARD
        while True:
            windows, files, problems = self._grab_once(stem, screen)
            # A dialog just shown may not be stacked in front yet either: look again like for paint.
            problems += self._covered_dialogs(windows, screen)
            if not problems or time.monotonic() > end:
                break
            time.sleep(POLL)
        problems += self.closed_unpainted
        self.closed_unpainted = []
        self.report_misplaced(windows)
        for w in windows:
            english = [x.get("text") for x in w.widgets if x.get("class") in ("QPushButton", "QToolButton")
                       and (x.get("text") or "").replace("&", "") in QT_ENGLISH]
            if english:
                problems.append("%r shows Qt's own English texts %s, not the Chinese ones" % (w, english))
        # The pointer leaves the last checked centre, so that no hover tip lingers over the next step.
        self.xdo("mousemove", SCREEN[0] - 2, SCREEN[1] - 2)
        if problems:
            raise StepFailed("; ".join(problems))
        return files

    def _covered_dialogs(self, windows, screen):
        problems = []
        for w in self.dialogs_to_check(windows):
            under = self.window_under(*centre(w.rect))
            if under != self.top_of(w.wid):
                problems.append("the window under the centre of %r is %#x, not the dialog (frame %#x); see %s"
                                % (w, under, self.top_of(w.wid), screen))
        return problems

    def _grab_once(self, stem, screen):
        """The screen into a file for the person who reads the run, each window's client area
        cropped out of it, and each judged on the screen's pixels (look.judge)."""
        shot = self.x.image()
        if shot is None:
            raise StepFailed("the X server gave no picture of the screen")
        xserver.write_png(shot, screen)
        self.last_screen = screen
        windows = self.windows()
        files = []
        problems = []
        for i, w in enumerate(windows):
            x0, y0 = max(0, w.rect[0]), max(0, w.rect[1])
            x1, y1 = min(SCREEN[0], w.rect[0] + w.rect[2]), min(SCREEN[1], w.rect[1] + w.rect[3])
            if x1 - x0 < 2 or y1 - y0 < 2:
                continue
            name = re.sub(r"[^A-Za-z0-9_]+", "_", w.name or w.cls)[:40]
            out = os.path.join(self.shots, "%s-w%d-%s.png" % (stem, i, name))
            xserver.write_png(shot, out, (x0, y0, x1 - x0, y1 - y0))
            files.append(out)
            try:
                why = None if w.tool else look.judge(look.Screen.grab(self.x, (w.wid, w.rect)), w)
            except OSError as e:
                why = "not readable from the screen (%s)" % str(e).splitlines()[0]
            if why:
                problems.append("%r is %s on the screen (%s)" % (w, why, out))
        return windows, files, problems

    @staticmethod
    def dialogs_to_check(windows):
        """The dialog the user is meant to see: the modal window in front, or every dialog when none."""
        shown = [w for w in windows if not w.tool and w.rect[2] > 0]
        modal = [w for w in shown if w.data.get("activeModal")]
        if modal:
            return modal
        return [w for w in shown if w.data.get("dialog") or w.popup]

    def x_focus(self):
        """The window that has the keyboard, as the X server says."""
        return self.x.focus()

    def window_under(self, x, y):
        """The top-level (window-manager frame or override-redirect window) under the point."""
        self.xdo("mousemove", x, y)
        return self.x.top_level_at(x, y)

    def top_of(self, wid):
        """The child of the root that holds the window: its window-manager frame, or itself."""
        return self.x.top_of(wid)

    def error_lines(self):
        """The [ERROR] lines of the program's logs."""
        found = []
        for folder in (os.path.join(self.app, "Logs"), os.path.join(self.app, "KvbLog"), self.logs):
            for dirpath, _, names in os.walk(folder):
                for n in names:
                    path = os.path.join(dirpath, n)
                    try:
                        with open(path, "rb") as f:
                            for line in f:
                                if b"[ERROR]" in line:
                                    found.append("%s: %s" % (os.path.relpath(path, self.root),
                                                             line.decode("utf-8", "replace").rstrip()))
                    except OSError:
                        pass
        return found


def _wait_quietly(predicate, guard):
    try:
        _wait_until("", predicate, guard)
    except StepFailed:
        pass
