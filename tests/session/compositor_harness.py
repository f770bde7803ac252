"""Real-session harness on real Wayland compositors: mutter, KWin and sway.

A desktop starts a program with WAYLAND_DISPLAY and DISPLAY (the
compositor's Xwayland) both set and QT_QPA_PLATFORM unset; these sessions
start the program the same way (or with a forced platform) under a real
compositor and read back what the compositor reports about its windows.

Every session builds on session_harness.Session: the same temporary HOME /
XDG folders and program prefix, a private D-Bus session bus with the
accessibility bus, a host Xvfb (1024x768), and everything stopped by process
group (PR_SET_PDEATHSIG) on the way out. On top of that it starts one
compositor with a 1024x768 output:

  * mutter 43, nested in the host Xvfb (its window covers the host screen at
    0,0, so output and host coordinates are the same). It starts its own
    Xwayland; its windows are read on that X server (_NET_CLIENT_LIST,
    _NET_WM_STATE, WM_STATE, _NET_ACTIVE_WINDOW, _NET_FRAME_EXTENTS).
  * KWin 5.27, nested in the host Xvfb the same way, run from a copy of the
    binary named kwin_wayland (the installed one carries a file capability
    this container refuses; KWin's own platform plugin loads only for a
    binary of that name). Its window list comes from a KWin script loaded
    over D-Bus that prints JSON lines into KWin's log.
  * sway 1.7 headless, run as user nobody (it refuses root) with a runtime
    folder of its own; the program, run as root, reaches its Wayland socket
    by path, and its Xwayland once sway's user has let root in (ChangeHosts,
    server-interpreted localuser:root). Window list from `swaymsg -t
    get_tree`, screenshots from grim.

Input for the nested compositors is real X input (XTest via xdotool) on the
host Xvfb, which the compositor passes on to its focused window. Headless
sway has no input devices; presses there go through the accessibility bus.
"""
import json
import os
import pwd
import re
import shutil
import subprocess
import tempfile
import time
import uuid

import session_harness as sh
from session_harness import (
    MAIN_TITLE, Node, Session, SessionError, SessionTest, run_tool, wait_until)

OUTPUT_W, OUTPUT_H = 1024, 768
OUTPUT = (0, 0, OUTPUT_W, OUTPUT_H)

COMPOSITOR_BINARIES = {
    "mutter": ("mutter", "Xwayland", "Xvfb", "xdotool", "xprop"),
    "kwin": ("kwin_wayland", "Xwayland", "Xvfb", "xdotool", "gdbus"),
    "sway": ("sway", "swaymsg", "grim", "Xwayland", "setpriv"),
}


def missing_binaries(compositor):
    return [b for b in COMPOSITOR_BINARIES[compositor] if shutil.which(b) is None]


class Win:
    """One toplevel window as the compositor reports it. rect is the outer
    rectangle (with the frame the compositor draws), client the part the
    program draws, both in output coordinates."""

    def __init__(self, title, rect, client=None, fullscreen=False, minimized=False,
                 active=False, xwayland=None, ident=None, pid=None):
        self.title, self.rect, self.client = title, tuple(rect), tuple(client or rect)
        self.fullscreen, self.minimized, self.active = fullscreen, minimized, active
        self.xwayland, self.ident, self.pid = xwayland, ident, pid

    def __repr__(self):
        x, y, w, h = self.rect
        flags = [f for f, on in (("fullscreen", self.fullscreen), ("minimized", self.minimized),
                                 ("active", self.active), ("xwayland", self.xwayland)) if on]
        return f"<{self.title!r} {w}x{h}+{x}+{y} {' '.join(flags)}>"


def centre_offset(rect):
    """How far a rectangle's centre lies from the output's, in pixels."""
    x, y, w, h = rect
    return max(abs(x + w / 2 - OUTPUT_W / 2), abs(y + h / 2 - OUTPUT_H / 2))


# Lets a local user into an X server that the running user owns: the X
# protocol's ChangeHosts (Insert, ServerInterpreted "localuser\0NAME"), then a
# round trip so that it has been carried out before we go. No xhost here.
_ALLOW_LOCAL_USER = r'''
import socket, struct, sys
display, user = sys.argv[1], sys.argv[2].encode()
s = socket.socket(socket.AF_UNIX)
s.connect("/tmp/.X11-unix/X" + display.lstrip(":").split(".")[0])
s.sendall(struct.pack("<BxHHHHxx", 0x6C, 11, 0, 0, 0))
def read(n):
    out = b""
    while len(out) < n:
        chunk = s.recv(n - len(out))
        if not chunk:
            sys.exit("the X server closed the connection")
        out += chunk
    return out
head = read(8)
extra = read(struct.unpack("<H", head[6:8])[0] * 4)
if head[0] != 1:
    sys.exit("the X server refused us: " + extra[:head[1]].decode(errors="replace"))
addr = b"localuser\0" + user
pad = b"\0" * ((4 - len(addr) % 4) % 4)
s.sendall(struct.pack("<BBHBxH", 109, 0, 2 + (len(addr) + len(pad)) // 4, 5, len(addr))
          + addr + pad + struct.pack("<BxH", 43, 1))
reply = read(32)
if reply[0] != 1:
    sys.exit("ChangeHosts failed with X error %d" % reply[1])
'''


class CompositorSession(Session):
    """A Session whose window manager is a real Wayland compositor."""

    def __init__(self, program, artifacts=None, compositor="mutter"):
        super().__init__(program, artifacts)
        if compositor not in COMPOSITOR_BINARIES:
            raise ValueError(f"unknown compositor {compositor!r}")
        self.compositor = compositor
        self.socket_name = "gbw-" + uuid.uuid4().hex[:8]
        self.xwayland_env = {}  # DISPLAY / XAUTHORITY of the compositor's Xwayland
        self.platform = None
        self.sway_dir = None
        self._kwin_log = None
        self._kwin_query = 0

    # ---- start -----------------------------------------------------------
    def _start_wm(self):
        """Session.start calls this after the host X server and the buses:
        here the compositor takes the window manager's place."""
        self.host_display = self.env["DISPLAY"]
        getattr(self, "_start_" + self.compositor)()
        # X tools in this process (xprop, xwininfo, xdotool searches) now
        # look at the compositor's Xwayland; host input says DISPLAY itself.
        os.environ.update(self.xwayland_env)
        if "XAUTHORITY" not in self.xwayland_env:
            os.environ.pop("XAUTHORITY", None)

    def _child_env_file(self):
        return os.path.join(self.work, "compositor-child.env")

    def _read_child_env(self, path, what):
        def parsed():
            try:
                with open(path) as f:
                    text = f.read()
            except OSError:
                return None
            if not text.endswith("\n") or "WAYLAND_DISPLAY=" not in text:
                return None
            return dict(line.split("=", 1) for line in text.splitlines() if "=" in line)
        return wait_until(parsed, 30, what=what)

    def _start_mutter(self):
        env = dict(self.env, MUTTER_DEBUG_DUMMY_MODE_SPECS=f"{OUTPUT_W}x{OUTPUT_H}",
                   XDG_SESSION_TYPE="wayland")
        envfile = self._child_env_file()
        # mutter runs the command after "--" once Wayland and Xwayland are
        # up, with DISPLAY and XAUTHORITY of its Xwayland in its environment.
        self._spawn("mutter", ["mutter", "--wayland", "--nested",
                               "--wayland-display=" + self.socket_name, "--",
                               "sh", "-c", f'env > "{envfile}.part" && mv "{envfile}.part" '
                               f'"{envfile}" && exec sleep 86400'], env=env)
        child = self._read_child_env(envfile, "mutter and its Xwayland")
        self.xwayland_env = {"DISPLAY": child["DISPLAY"]}
        if child.get("XAUTHORITY"):
            self.xwayland_env["XAUTHORITY"] = child["XAUTHORITY"]
        self.wayland_display = os.path.join(self.runtime, self.socket_name)
        xenv = dict(os.environ, **self.xwayland_env)
        wait_until(lambda: "window id" in subprocess.run(
            ["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], env=xenv, capture_output=True,
            text=True).stdout, 20, what="mutter managing its Xwayland")
        self._focus_host_window()

    def _start_kwin(self):
        bindir = os.path.join(self.work, "kwin-bin")
        os.makedirs(bindir)
        binary = os.path.join(bindir, "kwin_wayland")
        shutil.copy("/usr/bin/kwin_wayland", binary)
        envfile = self._child_env_file()
        env = dict(self.env, XDG_SESSION_TYPE="wayland", KDE_FULL_SESSION="true",
                   XDG_CURRENT_DESKTOP="KDE", KWIN_COMPOSE="Q")
        proc = self._spawn("kwin", [
            binary, "--x11-display", self.host_display, "--xwayland", "--socket",
            self.socket_name, "--width", str(OUTPUT_W), "--height", str(OUTPUT_H),
            "--no-lockscreen", "--no-global-shortcuts", "--no-kactivities",
            f'sh -c \'env > "{envfile}.part" && mv "{envfile}.part" "{envfile}" '
            f'&& exec sleep 86400\''], env=env)
        self._kwin_log = os.path.join(self.logs, "kwin.log")
        child = self._read_child_env(envfile, "KWin and its Xwayland")
        self.xwayland_env = {"DISPLAY": child["DISPLAY"]}
        if child.get("XAUTHORITY"):
            self.xwayland_env["XAUTHORITY"] = child["XAUTHORITY"]
        self.wayland_display = os.path.join(self.runtime, self.socket_name)
        wait_until(lambda: proc.poll() is None and self._kwin_windows() is not None, 20,
                   what="KWin's scripting on the session bus")
        self._focus_host_window()

    def _start_sway(self):
        nobody = pwd.getpwnam("nobody")
        self.sway_dir = tempfile.mkdtemp(prefix="gbsway.", dir="/tmp")
        os.chown(self.sway_dir, nobody.pw_uid, nobody.pw_gid)
        os.chmod(self.sway_dir, 0o700)
        envfile = os.path.join(self.sway_dir, "child.env")
        config = os.path.join(self.sway_dir, "config")
        with open(config, "w") as f:
            f.write(f"output HEADLESS-1 resolution {OUTPUT_W}x{OUTPUT_H} position 0 0\n"
                    "output * bg #ff00ff solid_color\n"
                    "default_border normal\n"
                    "xwayland enable\n"
                    f"exec sh -c 'env > \"{envfile}.part\" && mv \"{envfile}.part\" "
                    f"\"{envfile}\"'\n")
        os.chmod(config, 0o644)
        env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "GB_SESSION_TAG": self.tag,
               "XDG_RUNTIME_DIR": self.sway_dir, "HOME": self.sway_dir,
               "WLR_BACKENDS": "headless", "WLR_LIBINPUT_NO_DEVICES": "1",
               "WLR_RENDERER": "pixman", "LC_ALL": "C.UTF-8"}
        self._spawn("sway", ["setpriv", f"--reuid={nobody.pw_uid}", f"--regid={nobody.pw_gid}",
                             "--clear-groups", "--pdeathsig", "TERM", "sway", "-c", config],
                    env=env)
        child = self._read_child_env(envfile, "sway")
        self.swaysock = child["SWAYSOCK"]
        self.wayland_display = os.path.join(self.sway_dir, child["WAYLAND_DISPLAY"])
        self.xwayland_env = {"DISPLAY": child["DISPLAY"]}
        wait_until(lambda: self.sway_tree() is not None, 20, what="sway's IPC")
        # sway starts Xwayland on first use and lets only its own user in.
        wait_until(lambda: subprocess.run(
            ["setpriv", f"--reuid={nobody.pw_uid}", f"--regid={nobody.pw_gid}", "--clear-groups",
             "/usr/bin/python3", "-c", _ALLOW_LOCAL_USER, child["DISPLAY"], "root"],
            capture_output=True, timeout=20).returncode == 0, 30,
            what="sway's Xwayland letting root in")

    def _focus_host_window(self):
        """Keys typed on the host go to the nested compositor's window."""
        host = dict(os.environ, DISPLAY=self.host_display)
        host.pop("XAUTHORITY", None)

        def window():
            tree = subprocess.run(["xwininfo", "-root", "-children"], env=host,
                                  capture_output=True, text=True).stdout
            m = re.search(r"^\s*(0x[0-9a-f]+) .*\s%dx%d\+0\+0" % (OUTPUT_W, OUTPUT_H), tree, re.M)
            return m.group(1) if m else None
        wid = wait_until(window, 20, what="the compositor's window on the host")
        subprocess.run(["xdotool", "mousemove", str(OUTPUT_W // 2), str(OUTPUT_H - 2)], env=host)
        subprocess.run(["xdotool", "windowfocus", wid], env=host, capture_output=True)

    # ---- the program -------------------------------------------------------
    def program_env(self):
        """As a desktop starts it: WAYLAND_DISPLAY and the compositor's
        Xwayland as DISPLAY, no QT_QPA_PLATFORM unless forced."""
        env = super().program_env()
        env.pop("QT_QPA_PLATFORM", None)
        env.pop("XAUTHORITY", None)
        env.update(self.xwayland_env)
        env["WAYLAND_DISPLAY"] = self.wayland_display
        env["XDG_SESSION_TYPE"] = "wayland"
        env["XDG_CURRENT_DESKTOP"] = {"mutter": "GNOME", "kwin": "KDE", "sway": "sway"}[
            self.compositor]
        if self.platform:
            env["QT_QPA_PLATFORM"] = self.platform
        return env

    def launch(self, cwd, timeout=60, args=(), platform=None):
        """Starts the program and waits until it is on the accessibility bus
        and the compositor lists its main window."""
        self.platform = platform
        self.app_proc = self._spawn("glimmerbox", [self.program, *args], env=self.program_env(),
                                    cwd=cwd)
        pid = self.app_proc.pid
        Atspi = sh.Atspi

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
                        if any(c.name == MAIN_TITLE for c in app.children):
                            return app
                except Exception:
                    pass
            return None
        self.app = wait_until(registered, timeout, what="the program on the accessibility bus")
        try:
            self.app.acc.set_cache_mask(Atspi.Cache.NONE)
        except Exception:
            pass
        self.main = self.main_window_node()
        self.main_window()
        return self.app

    # ---- what the compositor reports -------------------------------------
    def windows(self):
        """The compositor's toplevel windows (list of Win)."""
        if self.compositor == "mutter":
            return self._x_windows()
        if self.compositor == "kwin":
            return self._kwin_windows() or []
        return self._sway_windows()

    def find_window(self, title, pred=None):
        for w in self.windows():
            if w.title == title and (pred is None or pred(w)):
                return w
        return None

    def main_window(self, timeout=sh.DEFAULT_TIMEOUT):
        """The main window as the compositor lists it, shown."""
        try:
            return wait_until(lambda: self.find_window(MAIN_TITLE, lambda w: not w.minimized),
                              timeout, what="the compositor listing the main window")
        except TimeoutError:
            seen = ("(what is read here is mutter's Xwayland: a native Wayland window is "
                    "not seen) " if self.compositor == "mutter" else "")
            raise SessionError(f"{self.compositor} does not list {MAIN_TITLE!r} as a shown "
                               f"window {seen}; its windows: {self.windows()}") from None

    # mutter: its Xwayland, read with the X tools
    def _x_windows(self):
        active = run_tool("xprop", "-root", "_NET_ACTIVE_WINDOW", check=False)
        m = re.search(r"#\s*(0x[0-9a-fA-F]+)", active)
        active_id = int(m.group(1), 16) if m else None
        out = []
        for wid in sh.managed_windows():
            try:
                g = sh.xwininfo(wid)
            except SessionError:
                continue
            left, right, top, bottom = sh.frame_extents(wid)
            states = run_tool("xprop", "-id", wid, "_NET_WM_STATE", check=False)
            pid = re.search(r"=\s*(\d+)", run_tool("xprop", "-id", wid, "_NET_WM_PID",
                                                    check=False))
            out.append(Win(sh.window_name(wid),
                           (g.x - left, g.y - top, g.w + left + right, g.h + top + bottom),
                           g.rect, fullscreen="_NET_WM_STATE_FULLSCREEN" in states,
                           minimized=sh.wm_state(wid) == "Iconic" or "_NET_WM_STATE_HIDDEN" in states,
                           active=wid == active_id, xwayland=True, ident=wid,
                           pid=int(pid.group(1)) if pid else None))
        return out

    # KWin: a script prints the window list into KWin's log
    _KWIN_LIST = """
var cs = workspace.clientList();
for (var i = 0; i < cs.length; i++) {
  var c = cs[i], g = c.frameGeometry, k = c.clientGeometry || g;
  print("GBWIN %(token)s " + JSON.stringify({title: c.caption, x: g.x, y: g.y, w: g.width,
    h: g.height, cx: k.x, cy: k.y, cw: k.width, ch: k.height, min: c.minimized,
    full: c.fullScreen, active: c === workspace.activeClient, pid: c.pid,
    x11: !!c.windowId, normal: c.normalWindow}));
%(action)s}
print("GBEND %(token)s");
"""

    def kwin_script(self, action=""):
        """Runs a KWin script over each window (`c`), returning the window
        list it printed, or None while KWin cannot answer."""
        self._kwin_query += 1
        token = f"{self.tag[:8]}-{self._kwin_query}"
        path = os.path.join(self.work, f"kwin-{token}.js")
        with open(path, "w") as f:
            f.write(self._KWIN_LIST % {"token": token, "action": action})
        name = "gb" + token
        res = subprocess.run(["gdbus", "call", "--session", "-d", "org.kde.KWin", "-o",
                              "/Scripting", "-m", "org.kde.kwin.Scripting.loadScript", path, name],
                             capture_output=True, text=True, timeout=10)
        m = re.search(r"\((-?\d+),\)", res.stdout)
        if not m or int(m.group(1)) < 0:
            return None
        try:
            subprocess.run(["gdbus", "call", "--session", "-d", "org.kde.KWin", "-o",
                            f"/{m.group(1)}", "-m", "org.kde.kwin.Script.run"],
                           capture_output=True, timeout=10)

            def printed():
                with open(self._kwin_log, errors="replace") as f:
                    text = f.read()
                return text if f"GBEND {token}" in text else None
            text = wait_until(printed, 10, what="KWin's script output")
        finally:
            subprocess.run(["gdbus", "call", "--session", "-d", "org.kde.KWin", "-o",
                            "/Scripting", "-m", "org.kde.kwin.Scripting.unloadScript", name],
                           capture_output=True, timeout=10)
        out = []
        for line in text.splitlines():
            hit = re.search(r"GBWIN " + re.escape(token) + r" (\{.*\})", line)
            if hit:
                d = json.loads(hit.group(1))
                out.append(Win(d["title"], (d["x"], d["y"], d["w"], d["h"]),
                               (d["cx"], d["cy"], d["cw"], d["ch"]), fullscreen=d["full"],
                               minimized=d["min"], active=d["active"], xwayland=d["x11"],
                               pid=d["pid"]))
        return out

    def _kwin_windows(self):
        try:
            return self.kwin_script()
        except (TimeoutError, subprocess.TimeoutExpired, OSError):
            return None

    def kwin_close(self, title):
        """Closes a window the way its close button does, through KWin."""
        self.kwin_script(f"  if (c.caption == {json.dumps(title)}) c.closeWindow();\n")

    # sway: its IPC
    def swaymsg(self, *args, check=True):
        res = subprocess.run(["swaymsg", "-s", self.swaysock, *args], capture_output=True,
                             text=True, timeout=10)
        if check and res.returncode != 0:
            raise SessionError(f"swaymsg {' '.join(args)}: {res.stdout}{res.stderr}")
        return res.stdout

    def sway_tree(self):
        try:
            return json.loads(self.swaymsg("-t", "get_tree", "-r"))
        except (SessionError, ValueError, subprocess.TimeoutExpired):
            return None

    def _sway_windows(self):
        tree = self.sway_tree() or {}
        out = []

        def walk(node):
            if node.get("type") in ("con", "floating_con") and node.get("pid"):
                r = node["rect"]
                wr = node.get("window_rect") or {"x": 0, "y": 0, "width": r["width"],
                                                 "height": r["height"]}
                out.append(Win(node.get("name") or "", (r["x"], r["y"], r["width"], r["height"]),
                               (r["x"] + wr["x"], r["y"] + wr["y"], wr["width"], wr["height"]),
                               fullscreen=node.get("fullscreen_mode") == 1,
                               minimized=not node.get("visible", True),
                               active=node.get("focused", False),
                               xwayland=node.get("shell") == "xwayland", ident=node.get("id"),
                               pid=node.get("pid")))
            for child in node.get("nodes", []) + node.get("floating_nodes", []):
                walk(child)
        walk(tree)
        return out

    # ---- screen and input --------------------------------------------------
    def screenshot(self):
        """The output as (width, height, RGB bytes)."""
        if self.compositor == "sway":
            data = subprocess.run(["grim", "-t", "ppm", "-"], capture_output=True, check=True,
                                  timeout=30, env=dict(os.environ,
                                                       WAYLAND_DISPLAY=self.wayland_display)).stdout
            m = re.match(rb"P6\s+(\d+)\s+(\d+)\s+255\s", data)
            if not m:
                raise SessionError("grim wrote no PPM picture")
            w, h = int(m.group(1)), int(m.group(2))
            return w, h, data[m.end():m.end() + w * h * 3]
        data = subprocess.run(["import", "-silent", "-window", "root", "-depth", "8", "rgb:-"],
                              capture_output=True, check=True, timeout=30,
                              env=dict(os.environ, DISPLAY=self.host_display)).stdout
        return OUTPUT_W, OUTPUT_H, data

    def host_xdotool(self, *args):
        if self.compositor == "sway":
            raise SessionError("headless sway has no input devices")
        return subprocess.run(["xdotool", *map(str, args)], check=True, capture_output=True,
                              text=True, timeout=15,
                              env=dict(os.environ, DISPLAY=self.host_display)).stdout

    def key(self, combo, pause=0.12):
        """A key or combination typed on the nested compositor's keyboard."""
        self.host_xdotool("key", "--clearmodifiers", combo)
        time.sleep(pause)

    def click_at(self, x, y):
        """A click at output coordinates, through the nested compositor."""
        self.host_xdotool("mousemove", x, y)
        time.sleep(0.05)
        self.host_xdotool("click", "1")
        time.sleep(0.08)

    def run_again(self, cwd, args=(), timeout=20):
        started = time.monotonic()
        done = subprocess.run([self.program, *args], env=self.program_env(), cwd=cwd,
                              stdin=subprocess.DEVNULL, capture_output=True, timeout=timeout,
                              preexec_fn=sh._die_with_parent)
        return (done.returncode, time.monotonic() - started,
                (done.stdout + done.stderr).decode(errors="replace"))

    # ---- stop --------------------------------------------------------------
    def stop(self):
        super().stop()
        if self.sway_dir:
            shutil.rmtree(self.sway_dir, ignore_errors=True)
            self.sway_dir = None

    def save_artifacts(self, label):
        if not self.artifacts or not self.work:
            return None
        dest = os.path.join(self.artifacts, label)
        os.makedirs(dest, exist_ok=True)
        try:
            w, h, rgb = self.screenshot()
            with open(os.path.join(dest, "screen.ppm"), "wb") as f:
                f.write(b"P6\n%d %d\n255\n" % (w, h) + rgb)
        except Exception:
            pass
        try:
            with open(os.path.join(dest, "windows.txt"), "w") as f:
                for win in self.windows():
                    f.write(f"{win!r} client={win.client}\n")
        except Exception:
            pass
        try:
            with open(os.path.join(dest, "accessible-tree.txt"), "w") as f:
                for c in self.app.children:
                    c.dump(f)
        except Exception:
            pass
        for name in os.listdir(self.logs):
            shutil.copy(os.path.join(self.logs, name), dest)
        return dest


class CompositorTest(SessionTest):
    """Base class: every case gets a fresh session under `compositor`."""
    compositor = None

    def setUp(self):
        missing = missing_binaries(self.compositor)
        if missing:
            self.skipTest(f"{self.compositor} session not possible here: "
                          f"{', '.join(missing)} not installed")
        self.program_ended_ok = False
        self.session = CompositorSession(self.program, self.artifacts, self.compositor)
        self.addCleanup(self._finish)
        self.session.start()
        self.pics = self.session.c_path("PICS")
        os.makedirs(self.pics)

    def launch(self, cwd=None, args=(), platform=None):
        self.session.launch(cwd or self.pics, args=args, platform=platform)
        self.app = self.session.app
        self.main = self.session.main
        self.addCleanup(self._check_still_running)
        return self.main

    def _check_still_running(self):
        if not self.program_ended_ok:
            super()._check_still_running()

    def wait_program_ended(self, what):
        try:
            wait_until(lambda: self.session.app_proc.poll() is not None, what=what)
        except TimeoutError:
            self.fail(f"{what}: the program still runs; its windows: {self.session.windows()}")
        self.program_ended_ok = True
        return self.session.app_proc.returncode

    def point_in_main(self, node):
        """Output coordinates of the centre of a control in the main window.
        Its offset inside the window comes from the accessibility bus, the
        window's place from the compositor: what the toolkit believes about
        the window's place on the screen can lag behind (under mutter it
        does) and means nothing on native Wayland."""
        nx, ny, nw, nh = node.extents
        mx, my, _, _ = self.main.extents
        win = self.session.main_window()
        return win.client[0] + nx - mx + nw // 2, win.client[1] + ny - my + nh // 2

    def require_xwayland_main(self):
        """The main window's X window on the compositor's Xwayland."""
        try:
            return wait_until(self.session.main_xid, 10,
                              what="the main window on the compositor's Xwayland")
        except TimeoutError:
            self.fail("the main window is no X window on the compositor's Xwayland "
                      f"({self.session.xwayland_env['DISPLAY']}): the program did not take the "
                      "Xwayland route that DISPLAY offered")
