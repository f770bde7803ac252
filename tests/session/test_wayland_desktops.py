#!/usr/bin/python3
"""session.wayland_desktops: the program in the Wayland sessions most users
run, on real compositors (see compositor_harness.py).

Started as a desktop starts it (WAYLAND_DISPLAY and the compositor's Xwayland
as DISPLAY, no QT_QPA_PLATFORM) it takes the Xwayland route, where window
placement, minimising, activation and the full-screen state work; forced onto
native Wayland it still shows its windows whole and its video opaque. What
is checked is what the compositor (or its Xwayland) reports.
"""
import os
import subprocess
import time

from compositor_harness import OUTPUT, OUTPUT_H, OUTPUT_W, CompositorTest, centre_offset
from session_harness import (
    MAIN_TITLE, colour_share, inside, main, run_tool, wait_until, wm_state)

RED = (255, 0, 0)
BLACK = (0, 0, 0)
BACKGROUND = (255, 0, 255)  # sway's output background, behind every window
# How far the main window's centre may lie from the output's, in pixels.
CENTRE_SLACK = 2
# The main window is about 397 pixels wide; with a picture in the
# High-Resolution view it widens to about 749 pixels plus its frame.
WIDE = 700
FULL_SCREEN_HINT = "Click to view Full-Screen"
HELP_TITLE = "Glimmerbox 2.01 File Format Help"


def write_bmp_picture(folder, name="A_RED.BMP"):
    from session_harness import write_bmp
    write_bmp(os.path.join(folder, name), 64, 48, RED)
    return name


class DesktopChecks:
    """Checks the compositors' cases share; the compositor-specific reads
    and input come from the session."""

    def wait_main(self, pred, what):
        s = self.session
        try:
            return wait_until(lambda: next((w for w in s.windows()
                                            if w.title == MAIN_TITLE and pred(w)), None),
                              what=what)
        except TimeoutError:
            self.fail(f"{what}: {s.compositor} lists {s.windows()}")

    def wait_at_rest(self, what):
        """Waits until the compositor reports the main window at the same
        place for a while: a new or widened window is placed by the
        compositor, then centred by the program with the frame the
        compositor drew, as a person sees it settle before typing."""
        s = self.session
        seen = {"rect": None, "since": 0.0}

        def settled():
            rect = s.main_window().rect
            now = time.monotonic()
            if rect != seen["rect"]:
                seen.update(rect=rect, since=now)
            return now - seen["since"] >= 1.5
        wait_until(settled, interval=0.2, what=what)

    def check_centred(self):
        win = self.wait_main(lambda w: not w.minimized, "the main window shown")
        try:
            self.wait_main(lambda w: centre_offset(w.rect) <= CENTRE_SLACK,
                           "the main window centred on the output")
        except AssertionError:
            self.fail(f"the main window (with its frame) is at {win.rect}, its centre "
                      f"{centre_offset(win.rect):.0f} px from the centre of the "
                      f"{OUTPUT_W}x{OUTPUT_H} output")

    def check_minimise_and_second_start(self):
        self.wait_at_rest("the new main window at rest")
        self.wait_main(lambda w: w.active, "the new main window active (keys go to it)")
        self.session.key("ctrl+m")
        self.wait_main(lambda w: w.minimized, "Window > Minimize (Ctrl+M) minimising the window")
        code, _, output = self.session.run_again(self.pics)
        self.assertEqual(code, 0, f"the second start ended with {code}: {output}")
        self.wait_main(lambda w: not w.minimized and w.active,
                       "the second start restoring the main window and making it active")

    def check_full_screen(self):
        self.launch(args=[write_bmp_picture(self.pics)])
        self.wait_main(lambda w: w.client[2] > WIDE, "the full-size view of the picture open")
        button = self.main.find(role="push button", name="Full screen", states=("showing",),
                                pred=lambda n: inside(n.extents, self.main.extents))
        # The window may still be moving after it widened (the desktop
        # places it, then the program centres it with the frame the desktop
        # drew): wait until the compositor reports the same place for a
        # while, then point at the button until its hint shows, and click.
        s = self.session
        self.wait_at_rest("the main window at rest after it widened")

        def pointing():
            # Move the pointer onto the button from beside it, as a hand
            # does, so that it sends motion over the button.
            x, y = self.point_in_main(button)
            self.session.host_xdotool("mousemove", x - 12, y)
            time.sleep(0.1)
            self.session.host_xdotool("mousemove", x, y)
            return self.status_text() == FULL_SCREEN_HINT
        try:
            wait_until(pointing, interval=0.3,
                       what=f"the status line showing {FULL_SCREEN_HINT!r} under the pointer")
        except TimeoutError:
            self.fail(f"the pointer on the full-screen button at {self.point_in_main(button)} "
                      f"does not bring its hint (the status line shows {self.status_text()!r}); "
                      f"{self.session.compositor} lists {self.session.windows()}")
        self.session.host_xdotool("click", "1")
        try:
            wait_until(lambda: any(w.title != MAIN_TITLE and w.fullscreen and w.rect == OUTPUT
                                   and w.client == OUTPUT for w in s.windows()),
                       what="a full-screen window covering the output")
        except TimeoutError:
            self.fail(f"no window in the full-screen state covering {OUTPUT}: {s.compositor} "
                      f"lists {s.windows()}")


    def check_video(self):
        """A black clip plays over a magenta window: its window shows black,
        not the magenta behind, and lies beside the main window, leaving
        the Video page's buttons free."""
        s = self.session
        backdrop = os.path.join(self.session.work, "magenta.png")
        subprocess.run(["convert", "-size", f"{OUTPUT_W}x{OUTPUT_H}", "xc:#ff00ff", backdrop],
                       check=True, timeout=30)
        # ImageMagick's viewer on the compositor's Xwayland: a plain window
        # of one colour behind everything the program opens.
        s._spawn("backdrop", ["display", "-geometry", f"+0+0", "-title", "backdrop",
                              backdrop], env=dict(s.env, **s.xwayland_env))
        wait_until(lambda: s.find_window("backdrop") or s.find_window("ImageMagick: magenta.png"),
                   what="the magenta backdrop window")
        clip = os.path.join(self.pics, "BLACK.AVI")
        subprocess.run(["ffmpeg", "-loglevel", "error", "-nostdin", "-f", "lavfi", "-i",
                        "color=black:s=176x144:r=10:d=30", "-c:v", "mjpeg", clip],
                       check=True, timeout=60)
        self.launch(args=["BLACK.AVI"])
        video = wait_until(lambda: s.find_window("BLACK.AVI", lambda w: w.client[2] >= 100),
                           what="the video window titled BLACK.AVI")
        x, y, w, h = video.client
        inner = (x + 8, y + 8, w - 16, h - 16)
        try:
            wait_until(lambda: colour_share(s.screenshot(), inner, BLACK, tolerance=12) > 0.95,
                       what="the black clip shown black")
        except TimeoutError:
            shot = s.screenshot()
            self.fail(f"the video window {video.client} is not black while the black clip "
                      f"plays: {colour_share(shot, inner, BLACK, 12):.0%} black, "
                      f"{colour_share(shot, inner, BACKGROUND):.0%} the backdrop's magenta")
        main_rect = s.main_window().rect
        vx, vy, vw, vh = s.find_window("BLACK.AVI").rect
        mx, my, mw, mh = main_rect
        overlap = (min(vx + vw, mx + mw) > max(vx, mx)) and (min(vy + vh, my + mh) > max(vy, my))
        self.assertFalse(overlap, f"the video window {(vx, vy, vw, vh)} covers part of the "
                                  f"main window {main_rect}")
        self.assertTrue(inside((vx, vy, vw, vh), OUTPUT), f"the video window {(vx, vy, vw, vh)} "
                        "leaves the output")


class Mutter(DesktopChecks, CompositorTest):
    compositor = "mutter"

    # Started from GNOME, the program runs on Xwayland and its main window
    # opens centred on the output.
    def test_desktop_start_centred(self):
        self.launch()
        self.require_xwayland_main()
        self.check_centred()

    # Under GNOME, Ctrl+M minimises the main window (mutter refuses windows
    # that forbid it) and a second start brings it back, active.
    def test_minimise_and_second_start(self):
        self.launch()
        xid = self.require_xwayland_main()
        self.check_minimise_and_second_start()
        self.assertEqual(wm_state(xid), "Normal")

    # Under GNOME, Center Window centres the widened window, and after File
    # Format Help and its Ok the main window comes back where it was.
    def test_center_window_and_format_help(self):
        self.launch(args=[write_bmp_picture(self.pics)])
        s = self.session
        self.wait_main(lambda w: w.client[2] > WIDE, "the full-size view of the picture open")
        self.wait_at_rest("the widened window at rest")
        self.wait_main(lambda w: w.active, "the main window active")
        # Moved aside as a user drags it, then Window > Center Window.
        xid = self.require_xwayland_main()
        run_tool("xdotool", "windowmove", xid, 20, 40)
        self.wait_main(lambda w: centre_offset(w.rect) > 50, "the window moved aside")
        s.key("ctrl+c")
        centred = self.wait_main(lambda w: centre_offset(w.rect) <= CENTRE_SLACK,
                                 "Center Window centring the widened window")
        s.key("ctrl+h")
        help_window = wait_until(lambda: next((n for n in self.app.children
                                               if n.name == HELP_TITLE), None),
                                 what="the File Format Help window")
        wait_until(lambda: s.find_window(MAIN_TITLE) is None,
                   what="the main window hidden while the help shows")
        help_window.find(role="push button", name="Ok", states=("showing",)).do("Press")
        self.wait_main(lambda w: not w.minimized and w.rect == centred.rect,
                       f"the main window back at {centred.rect} after Ok")

    # Under GNOME, clicking the picture in the full-size view puts a window
    # in mutter's full-screen state covering the whole output.
    def test_full_screen_is_the_full_screen_state(self):
        self.check_full_screen()

    # Under GNOME a clip's black is black, and its window leaves the main
    # window's controls free.
    def test_video_black_and_beside(self):
        self.check_video()


class KWin(DesktopChecks, CompositorTest):
    compositor = "kwin"

    # Started from Plasma, the main window opens centred on the output.
    def test_desktop_start_centred(self):
        self.launch()
        self.check_centred()

    # Under Plasma, Ctrl+M minimises the main window and a second start
    # brings it back, active.
    def test_minimise_and_second_start(self):
        self.launch()
        self.check_minimise_and_second_start()

    # Under Plasma, clicking the picture in the full-size view puts a window
    # in KWin's full-screen state covering the whole output.
    def test_full_screen_is_the_full_screen_state(self):
        self.check_full_screen()

    # Under Plasma a clip's black is black, and its window leaves the main
    # window's controls free.
    def test_video_black_and_beside(self):
        self.check_video()

    # Natively on Wayland, where a program can neither restore nor activate
    # its own window, a second start still brings the minimised window
    # back, active.
    def test_native_minimise_and_second_start(self):
        self.launch(platform="wayland")
        self.check_minimise_and_second_start()

    # The close button KWin draws on a native Wayland window means File >
    # Quit. (On the Xwayland route the window offers no close function, so
    # KWin draws no close button there.)
    def test_close_button_quits(self):
        self.launch(platform="wayland")
        self.wait_main(lambda w: not w.minimized, "the main window shown")
        self.session.kwin_close(MAIN_TITLE)
        self.wait_program_ended("closing the main window through KWin")


class SwayNative(DesktopChecks, CompositorTest):
    """sway 1.7 headless, the program forced onto native Wayland."""
    compositor = "sway"

    # On a 1024x768 output the whole main window stays on screen with a
    # picture in the High-Resolution view, and full screen is sway's
    # full-screen state over the whole output.
    def test_high_resolution_view_fits_and_full_screen(self):
        self.launch(args=[write_bmp_picture(self.pics)], platform="wayland")
        win = self.wait_main(lambda w: w.client[2] > WIDE, "the full-size view of the picture")
        self.assertFalse(win.xwayland, "forced onto Wayland, the window is an Xwayland one")
        self.assertTrue(inside(win.rect, OUTPUT),
                        f"the main window (with sway's frame) at {win.rect} leaves the "
                        f"{OUTPUT_W}x{OUTPUT_H} output")
        # Headless sway has no pointer: the button is pressed through the
        # accessibility bus, as a screen reader user does.
        self.main.find(role="push button", name="Full screen", states=("showing",),
                       pred=lambda n: inside(n.extents, self.main.extents)).do("Press")
        s = self.session
        try:
            wait_until(lambda: any(w.title != MAIN_TITLE and w.fullscreen and w.rect == OUTPUT
                                   for w in s.windows()),
                       what="a full-screen window covering the output")
        except TimeoutError:
            self.fail(f"no window with fullscreen_mode 1 over {OUTPUT}: sway lists {s.windows()}")

    # Black video pixels are black on native Wayland, not see-through.
    def test_black_video_is_opaque(self):
        clip = os.path.join(self.pics, "BLACK.AVI")
        subprocess.run(["ffmpeg", "-loglevel", "error", "-nostdin", "-f", "lavfi", "-i",
                        "color=black:s=176x144:r=10:d=30", "-c:v", "mjpeg", clip],
                       check=True, timeout=60)
        self.launch(args=["BLACK.AVI"], platform="wayland")
        s = self.session
        video = wait_until(lambda: next((w for w in s.windows() if w.title == "BLACK.AVI"
                                         and w.client[2] >= 100), None),
                           what="the video window titled BLACK.AVI")
        x, y, w, h = video.client
        # sway tiles the video window over the whole output; the main
        # window floats above part of it. Only the part of the video window
        # in sight is looked at: the strip beside the main window.
        mx, my, mw, mh = self.wait_main(lambda w: True, "the main window").rect
        if mx - x > 40:
            inner = (x + 8, y + 8, mx - x - 16, h - 16)
        else:
            inner = (mx + mw + 8, y + 8, x + w - mx - mw - 16, h - 16)

        def black():
            shot = s.screenshot()
            return colour_share(shot, inner, BLACK, tolerance=12) > 0.95
        try:
            wait_until(black, what="the black clip shown black")
        except TimeoutError:
            shot = s.screenshot()
            self.fail(f"the video window {video.client} is not black at {inner} while the "
                      f"black clip plays: {colour_share(shot, inner, BLACK, 12):.0%} black, "
                      f"{colour_share(shot, inner, BACKGROUND):.0%} the background colour")

    # sway's close (kill) on the main window means File > Quit.
    def test_close_quits(self):
        self.launch(platform="wayland")
        win = self.wait_main(lambda w: True, "the main window")
        self.session.swaymsg(f"[con_id={win.ident}] kill")
        self.wait_program_ended("closing the main window through sway")


class SwayDesktop(CompositorTest):
    compositor = "sway"

    # Started as a desktop starts it, the program takes the Xwayland route.
    def test_desktop_start_takes_xwayland(self):
        self.launch()
        s = self.session
        win = wait_until(lambda: s.find_window(MAIN_TITLE), what="the main window")
        self.assertTrue(win.xwayland, f"the main window is a native Wayland window ({win!r}); "
                        "with DISPLAY set the program should run through Xwayland")


if __name__ == "__main__":
    main()
