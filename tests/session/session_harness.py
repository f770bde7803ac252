"""Real-session test harness: the real glimmerbox program on Xvfb under openbox.

Each test case runs in a process of its own (see main()), which starts

  * an Xvfb display (-displayfd, XTEST) of 1024x768x24,
  * openbox as the window manager,
  * a private D-Bus session bus, the accessibility bus and its registry,
  * temporary HOME / XDG folders and a program prefix (drive_c, dosdevices),

then the program, drives it with real X input (xdotool, XTest) at human speed
and reads back what the X server (xprop, xwininfo) and the accessibility bus
(AT-SPI) report. Everything started is stopped by process group on the way
out, also when a case fails, raises or is interrupted, and as a last resort
every process that carries this session's marker in its environment.

Run with Debian's /usr/bin/python3 (python3-gi, gir1.2-atspi-2.0).
"""
import argparse
import ctypes
import os
import re
import resource
import select
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import threading
import time
import unittest
import uuid

# Generous: the sanitizer build starts and paints several times slower.
DEFAULT_TIMEOUT = float(os.environ.get("GB_SESSION_TIMEOUT", "20"))
POLL = 0.05
SCREEN_W, SCREEN_H = 1024, 768
MAIN_TITLE = "Glimmerbox 2.01"
FILE_HINT = "Press Enter or Double-click to view/play file."

_PR_SET_PDEATHSIG = 1
_libc = ctypes.CDLL(None, use_errno=True)


def _die_with_parent():
    # Runs in the child between fork and exec: own process group, and
    # SIGTERM when the test process goes away, however it goes.
    os.setsid()
    _libc.prctl(_PR_SET_PDEATHSIG, signal.SIGTERM, 0, 0, 0)
    # No core files in the source tree: mutter starts its Xwayland with
    # -core, and it dumps one when the session is stopped under it.
    resource.setrlimit(resource.RLIMIT_CORE, (0, 0))


class SessionError(Exception):
    pass


class Interrupted(BaseException):
    """The runner gave up on a case (SIGTERM): fail it and clean up. Not an
    Exception, so that no polling loop takes it for a passing hiccup."""


def wait_until(fn, timeout=DEFAULT_TIMEOUT, what="condition", interval=POLL):
    """Poll fn() until it returns something truthy and return that value."""
    end = time.monotonic() + timeout
    last_exc = None
    last_value = None
    while True:
        pump_events()
        try:
            last_value = fn()
            if last_value:
                return last_value
        except Exception as exc:  # objects come and go while windows change
            last_exc = exc
        if time.monotonic() >= end:
            detail = f" (last error: {last_exc!r})" if last_exc else ""
            raise TimeoutError(f"timed out after {timeout:.0f} s waiting for {what}{detail}")
        time.sleep(interval)


# ---------------------------------------------------------------------------
# fixtures
# ---------------------------------------------------------------------------
def write_bmp(path, width, height, rgb):
    """A 24-bit bottom-up BMP of one solid colour."""
    row = bytes((rgb[2], rgb[1], rgb[0])) * width
    row += b"\0" * ((4 - len(row) % 4) % 4)
    pixels = row * height
    header = struct.pack("<2sIHHI", b"BM", 54 + len(pixels), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(pixels),
                       2835, 2835, 0, 0)
    with open(path, "wb") as f:
        f.write(header + info + pixels)


def write_garbage(path, size=100, seed=7):
    """Bytes no picture reader accepts, the same every run."""
    state = seed
    out = bytearray()
    for _ in range(size):
        state = (state * 1103515245 + 12345) & 0x7FFFFFFF
        out.append((state >> 16) & 0xFF)
    out[0:2] = b"\x00\x11"  # never a BMP signature
    with open(path, "wb") as f:
        f.write(bytes(out))


# ---------------------------------------------------------------------------
# X tools
# ---------------------------------------------------------------------------
def run_tool(*argv, check=True, timeout=15):
    res = subprocess.run([str(a) for a in argv], capture_output=True, text=True,
                         timeout=timeout)
    if check and res.returncode != 0:
        raise SessionError(f"{' '.join(map(str, argv))} failed ({res.returncode}): "
                           f"{res.stderr.strip()}")
    return res.stdout


def xdotool(*args, check=True):
    return run_tool("xdotool", *args, check=check).strip()


def wm_state(wid):
    """'Normal', 'Iconic', 'Withdrawn' or None (no WM_STATE property)."""
    out = run_tool("xprop", "-id", wid, "WM_STATE", check=False)
    m = re.search(r"window state:\s*(\w+)", out)
    return m.group(1) if m else None


def motif_hints(wid):
    """_MOTIF_WM_HINTS as (flags, functions, decorations) or None."""
    out = run_tool("xprop", "-id", wid, "_MOTIF_WM_HINTS", check=False)
    m = re.search(r"=\s*(.*)$", out.strip())
    if not m:
        return None
    values = [int(v.strip(), 0) for v in m.group(1).split(",") if v.strip()]
    values += [0] * (5 - len(values))
    return values[0], values[1], values[2]


class Geometry:
    def __init__(self, x, y, w, h, viewable):
        self.x, self.y, self.w, self.h, self.viewable = x, y, w, h, viewable

    @property
    def rect(self):
        return (self.x, self.y, self.w, self.h)

    def __repr__(self):
        return f"{self.w}x{self.h}+{self.x}+{self.y}{'' if self.viewable else ' (not viewable)'}"


def xwininfo(wid):
    out = run_tool("xwininfo", "-id", wid)

    def num(label):
        return int(re.search(label + r":\s*(-?\d+)", out).group(1))
    state = re.search(r"Map State:\s*(\w+)", out).group(1)
    return Geometry(num("Absolute upper-left X"), num("Absolute upper-left Y"),
                    num("Width"), num("Height"), state == "IsViewable")


def frame_extents(wid):
    """(left, right, top, bottom) of the window manager's frame, or zeros."""
    out = run_tool("xprop", "-id", wid, "_NET_FRAME_EXTENTS", check=False)
    m = re.search(r"=\s*(\d+),\s*(\d+),\s*(\d+),\s*(\d+)", out)
    return tuple(int(v) for v in m.groups()) if m else (0, 0, 0, 0)


def managed_windows():
    """Client windows openbox manages (_NET_CLIENT_LIST), in mapping order."""
    out = run_tool("xprop", "-root", "_NET_CLIENT_LIST", check=False)
    if "#" not in out:
        return []
    return [int(w, 16) for w in re.findall(r"0x[0-9a-fA-F]+", out.split("#", 1)[1])]


def window_name(wid):
    out = run_tool("xprop", "-id", wid, "_NET_WM_NAME", "WM_NAME", check=False)
    m = re.search(r'= "(.*)"', out)
    return m.group(1) if m else ""


def screenshot_rgb(size=(SCREEN_W, SCREEN_H)):
    """The whole screen (of `size` pixels) as (width, height, bytes of R, G, B)."""
    data = subprocess.run(["import", "-silent", "-window", "root", "-depth", "8", "rgb:-"],
                          capture_output=True, check=True, timeout=30).stdout
    if len(data) != size[0] * size[1] * 3:
        raise SessionError(f"screenshot has {len(data)} bytes")
    return size[0], size[1], data


def colour_share(shot, rect, rgb, tolerance=24):
    """Share (0..1) of the pixels inside rect (x, y, w, h) close to rgb."""
    width, _, data = shot
    x0, y0, w, h = rect
    hit = total = 0
    for y in range(y0, y0 + h, 2):
        base = (y * width + x0) * 3
        for x in range(0, w, 2):
            i = base + x * 3
            total += 1
            if (abs(data[i] - rgb[0]) <= tolerance and abs(data[i + 1] - rgb[1]) <= tolerance
                    and abs(data[i + 2] - rgb[2]) <= tolerance):
                hit += 1
    return hit / max(total, 1)


# ---------------------------------------------------------------------------
# real input (XTest through xdotool), paced like a person
# ---------------------------------------------------------------------------
def move_to(x, y, steps=4, pause=0.03):
    """Move the pointer in a few steps, as a hand does, ending at (x, y)."""
    out = xdotool("getmouselocation", "--shell")
    cx = int(re.search(r"X=(-?\d+)", out).group(1))
    cy = int(re.search(r"Y=(-?\d+)", out).group(1))
    for i in range(1, steps + 1):
        xdotool("mousemove", int(cx + (x - cx) * i / steps), int(cy + (y - cy) * i / steps))
        time.sleep(pause)


def click_at(x, y):
    move_to(x, y)
    xdotool("click", "1")
    time.sleep(0.08)


def double_click_at(x, y, gap_ms=120):
    """Two clicks the way a person double-clicks: about gap_ms apart."""
    move_to(x, y)
    xdotool("click", "--repeat", "2", "--delay", gap_ms, "1")
    time.sleep(0.08)


def key(combo, pause=0.12):
    """One key or combination ('Tab', 'ctrl+m', 'space') to the X focus."""
    xdotool("key", "--clearmodifiers", combo)
    time.sleep(pause)


# ---------------------------------------------------------------------------
# accessibility (AT-SPI), loaded once the session bus exists
# ---------------------------------------------------------------------------
Atspi = None


def _load_atspi():
    global Atspi
    if Atspi is None:
        import gi
        gi.require_version("Atspi", "2.0")
        from gi.repository import Atspi as _Atspi
        _Atspi.init()
        Atspi = _Atspi
    return Atspi


def pump_events():
    """Deliver accessibility events that have arrived (see WindowWatcher)."""
    if Atspi is None:
        return
    from gi.repository import GLib
    ctx = GLib.MainContext.default()
    for _ in range(1000):
        if not ctx.iteration(False):
            break


class WindowWatcher:
    """Titles of the program's windows in the order they became active.

    Listens to AT-SPI window:activate, whose event carries the title, so a
    message box that came and went between two looks is still seen.
    """

    def __init__(self):
        self._titles = []
        self._listener = Atspi.EventListener.new(self._on_event)
        self._listener.register("window:activate")

    def _on_event(self, event):
        try:
            self._titles.append(str(event.any_data or ""))
        except Exception:
            self._titles.append("?")

    @property
    def titles(self):
        pump_events()
        return list(self._titles)

    def others(self, *known):
        """Titles seen that are none of `known`, in order, without repeats.
        Untitled windows (drop-down lists, menus) do not count."""
        out = []
        for t in self.titles:
            if t and t not in known and t not in out:
                out.append(t)
        return out

    def clear(self):
        pump_events()
        self._titles.clear()

    def close(self):
        try:
            self._listener.deregister("window:activate")
        except Exception:
            pass


def _match(pattern, value):
    if pattern is None:
        return True
    value = value or ""
    if isinstance(pattern, re.Pattern):
        return pattern.search(value) is not None
    if callable(pattern):
        return bool(pattern(value))
    return value == pattern


class Node:
    """An accessible object with the few reads and finders the tests need."""

    def __init__(self, acc):
        self.acc = acc

    def __repr__(self):
        try:
            return f"<{self.role} {self.name!r}>"
        except Exception:
            return "<gone>"

    def __eq__(self, other):
        return isinstance(other, Node) and self.acc == other.acc

    def __hash__(self):
        return hash(self.acc)

    @property
    def name(self):
        return self.acc.get_name() or ""

    @property
    def role(self):
        return self.acc.get_role_name()

    @property
    def description(self):
        return self.acc.get_description() or ""

    @property
    def states(self):
        return {Atspi.StateType(s).value_nick for s in self.acc.get_state_set().get_states()}

    @property
    def extents(self):
        """(x, y, w, h) in screen coordinates; a window's is its client area."""
        comp = self.acc.get_component_iface()
        if comp is None:
            raise SessionError(f"{self!r} has no extents")
        r = Atspi.Component.get_extents(comp, Atspi.CoordType.SCREEN)
        return (r.x, r.y, r.width, r.height)

    @property
    def center(self):
        x, y, w, h = self.extents
        if w <= 0 or h <= 0:
            raise SessionError(f"{self!r} is not on screen: {self.extents}")
        return (x + w // 2, y + h // 2)

    @property
    def text(self):
        ti = self.acc.get_text_iface()
        if ti is not None:
            return Atspi.Text.get_text(ti, 0, -1) or ""
        return self.name

    @property
    def children(self):
        out = []
        for i in range(self.acc.get_child_count()):
            c = self.acc.get_child_at_index(i)
            if c is not None:
                out.append(Node(c))
        return out

    def walk(self, max_depth=40, skip=None):
        """Depth-first, self first. skip(node) prunes a subtree."""
        stack = [(self, 0)]
        while stack:
            node, depth = stack.pop()
            yield node
            if depth >= max_depth or (skip and skip(node)):
                continue
            try:
                kids = node.children
            except Exception:
                kids = []
            for k in reversed(kids):
                stack.append((k, depth + 1))

    def find_all(self, role=None, name=None, states=(), pred=None, skip=None):
        out = []
        for n in self.walk(skip=skip):
            if n == self:
                continue
            try:
                if role is not None and n.role not in ((role,) if isinstance(role, str) else role):
                    continue
                if not _match(name, n.name):
                    continue
                if states and not set(states) <= n.states:
                    continue
                if pred is not None and not pred(n):
                    continue
            except Exception:
                continue
            out.append(n)
        return out

    def find(self, role=None, name=None, states=(), pred=None, timeout=DEFAULT_TIMEOUT):
        what = f"role={role!r} name={name!r} states={states!r} under {self!r}"
        return wait_until(lambda: next(iter(self.find_all(role, name, states, pred)), None),
                          timeout, what=what)

    def do(self, action):
        ai = self.acc.get_action_iface()
        names = [Atspi.Action.get_action_name(ai, i)
                 for i in range(Atspi.Action.get_n_actions(ai))] if ai else []
        if action not in names:
            raise SessionError(f"{self!r} has no action {action!r}; it has {names}")
        Atspi.Action.do_action(ai, names.index(action))

    def dump(self, out, depth=0, max_depth=40):
        try:
            line = f"{'  ' * depth}[{self.role}] {self.name!r}"
            if self.description:
                line += f" desc={self.description!r}"
            st = self.states & {"focused", "focusable", "showing", "visible", "selected",
                                "checked", "enabled", "active"}
            line += f" {sorted(st)}"
            if self.acc.get_component_iface() is not None:
                line += f" ext={self.extents}"
        except Exception as exc:
            line = f"{'  ' * depth}<error {exc}>"
        out.write(line + "\n")
        if depth < max_depth:
            try:
                for c in self.children:
                    c.dump(out, depth + 1, max_depth)
            except Exception:
                pass


def inside(inner, outer, slack=0):
    """True when rectangle inner (x, y, w, h) lies within outer."""
    ix, iy, iw, ih = inner
    ox, oy, ow, oh = outer
    return (ix >= ox - slack and iy >= oy - slack and ix + iw <= ox + ow + slack
            and iy + ih <= oy + oh + slack)


# ---------------------------------------------------------------------------
# the session
# ---------------------------------------------------------------------------
class Session:
    """One X display with openbox, buses, temporary folders and the program."""

    def __init__(self, program, artifacts=None, scale=None, screen=None):
        self.program = os.path.abspath(program)
        self.artifacts = artifacts
        # A case may run the program at another QT_SCALE_FACTOR on a screen
        # of another size; the default is 1 on SCREEN_W x SCREEN_H.
        self.scale = scale
        self.screen = screen or (SCREEN_W, SCREEN_H)
        self.tag = uuid.uuid4().hex
        self.procs = []  # (name, Popen) in start order
        self.app_proc = None
        self.work = None

    # ---- start -----------------------------------------------------------
    def start(self):
        # A short base folder: socket paths must stay below 108 bytes.
        self.work = tempfile.mkdtemp(prefix="gbsess.", dir=os.environ.get("GB_SESSION_ROOT", "/tmp"))
        os.chmod(self.work, 0o700)
        self.logs = os.path.join(self.work, "logs")
        self.home = os.path.join(self.work, "home")
        self.runtime = os.path.join(self.work, "run")
        for d in (self.logs, self.home, self.runtime, os.path.join(self.home, ".config"),
                  os.path.join(self.home, ".local/share"), os.path.join(self.home, ".cache")):
            os.makedirs(d, exist_ok=True)
        os.chmod(self.runtime, 0o700)
        self.prefix = os.path.join(self.work, "prefix")
        self.drive_c = os.path.join(self.prefix, "drive_c")
        self._make_prefix()

        env = {k: v for k, v in os.environ.items()
               if not k.startswith(("DBUS_", "AT_SPI", "XDG_", "QT_", "WAYLAND", "SESSION_MANAGER",
                                    "PULSE", "DESKTOP_SESSION", "GTK_", "DISPLAY", "XAUTHORITY",
                                    "NO_AT_BRIDGE"))}
        env.update({
            "GB_SESSION_TAG": self.tag,
            "HOME": self.home,
            "XDG_RUNTIME_DIR": self.runtime,
            "XDG_CONFIG_HOME": os.path.join(self.home, ".config"),
            "XDG_DATA_HOME": os.path.join(self.home, ".local/share"),
            "XDG_CACHE_HOME": os.path.join(self.home, ".cache"),
            "GSETTINGS_BACKEND": "memory",
            "LC_ALL": "C.UTF-8",
            "PULSE_SERVER": "unix:" + os.path.join(self.runtime, "no-sound-server"),
        })
        self.env = env
        # The X and D-Bus tools this process runs see the same session.
        for k in ("HOME", "XDG_RUNTIME_DIR", "XDG_CONFIG_HOME", "GSETTINGS_BACKEND"):
            os.environ[k] = env[k]
        for k in list(os.environ):
            if k.startswith(("DBUS_", "AT_SPI")) or k == "DISPLAY":
                del os.environ[k]
        self._start_x()
        self._start_bus()
        self._start_wm()
        _load_atspi()
        return self

    def _spawn(self, name, argv, stdout_pipe=False, **kw):
        log = open(os.path.join(self.logs, name + ".log"), "ab")
        proc = subprocess.Popen(argv, env=kw.pop("env", self.env),
                                stdout=subprocess.PIPE if stdout_pipe else log,
                                stderr=log if stdout_pipe else subprocess.STDOUT,
                                stdin=subprocess.DEVNULL, preexec_fn=_die_with_parent, **kw)
        log.close()
        self.procs.append((name, proc))
        return proc

    def _start_x(self):
        r, w = os.pipe()
        try:
            self._spawn("xvfb", ["Xvfb", "-displayfd", str(w), "-screen", "0",
                                 f"{self.screen[0]}x{self.screen[1]}x24", "-nolisten", "tcp", "-noreset",
                                 "+extension", "XTEST", "-dpi", "96"], pass_fds=(w,))
            os.close(w)
            w = None
            buf = b""
            end = time.monotonic() + 20
            while not buf.endswith(b"\n"):
                left = end - time.monotonic()
                if left <= 0 or not select.select([r], [], [], left)[0]:
                    raise SessionError("Xvfb did not report a display; see xvfb.log")
                chunk = os.read(r, 64)
                if not chunk:
                    raise SessionError("Xvfb exited; see xvfb.log")
                buf += chunk
        finally:
            os.close(r)
            if w is not None:
                os.close(w)
        self.env["DISPLAY"] = os.environ["DISPLAY"] = ":" + buf.decode().strip()

    def _start_bus(self):
        addr_file = os.path.join(self.work, "bus-address")
        with open(addr_file, "wb") as f:
            fd = f.fileno()
            self._spawn("dbus", ["dbus-daemon", "--session", "--nofork", "--nopidfile",
                                 f"--print-address={fd}",
                                 "--address=unix:path=" + os.path.join(self.runtime, "bus")],
                        pass_fds=(fd,))
        address = wait_until(lambda: open(addr_file).readline().strip(), 10,
                             what="the session bus address")
        self.env["DBUS_SESSION_BUS_ADDRESS"] = os.environ["DBUS_SESSION_BUS_ADDRESS"] = address
        # Activating org.a11y.Bus starts the accessibility bus; ask it for
        # its address until it answers, then say assistive technology is on
        # (with a reply: a message without one is sometimes lost).
        a11y = wait_until(lambda: run_tool(
            "dbus-send", "--session", "--print-reply=literal", "--dest=org.a11y.Bus",
            "/org/a11y/bus", "org.a11y.Bus.GetAddress", check=False).strip(), 15,
            what="the accessibility bus")
        self.a11y_address = a11y
        run_tool("dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus", "/org/a11y/bus",
                 "org.freedesktop.DBus.Properties.Set", "string:org.a11y.Status",
                 "string:IsEnabled", "variant:boolean:true", check=False)
        wait_until(lambda: subprocess.run(
            ["dbus-send", "--bus=" + a11y, "--print-reply", "--dest=org.a11y.atspi.Registry",
             "/org/a11y/atspi/accessible/root", "org.freedesktop.DBus.Peer.Ping"],
            env=self.env, capture_output=True).returncode == 0, 15,
            what="the accessibility registry")

    def _start_wm(self):
        self._spawn("openbox", ["openbox", "--sm-disable"])
        wait_until(lambda: "window id" in run_tool("xprop", "-root", "_NET_SUPPORTING_WM_CHECK",
                                                    check=False), 15, what="openbox")

    def _make_prefix(self):
        dosdevices = os.path.join(self.prefix, "dosdevices")
        os.makedirs(dosdevices)
        os.makedirs(os.path.join(self.drive_c, "WINDOWS"))
        os.symlink("../drive_c", os.path.join(dosdevices, "c:"))
        os.symlink("/", os.path.join(dosdevices, "z:"))
        with open(os.path.join(self.drive_c, "windir.cfg"), "wb") as f:
            f.write(b"C:\\WINDOWS\\\r\n")

    def c_path(self, *parts):
        """Host path of a file on drive c:."""
        return os.path.join(self.drive_c, *parts)

    # ---- the program -------------------------------------------------------
    def program_env(self):
        """The environment the program runs in: the session's, the prefix,
        the X platform and the accessibility bridge."""
        env = dict(self.env)
        env.update({
            "GLIMMERBOX_PREFIX": self.prefix,
            "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1",
            "QT_ACCESSIBILITY": "1",
            "QT_QPA_PLATFORM": "xcb",
            "QT_SCALE_FACTOR": str(self.scale or 1),
            "QT_ENABLE_HIGHDPI_SCALING": "0",
            "GST_REGISTRY": os.environ.get("GST_REGISTRY") or os.path.join(self.work, "gst.bin"),
        })
        return env

    def launch(self, cwd, timeout=60, args=()):
        self.app_proc = self._spawn("glimmerbox", [self.program, *args], env=self.program_env(),
                                    cwd=cwd)
        pid = self.app_proc.pid

        def registered():
            if self.app_proc.poll() is not None:
                raise SessionError(f"the program exited with {self.app_proc.returncode}; "
                                   + self.program_log()[-2000:])
            desk = Atspi.get_desktop(0)
            for i in range(desk.get_child_count()):
                a = desk.get_child_at_index(i)
                try:
                    if a is not None and a.get_process_id() == pid:
                        app = Node(a)
                        for c in app.children:
                            if c.name == MAIN_TITLE:
                                return app
                except Exception:
                    pass
            return None
        self.app = wait_until(registered, timeout, what="the program on the accessibility bus")
        # Read every state and name afresh from the program: a cached value
        # may lag behind what the screen shows.
        try:
            self.app.acc.set_cache_mask(Atspi.Cache.NONE)
        except Exception:
            pass
        self.main = self.main_window_node()
        wait_until(lambda: self.main_xid() and xwininfo(self.main_xid()).viewable
                   and wm_state(self.main_xid()) == "Normal", timeout,
                   what="the main window mapped")
        self.wait_at_rest()
        return self.app

    def wait_at_rest(self, quiet=1.2, timeout=DEFAULT_TIMEOUT):
        """Waits until the main window has kept its place for `quiet`
        seconds: once mapped, the program centres it with the frame the
        window manager drew, and a person starts once it has settled."""
        seen = {"rect": None, "since": 0.0}

        def settled():
            wid = self.main_xid()
            rect = xwininfo(wid).rect if wid else None
            now = time.monotonic()
            if rect != seen["rect"]:
                seen.update(rect=rect, since=now)
            return rect is not None and now - seen["since"] >= quiet
        wait_until(settled, timeout, what="the main window at rest", interval=0.1)

    def run_again(self, cwd, args=(), timeout=20):
        """Starts the program a second time while the first runs, as a file
        manager or a shell does; returns (exit status, seconds it ran,
        its output)."""
        started = time.monotonic()
        done = subprocess.run([self.program, *args], env=self.program_env(), cwd=cwd,
                              stdin=subprocess.DEVNULL, capture_output=True, timeout=timeout,
                              preexec_fn=_die_with_parent)
        return (done.returncode, time.monotonic() - started,
                (done.stdout + done.stderr).decode(errors="replace"))

    def program_log(self):
        try:
            with open(os.path.join(self.logs, "glimmerbox.log"), errors="replace") as f:
                return f.read()
        except OSError:
            return ""

    def main_window_node(self):
        return wait_until(lambda: next((c for c in self.app.children if c.name == MAIN_TITLE), None),
                          what="the main window on the accessibility bus")

    def alerts(self):
        """Message boxes and dialogs of the program now on screen."""
        out = []
        for c in self.app.children:
            try:
                if c.role in ("alert", "dialog") and "showing" in c.states:
                    out.append(c)
            except Exception:
                pass
        return out

    def xids(self, title):
        """X windows of the program with this exact title (mapped or not)."""
        ids = [int(w) for w in xdotool("search", "--pid", self.app_proc.pid, check=False).split()]
        return [w for w in ids if window_name(w) == title]

    def main_xid(self):
        ids = self.xids(MAIN_TITLE)
        if not ids:
            return None
        # Prefer a window that is on screen, should the toolkit keep others.
        for wid in ids:
            try:
                if xwininfo(wid).viewable:
                    return wid
            except SessionError:
                pass
        return ids[0]

    # ---- stop --------------------------------------------------------------
    def stop(self):
        for name, proc in reversed(self.procs):
            _stop_group(proc)
        # Services the buses started on demand carry our marker: stop any
        # that outlived their bus, by process id.
        for pid in _pids_with_marker(self.tag):
            try:
                os.kill(pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
        self.procs = []
        if self.work:
            shutil.rmtree(self.work, ignore_errors=True)
            self.work = None

    def save_artifacts(self, label):
        """Screenshot, accessibility tree, window list and logs, for a failure."""
        if not self.artifacts or not self.work:
            return None
        dest = os.path.join(self.artifacts, label)
        os.makedirs(dest, exist_ok=True)
        try:
            subprocess.run(["import", "-silent", "-window", "root", os.path.join(dest, "screen.png")],
                           timeout=20, capture_output=True)
        except Exception:
            pass
        try:
            with open(os.path.join(dest, "accessible-tree.txt"), "w") as f:
                for c in self.app.children:
                    c.dump(f)
        except Exception as exc:
            with open(os.path.join(dest, "accessible-tree.txt"), "a") as f:
                f.write(f"could not read: {exc!r}\n")
        try:
            with open(os.path.join(dest, "windows.txt"), "w") as f:
                for wid in managed_windows():
                    f.write(f"{wid} {window_name(wid)!r} {xwininfo(wid)} {wm_state(wid)}\n")
        except Exception:
            pass
        for name in os.listdir(self.logs):
            shutil.copy(os.path.join(self.logs, name), dest)
        return dest


class SoundServer:
    """A private PulseAudio server whose only output is a null sink, and a
    recording of everything played into it.

    The program reaches it through PULSE_SERVER. The recording timestamps
    each chunk as it arrives; an idle null sink delivers nothing, so a
    silent stream plays into it for as long as it records.
    """
    RATE = 44100
    CHUNK_FRAMES = 441  # 10 ms

    def __init__(self, session):
        self.session = session
        self.socket = os.path.join(session.runtime, "pulse-native")
        self.chunks = []  # (arrival time, samples as a bytes object)
        self._lock = threading.Lock()
        self._reader = None

    def start(self):
        s = self.session
        env = dict(s.env)
        s._spawn("pulseaudio", [
            "pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no",
            "--disallow-exit", "--log-target=stderr", "--realtime=no", "--high-priority=no",
            "-L", "module-null-sink sink_name=heard rate=44100 channels=2",
            "-L", "module-native-protocol-unix auth-anonymous=1 socket=" + self.socket],
            env=env)
        s.env["PULSE_SERVER"] = "unix:" + self.socket
        wait_until(lambda: subprocess.run(["pactl", "info"], env=s.env, capture_output=True,
                                          timeout=5).returncode == 0, 20,
                   what="the private sound server")
        s._spawn("keepalive", ["pacat", "--playback", "--raw", "-d", "heard", "--format=s16le",
                               "--rate=44100", "--channels=2", "/dev/zero"])
        self._rec = s._spawn("parec", ["parec", "--raw", "-d", "heard.monitor", "--format=s16le",
                                       f"--rate={self.RATE}", "--channels=1",
                                       "--latency-msec=10"], stdout_pipe=True)
        self._reader = threading.Thread(target=self._read, daemon=True)
        self._reader.start()
        wait_until(lambda: len(self.chunks) > 5, 10, what="the recording of the sound server")
        return self

    def _read(self):
        fd = self._rec.stdout.fileno()
        size = self.CHUNK_FRAMES * 2
        while True:
            try:
                data = os.read(fd, size)
            except OSError:
                return
            if not data:
                return
            now = time.monotonic()
            with self._lock:
                self.chunks.append((now, data))

    def loud_times(self, since, threshold=1500):
        """Arrival times of recorded chunks after `since` whose peak passes
        `threshold` (of 32767), with the time of their first loud sample."""
        out = []
        with self._lock:
            chunks = [c for c in self.chunks if c[0] >= since]
        for arrived, data in chunks:
            samples = struct.unpack(f"<{len(data) // 2}h", data[:len(data) // 2 * 2])
            for i, v in enumerate(samples):
                if abs(v) >= threshold:
                    # The chunk's last sample arrived at `arrived`.
                    out.append(arrived - (len(samples) - i) / self.RATE)
                    break
        return out

    def onset(self, since, timeout=5.0, threshold=1500):
        """Time of the first loud sample heard after `since`, or None."""
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            hits = self.loud_times(since, threshold)
            if hits:
                return hits[0]
            time.sleep(POLL)
        return None

    def peak(self, start, end):
        """Largest sample heard between two times."""
        with self._lock:
            chunks = [c for c in self.chunks if start <= c[0] <= end]
        best = 0
        for _, data in chunks:
            samples = struct.unpack(f"<{len(data) // 2}h", data[:len(data) // 2 * 2])
            if samples:
                best = max(best, max(abs(v) for v in samples))
        return best


def _stop_group(proc, grace=3.0):
    if proc.poll() is None:
        try:
            os.killpg(proc.pid, signal.SIGTERM)
        except ProcessLookupError:
            pass
        try:
            proc.wait(grace)
        except subprocess.TimeoutExpired:
            pass
    try:
        os.killpg(proc.pid, signal.SIGKILL)  # whatever is left in its group
    except ProcessLookupError:
        pass
    try:
        proc.wait(5)
    except subprocess.TimeoutExpired:
        pass


def _pids_with_marker(tag):
    marker = f"GB_SESSION_TAG={tag}".encode()
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit() or int(entry) == os.getpid():
            continue
        try:
            with open(f"/proc/{entry}/environ", "rb") as f:
                if marker in f.read().split(b"\0"):
                    found.append(int(entry))
        except OSError:
            pass
    return found


# ---------------------------------------------------------------------------
# test cases
# ---------------------------------------------------------------------------
class SessionTest(unittest.TestCase):
    """Base class: every case gets a fresh session, stopped however it ends."""
    program = None
    artifacts = None
    maxDiff = None
    # Set on a test class to run its cases at another scale or screen size.
    scale_factor = None
    screen_size = None

    def setUp(self):
        self.session = Session(self.program, self.artifacts, scale=self.scale_factor,
                               screen=self.screen_size)
        self.addCleanup(self._finish)
        self.session.start()
        self.pics = self.session.c_path("PICS")
        os.makedirs(self.pics)

    def _finish(self):
        result = self._outcome.result
        if any(test is self for test, _ in result.failures + result.errors):
            dest = self.session.save_artifacts(self.id().rsplit(".", 1)[-1])
            if dest:
                sys.stderr.write(f"artifacts of the failure: {dest}\n")
            log = self.session.program_log()
            if log:
                sys.stderr.write("---- program output (last lines) ----\n"
                                 + "\n".join(log.splitlines()[-40:]) + "\n")
        self.session.stop()

    # ---- shortcuts -------------------------------------------------------
    def launch(self, cwd=None, args=()):
        self.session.launch(cwd or self.pics, args=args)
        self.app = self.session.app
        self.main = self.session.main
        self.watcher = WindowWatcher()
        self.addCleanup(self.watcher.close)
        self.addCleanup(self._check_still_running)
        return self.main

    def _check_still_running(self):
        # Nothing in these tests ends the program: an exit is a crash, or a
        # sanitizer stopping it.
        code = self.session.app_proc.poll()
        if code is not None:
            self.fail(f"the program ended by itself (exit status {code}); its output:\n"
                      + "\n".join(self.session.program_log().splitlines()[-60:]))

    def shown_list(self, name):
        """The list of this accessible name ('Files', 'Folders') on the page shown."""
        return self.main.find(role="list", name=name, states=("showing",))

    def list_item(self, name, list_name="Files"):
        return self.shown_list(list_name).find(role="list item", name=name)

    def item_point(self, item):
        """A point on an item's text, where a person would click it."""
        x, y, w, h = item.extents
        return x + min(w, 40) // 2, y + h // 2

    def main_geometry(self):
        return xwininfo(self.session.main_xid())

    def focused_control(self):
        """The control with keyboard focus in the main window (not an item)."""
        hits = self.main.find_all(states=("focused",), skip=lambda n: "showing" not in n.states)
        controls = [n for n in hits if n.role not in ("list item", "page tab", "menu item",
                                                       "table cell")]
        return controls[0] if len(controls) == 1 else None

    def status_text(self):
        return self.status_panel().name

    def wait_status(self, text, timeout=DEFAULT_TIMEOUT):
        wait_until(lambda: self.status_text() == text, timeout,
                   what=f"status line {text!r} (it shows {self.status_text()!r})")

    def status_panel(self):
        """The status line: the bottom-most panel as wide as the pages inside
        the window. Its accessible name is the text it shows."""
        if not hasattr(self, "_status"):
            x, y, w, h = self.main.extents

            def attempt():
                best = None
                for n in self.main.find_all(role=("panel", "filler", "label", "status bar"),
                                            skip=lambda n: "showing" not in n.states):
                    try:
                        nx, ny, nw, nh = n.extents
                    except Exception:
                        continue
                    if not (15 <= nh <= 40 and nw >= 300 and inside((nx, ny, nw, nh), (x, y, w, h))):
                        continue
                    if best is None or ny > best[0]:
                        best = (ny, n)
                return best[1] if best else None
            self._status = wait_until(attempt, what="the status line")
        return self._status

    def assert_no_box(self, what):
        boxes = [f"{b.role} {b.name!r}" for b in self.session.alerts()]
        seen = self.watcher.others(MAIN_TITLE)
        self.assertEqual((boxes, seen), ([], []),
                         f"{what}: message boxes on screen / windows that took the focus")


def main():
    """Entry point of a test file.

    Without --case, runs every case of the file, each in a process of its own
    with its own display, buses and prefix, and prints a summary line.
    With --case NAME, runs that one case here (what the first form does).
    """
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True, help="the glimmerbox executable")
    parser.add_argument("--artifacts", help="folder for screenshots and logs of failures")
    parser.add_argument("--case", help="run only this case (Class.method), in this process")
    parser.add_argument("--case-timeout", type=float,
                        default=float(os.environ.get("GB_SESSION_CASE_TIMEOUT", "100")))
    args = parser.parse_args()
    if not os.access(args.program, os.X_OK):
        sys.exit(f"not an executable: {args.program}")
    SessionTest.program = args.program
    SessionTest.artifacts = args.artifacts
    module = sys.modules["__main__"]
    if args.case:
        suite = unittest.defaultTestLoader.loadTestsFromName(args.case, module)
        # Stop cleanly on the signals a test runner sends when it gives up.
        def interrupted(*_):
            raise Interrupted("stopped from outside (time limit of the case)")
        signal.signal(signal.SIGTERM, interrupted)
        result = unittest.TextTestRunner(verbosity=2, stream=sys.stderr).run(suite)
        sys.exit(0 if result.wasSuccessful() else 1)

    cases = []
    for test in _flatten(unittest.defaultTestLoader.loadTestsFromModule(module)):
        cases.append(test.id().split(".", 1)[1])
    # The cases' folders go under one of ours, removed at the end even if a
    # case could not clean up after itself.
    root = tempfile.mkdtemp(prefix="gbrun.", dir="/tmp")
    env = dict(os.environ, GB_SESSION_ROOT=root)

    def stop_runner(*_):
        raise KeyboardInterrupt()
    signal.signal(signal.SIGTERM, stop_runner)
    passed, failed = [], []
    try:
        for case in cases:
            argv = [sys.executable, os.path.abspath(sys.argv[0]), "--program", args.program,
                    "--case", case] + (["--artifacts", args.artifacts] if args.artifacts else [])
            started = time.monotonic()
            child = subprocess.Popen(argv, env=env, preexec_fn=_die_with_parent)
            try:
                rc = child.wait(args.case_timeout)
            except subprocess.TimeoutExpired:
                sys.stderr.write(f"{case}: no result after {args.case_timeout:.0f} s, stopping it\n")
                _stop_group(child, grace=10)
                rc = -1
            except KeyboardInterrupt:
                _stop_group(child, grace=10)
                raise
            took = time.monotonic() - started
            (passed if rc == 0 else failed).append(case)
            print(f"{'PASS' if rc == 0 else 'FAIL'} {case} ({took:.1f} s)", flush=True)
    finally:
        shutil.rmtree(root, ignore_errors=True)
    print(f"{len(passed)} passed, {len(failed)} failed", flush=True)
    sys.exit(0 if not failed and passed else 1)


def _flatten(suite):
    for t in suite:
        if isinstance(t, unittest.TestSuite):
            yield from _flatten(t)
        else:
            yield t
