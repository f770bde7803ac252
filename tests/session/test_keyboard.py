#!/usr/bin/python3
"""session.keyboard: where the Tab key takes a keyboard user, and what Space
does there.

The logo panel and the low-resolution view wait below the tab control, and
the high-resolution view beside the window, until they are needed. A user
who tabs must only ever land on controls they can see in the window.
"""
import os

from session_harness import (
    FILE_HINT, SessionTest, click_at, inside, key, move_to, double_click_at, main,
    wait_until, write_bmp)

# Controls of the parked logo panel (File > Logo Change Menu opens it).
LOGO_PANEL = {"Apply change", "Backup logo files", "Restore logo files from backup",
              "Close logo change menu", "Change startup to current.",
              "Change shutdown to current.", "Change turn-off to current."}
DIR_HINT = "Double Click to change directory"


def describe(node):
    return f"{node.role} {node.name!r} at {node.extents}"


class TabChain(SessionTest):

    def setUp(self):
        super().setUp()
        write_bmp(os.path.join(self.pics, "A_RED.BMP"), 32, 24, (255, 0, 0))
        write_bmp(os.path.join(self.pics, "B_GREEN.BMP"), 32, 24, (0, 255, 0))

    def tab(self, previous):
        """Press Tab and return the control that then has the focus."""
        key("Tab", pause=0.08)

        def moved():
            now = self.focused_control()
            return now if now is not None and now != previous else None
        return wait_until(moved, what=f"the focus to leave {previous!r} after Tab")

    def tab_round(self, limit=60):
        """Tab from the current focus until it comes back (one turn of the
        chain); the controls on the way, in order, the first one first."""
        start = wait_until(self.focused_control, what="a control with the focus")
        visited = []
        current = start
        for _ in range(limit):
            current = self.tab(current)
            if current == start:
                return [start] + visited
            visited.append(current)
        self.fail(f"{limit} Tabs never came back to {describe(start)}; visited "
                  + "; ".join(describe(n) for n in visited))

    def assert_all_in_window(self, visited):
        window = self.main.extents
        outside = [describe(n) for n in visited if not inside(n.extents, window)]
        parked = [describe(n) for n in visited if n.name in LOGO_PANEL]
        self.assertEqual(outside, [], f"Tab reached controls outside the window {window}")
        self.assertEqual(parked, [], "Tab reached the parked logo panel")

    def test_tab_from_start_up_stays_inside_window(self):
        self.launch()
        visited = self.tab_round()
        self.assert_all_in_window(visited)
        # The chain is the real one: the file list is on it.
        self.assertIn("Files", [n.name for n in visited if n.role == "list"])

    def test_stretch_box_reachable_once_picture_is_open(self):
        self.launch()
        narrow = self.main_geometry().w
        double_click_at(*self.item_point(self.list_item("A_RED.BMP")))
        wait_until(lambda: self.main_geometry().w > narrow * 3 // 2,
                   what="the window to widen for the full-size view")
        wait_until(lambda: self.main.find_all(
            role="check box", name="Stretch to Window", states=("showing",),
            pred=lambda n: inside(n.extents, self.main.extents)),
            what="the view's 'Stretch to Window' inside the window")
        visited = self.tab_round()
        self.assert_all_in_window(visited)
        self.assertIn(("check box", "Stretch to Window"), [(n.role, n.name) for n in visited],
                      "the view's check box is not on the Tab chain: "
                      + "; ".join(describe(n) for n in visited))

    # With the low-resolution view shown over the "Image" page, Tab never
    # lands on a control the view covers; closed, the page takes Tab again.
    def test_tab_never_lands_under_low_resolution_view(self):
        self.launch()
        click_at(*self.main.find(role="radio button", name="Low-Resolution",
                                 states=("showing",)).center)
        double_click_at(*self.item_point(self.list_item("A_RED.BMP")))
        view = self.main.find(name="Full-size view", states=("showing",),
                              pred=lambda n: inside(n.extents, self.main.extents))
        box = view.find(role="check box", name="Stretch to Window", states=("showing",))
        def key_of(n):
            return (n.role, n.name, n.extents)
        in_view = {key_of(n) for n in view.walk()}
        area = view.extents
        # Tab from wherever the open left the focus, round the whole chain:
        # it takes in the view's controls and nothing the view lies over.
        visited = self.tab_round()
        self.assert_all_in_window(visited)
        covered = [describe(n) for n in visited
                   if key_of(n) not in in_view and inside(n.extents, area)]
        self.assertEqual(covered, [], "Tab reached controls under the low-resolution view")
        self.assertIn(key_of(box), [key_of(n) for n in visited],
                      "the view's check box is not on the Tab chain: "
                      + "; ".join(describe(n) for n in visited))
        self.assertNotIn("Files", [n.name for n in visited if n.role == "list"])
        # Closed, the view gives the page its keyboard back.
        click_at(*view.find(role="push button", name="Close view", states=("showing",)).center)
        wait_until(lambda: not inside(view.extents, self.main.extents),
                   what="the low-resolution view to close")
        visited = self.tab_round()
        self.assert_all_in_window(visited)
        self.assertIn("Files", [n.name for n in visited if n.role == "list"])

    def test_space_along_tab_chain_leaves_logo_files_alone(self):
        # A Windows disk with its logo files and a backup of them.
        c = self.session.c_path
        files = {c("logo.sys"): b"startup logo",
                 c("WINDOWS", "LOGOW.SYS"): b"shutdown logo",
                 c("WINDOWS", "LOGOS.SYS"): b"turn-off logo"}
        for n, colour in enumerate([(0, 0, 128), (0, 128, 0), (128, 0, 0)], 1):
            write_bmp(c(f"backup{n}.bmp"), 8, 8, colour)
            files[c(f"backup{n}.bmp")] = None
        for path, content in files.items():
            if content is not None:
                with open(path, "wb") as f:
                    f.write(content)

        def snapshot():
            out = {}
            for path in files:
                st = os.stat(path)
                with open(path, "rb") as f:
                    out[path] = (f.read(), st.st_ino, st.st_mtime_ns)
            return out
        before = snapshot()
        self.launch()
        folders, file_list = self.shown_list("Folders"), self.shown_list("Files")
        current = wait_until(self.focused_control, what="a control with the focus")
        # Tab on from start-up and press Space wherever the focus lands,
        # through more than a whole turn of the chain.
        for tabs in range(1, 21):
            current = self.tab(current)
            landed = describe(current)
            key("space")
            # Escape closes whatever Space may have opened (a drop-down list,
            # the full-screen window, a message box); the pointer then moves
            # from list to list, and once the status line follows it, every
            # key before has been handled.
            key("Escape")
            move_to(*folders.center, steps=1)
            self.wait_status(DIR_HINT)
            move_to(*file_list.center, steps=1)
            self.wait_status(FILE_HINT)
            changed = ["c:\\" + os.path.relpath(p, c()).replace("/", "\\")
                       for p, v in snapshot().items() if v != before[p]]
            self.assertEqual(changed, [],
                             f"Space after {tabs} Tabs, on {landed}, wrote logo files")
            self.assert_no_box(f"Space after {tabs} Tabs, on {landed}")


if __name__ == "__main__":
    main()
