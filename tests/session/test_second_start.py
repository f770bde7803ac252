#!/usr/bin/python3
"""session.second_start: starting Glimmerbox again while it runs brings the
running window to the user, from its minimised state or from behind another
program that has the focus, and the new start ends at once with status 0
instead of opening a second window."""
import os
import subprocess

from session_harness import (
    SessionTest, click_at, key, main, run_tool, wait_until, wm_state, write_bmp, xdotool, xwininfo)


def active_window():
    """The window the window manager says has the focus, or None."""
    out = run_tool("xprop", "-root", "_NET_ACTIVE_WINDOW", check=False)
    try:
        return int(out.rsplit("#", 1)[1].split(",")[0], 16) or None
    except (IndexError, ValueError):
        return None


class SecondStart(SessionTest):

    def start_again(self, *args):
        """Runs the program a second time and waits until it ends."""
        run = subprocess.run([self.session.program, *args], env=self.session.program_env(),
                             cwd=self.pics, capture_output=True, text=True, timeout=30)
        self.assertEqual(run.returncode, 0,
                         f"the second start ended with {run.returncode}: {run.stderr}")
        return run

    def wait_in_front(self):
        xid = self.session.main_xid
        wait_until(lambda: xwininfo(xid()).viewable and wm_state(xid()) == "Normal"
                   and active_window() == xid(),
                   what="the main window shown, in its normal state and active")

    def test_minimised_window_comes_back(self):
        self.launch()
        xid = self.session.main_xid
        key("ctrl+m")
        wait_until(lambda: wm_state(xid()) == "Iconic", what="the window minimised")
        self.start_again()
        self.wait_in_front()

    def test_window_behind_another_program_comes_to_the_front(self):
        self.launch()
        self.session._spawn("xmessage", ["xmessage", "-geometry", "+0+0",
                                                 "another program has the focus"])
        # xmessage names no process id on its window; its class finds it.
        other_xid = wait_until(lambda: next(iter(int(w) for w in xdotool(
            "search", "--onlyvisible", "--class", "Xmessage", check=False).split()), None),
            what="the other program's window")
        # The user works in the other program: a click of their own in it.
        g = xwininfo(other_xid)
        click_at(g.x + g.w // 2, g.y + 5)
        wait_until(lambda: active_window() not in (None, self.session.main_xid()),
                   what="the other program holding the focus")
        write_bmp(os.path.join(self.pics, "A_FILE.BMP"), 40, 30, (0, 0, 255))
        self.start_again("A_FILE.BMP")
        self.wait_in_front()


if __name__ == "__main__":
    main()
