#!/usr/bin/python3
"""session.preview: browsing a folder that holds a damaged picture.

Arrowing through the file list previews each picture; a damaged one must not
stop the user with a modal box that eats the next keys. Opening the damaged
picture on purpose (a double-click) tells the user once why it cannot be
shown.
"""
import os

from session_harness import (
    FILE_HINT, MAIN_TITLE, SessionTest, click_at, colour_share, double_click_at, key, main,
    move_to, screenshot_rgb, wait_until, write_bmp, write_garbage)

RED, GREEN, BLUE = (255, 0, 0), (0, 160, 0), (0, 0, 255)
DIR_HINT = "Double Click to change directory"


class DamagedPicture(SessionTest):

    def setUp(self):
        super().setUp()
        write_bmp(os.path.join(self.pics, "A_RED.BMP"), 40, 30, RED)
        write_garbage(os.path.join(self.pics, "B_BAD.BMP"), 100)
        write_bmp(os.path.join(self.pics, "C_GREEN.BMP"), 40, 30, GREEN)
        write_bmp(os.path.join(self.pics, "D_BLUE.BMP"), 40, 30, BLUE)

    def preview_shows(self, colour):
        """True when the Preview box is (almost) all this colour on screen."""
        x, y, w, h = self.preview.extents
        inner = (x + 4, y + 4, w - 8, h - 8)
        return colour_share(screenshot_rgb(), inner, colour) > 0.9

    def wait_preview(self, colour, what):
        wait_until(lambda: self.preview_shows(colour), what=f"the preview of {what}")

    def test_arrowing_past_damaged_picture(self):
        self.launch()
        self.preview = self.main.find(name="Preview", states=("showing",))
        click_at(*self.item_point(self.list_item("A_RED.BMP")))
        self.wait_preview(RED, "A_RED.BMP")
        self.watcher.clear()
        for _ in range(3):  # B_BAD, C_GREEN, D_BLUE at a reader's pace
            key("Down", pause=0.15)
        try:
            wait_until(lambda: "selected" in self.list_item("D_BLUE.BMP").states,
                       what="the keys to reach D_BLUE.BMP", timeout=10)
        except TimeoutError:
            self.assert_no_box("the Down keys were lost")
            raise
        self.wait_preview(BLUE, "D_BLUE.BMP after the damaged file")
        key("Up", pause=0.15)
        self.wait_preview(GREEN, "C_GREEN.BMP, the file after the damaged one")
        self.assert_no_box("arrowing through the folder")

    def test_double_click_on_damaged_picture_reports_once(self):
        self.launch()
        narrow = self.main_geometry().w
        self.watcher.clear()
        double_click_at(*self.item_point(self.list_item("B_BAD.BMP")), gap_ms=120)
        wait_until(lambda: self.main_geometry().w > narrow * 3 // 2,
                   what="the double-click to open the full-size view (the window widens)")
        box = wait_until(lambda: next(iter(self.session.alerts()), None),
                         what="the message box about the damaged picture")
        self.assertEqual((box.role, box.name), ("alert", "Picture Not Shown"))
        self.assertEqual([b.name for b in self.session.alerts()], ["Picture Not Shown"])
        click_at(*box.find(role="push button", name="OK", states=("showing",)).center)
        # Back in the window: the status line follows the pointer again,
        # which also shows every event before has been handled.
        for list_name, hint in (("Folders", DIR_HINT), ("Files", FILE_HINT)):
            move_to(*self.shown_list(list_name).center, steps=1)
            wait_until(lambda: self.session.alerts() or self.status_text() == hint,
                       what=f"the status line to show {hint!r}")
        self.assertEqual([b.name for b in self.session.alerts()], [],
                         "another message box followed")
        self.assertEqual(self.watcher.others(MAIN_TITLE), ["Picture Not Shown"],
                         "the boxes the user met")


if __name__ == "__main__":
    main()
