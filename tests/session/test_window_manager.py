#!/usr/bin/python3
"""session.window_manager: what the window manager (openbox) and the
accessibility bus are told about the program's windows, and where they end
up: the main window's kind and decorations, minimise and restore around the
File Format Help window, and the full-screen window's place.
"""
import os

from session_harness import (
    MAIN_TITLE, SCREEN_H, SCREEN_W, SessionTest, click_at, double_click_at, inside, key,
    main, managed_windows, motif_hints, run_tool, wait_until, wm_state, write_bmp, xdotool,
    xwininfo)

# _MOTIF_WM_HINTS bits
MWM_HINTS_FUNCTIONS, MWM_HINTS_DECORATIONS = 0x1, 0x2
FUNC_ALL, FUNC_MINIMIZE, FUNC_MAXIMIZE, FUNC_CLOSE = 0x1, 0x8, 0x10, 0x20
DECOR_ALL, DECOR_BORDER, DECOR_MENU, DECOR_TITLE = 0x1, 0x2, 0x10, 0x8
DECOR_MINIMIZE, DECOR_MAXIMIZE = 0x20, 0x40
HELP_TITLE = "Glimmerbox 2.01 File Format Help"


def effective(bits, all_bit):
    """Motif lists what is taken away when its ALL bit is set."""
    return (~bits & ~all_bit & 0xFFFF) if bits & all_bit else bits


class MainWindow(SessionTest):

    def test_main_window_is_a_frame_for_assistive_technology(self):
        self.launch()
        self.assertIn(self.main.role, ("frame", "window"),
                      "a screen reader announces the main window by its role")

    def test_window_manager_draws_title_and_border_only(self):
        self.launch()
        hints = motif_hints(self.session.main_xid())
        self.assertIsNotNone(hints, "the main window sets no _MOTIF_WM_HINTS")
        flags, functions, decorations = hints
        self.assertTrue(flags & MWM_HINTS_DECORATIONS,
                        f"no decorations in _MOTIF_WM_HINTS {hints}: the window manager "
                        "draws its own minimise, maximise and close buttons")
        decor = effective(decorations, DECOR_ALL)
        self.assertEqual(decor & (DECOR_TITLE | DECOR_BORDER), DECOR_TITLE | DECOR_BORDER,
                         f"decorations {decorations:#x} lack the title or the border")
        self.assertEqual(decor & (DECOR_MINIMIZE | DECOR_MAXIMIZE | DECOR_MENU), 0,
                         f"decorations {decorations:#x} ask for buttons or a window menu")
        # Window > Minimize needs the minimise function: window managers
        # that follow the hints (mutter) refuse to minimise a window
        # without it. Maximise and close stay out.
        funcs = effective(functions, FUNC_ALL) if flags & MWM_HINTS_FUNCTIONS else 0xFFFF
        self.assertTrue(funcs & FUNC_MINIMIZE,
                        f"functions {functions:#x} do not offer minimise")
        if flags & MWM_HINTS_FUNCTIONS:
            self.assertEqual(funcs & (FUNC_MAXIMIZE | FUNC_CLOSE), 0,
                             f"functions {functions:#x} offer maximise or close")


class FormatHelpAfterRestore(SessionTest):
    """Minimise (Ctrl+M), restore through the window manager, then File
    Format Help (Ctrl+H) and its Ok: the main window comes back as it was."""

    def check(self, restore):
        self.launch()
        main_xid = self.session.main_xid
        before = xwininfo(main_xid())
        key("ctrl+m")
        wait_until(lambda: wm_state(main_xid()) == "Iconic", what="the window minimised")
        restore(main_xid())
        wait_until(lambda: wm_state(main_xid()) == "Normal" and xwininfo(main_xid()).rect
                   == before.rect, what=f"the window restored to {before}")
        key("ctrl+h")
        help_window = wait_until(lambda: next((n for n in self.app.children
                                               if n.name == HELP_TITLE), None),
                                 what="the File Format Help window")
        wait_until(lambda: not xwininfo(main_xid()).viewable,
                   what="the main window hidden while the help shows")
        ok = help_window.find(role="push button", name="Ok", states=("showing",))
        click_at(*ok.center)
        wait_until(lambda: not any(n.name == HELP_TITLE and "showing" in n.states
                                   for n in self.app.children), what="the help window closed")

        def back():
            g = xwininfo(main_xid())
            return g.viewable and wm_state(main_xid()) == "Normal" and g.rect == before.rect
        try:
            wait_until(back, what="the main window back")
        except TimeoutError:
            wid = main_xid()
            self.fail(f"after Ok the main window is {xwininfo(wid)} with WM_STATE "
                      f"{wm_state(wid)}; before it was {before}, Normal")
        self.assertEqual([n.name for n in self.session.alerts()], [])

    def test_restore_by_activation(self):
        # What a task bar or a pager does: _NET_ACTIVE_WINDOW.
        self.check(lambda wid: xdotool("windowactivate", wid))

    def test_restore_by_mapping(self):
        self.check(lambda wid: xdotool("windowmap", wid))


class FullScreen(SessionTest):

    def test_full_screen_window_covers_screen_every_time(self):
        write_bmp(os.path.join(self.pics, "A_RED.BMP"), 64, 48, (255, 0, 0))
        self.launch()
        narrow = self.main_geometry().w
        double_click_at(*self.item_point(self.list_item("A_RED.BMP")))
        wait_until(lambda: self.main_geometry().w > narrow * 3 // 2,
                   what="the window to widen for the full-size view")
        button = self.main.find(role="push button", name="Full screen", states=("showing",),
                                pred=lambda n: inside(n.extents, self.main.extents))
        main_xid = self.session.main_xid()
        screen = (0, 0, SCREEN_W, SCREEN_H)

        def full_screen_window():
            for wid in managed_windows():
                if wid != main_xid and xwininfo(wid).viewable:
                    return wid
            return None
        for opening in range(1, 11):
            click_at(*button.center)
            wid = wait_until(full_screen_window, what=f"the full-screen window (opening {opening})")
            try:
                wait_until(lambda: xwininfo(wid).rect == screen, timeout=5,
                           what="the full-screen window at 0,0 covering the screen")
            except TimeoutError:
                self.fail(f"opening {opening}: the full-screen window is at {xwininfo(wid)}, "
                          f"not {SCREEN_W}x{SCREEN_H}+0+0")
            # In the window manager's full-screen state, so panels and docks
            # stay beneath it, not merely a borderless window at 0,0.
            try:
                wait_until(lambda: "_NET_WM_STATE_FULLSCREEN" in run_tool(
                    "xprop", "-id", wid, "_NET_WM_STATE", check=False), timeout=5,
                    what="_NET_WM_STATE_FULLSCREEN")
            except TimeoutError:
                self.fail(f"opening {opening}: the full-screen window is not in the window "
                          "manager's full-screen state: "
                          + run_tool("xprop", "-id", wid, "_NET_WM_STATE", check=False).strip())
            wait_until(lambda: any(n.name != MAIN_TITLE and "showing" in n.states
                                   and n.extents == screen for n in self.app.children),
                       what=f"opening {opening}: the accessible full-screen window at {screen}")
            key("Escape")
            wait_until(lambda: full_screen_window() is None,
                       what=f"Escape to close the full-screen window (opening {opening})")


if __name__ == "__main__":
    main()
