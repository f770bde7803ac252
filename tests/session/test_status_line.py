#!/usr/bin/python3
"""session.status_line: the hint a user reads in the status line stays while
the pointer visits the menu bar."""
import os

from session_harness import (
    FILE_HINT, SessionTest, click_at, key, main, move_to, wait_until, write_bmp)


class MenuBarHover(SessionTest):

    def test_menu_bar_keeps_file_list_hint(self):
        write_bmp(os.path.join(self.pics, "A_RED.BMP"), 16, 16, (255, 0, 0))
        write_bmp(os.path.join(self.pics, "B_GREEN.BMP"), 16, 16, (0, 255, 0))
        self.launch()
        first = self.list_item("A_RED.BMP")
        click_at(*self.item_point(first))  # the file list has the keyboard now
        self.wait_status(FILE_HINT)
        menu_bar = self.main.find(role="menu bar", states=("showing",))
        titles = [m for m in menu_bar.find_all(role="menu item") if "showing" in m.states]
        self.assertGreaterEqual(len(titles), 3, "the menu bar shows File, Window and Help")
        # Straight from the list onto the menu bar (a pointer jump crosses
        # nothing between), then along it over every title and the bar's
        # empty end.
        bx, by, bw, bh = menu_bar.extents
        move_to(*titles[0].center, steps=1)
        for title in titles[1:]:
            move_to(*title.center, steps=3)
        move_to(bx + bw - 4, by + bh // 2, steps=3)
        # Down moves the selection in the file list; once that shows, every
        # pointer motion before it has been handled too.
        key("Down")
        wait_until(lambda: "selected" in self.list_item("B_GREEN.BMP").states,
                   what="Down to select the next file")
        self.assertEqual(self.status_text(), FILE_HINT,
                         "the menu bar changed the status line")


if __name__ == "__main__":
    main()
