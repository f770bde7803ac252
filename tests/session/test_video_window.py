#!/usr/bin/python3
"""session.video_window: the video device's own window opens whole on the
screen beside the main window, so the Video page's Stop and Play buttons
and its file list stay free to click while a clip plays."""
import os
import subprocess
import time

from session_harness import (
    SCREEN_H, SCREEN_W, SessionTest, click_at, double_click_at, frame_extents, inside, main,
    managed_windows, screenshot_rgb, wait_until, window_name, xwininfo)


def framed(wid):
    """The window's rectangle with the window manager's frame around it."""
    g = xwininfo(wid)
    left, right, top, bottom = frame_extents(wid)
    return (g.x - left, g.y - top, g.w + left + right, g.h + top + bottom)


def overlap(a, b):
    ax, ay, aw, ah = a
    bx, by, bw, bh = b
    return (max(0, min(ax + aw, bx + bw) - max(ax, bx))
            * max(0, min(ay + ah, by + bh) - max(ay, by)))


def region(shot, rect):
    """The bytes of a rectangle (x, y, w, h) of a screenshot."""
    width, _, data = shot
    x, y, w, h = rect
    return b"".join(data[((y + row) * width + x) * 3:((y + row) * width + x + w) * 3]
                    for row in range(h))


class VideoWindow(SessionTest):

    # The clip's window leaves the main window free and whole on the screen,
    # and a click on the Video page's Stop button stops the clip.
    def test_video_window_beside_main_window_and_stop_works(self):
        clip = os.path.join(self.pics, "CLIP.AVI")
        # testsrc counts its frames on the picture: a playing clip changes.
        subprocess.run(["ffmpeg", "-loglevel", "error", "-nostdin", "-f", "lavfi", "-i",
                        "testsrc=size=176x144:rate=10", "-t", "30", "-c:v", "mjpeg", clip],
                       check=True, timeout=60)
        self.launch()
        click_at(*self.main.find(role="page tab", name="Video", states=("showing",)).center)
        item = wait_until(lambda: next((i for i in self.shown_list("Files").find_all(
            role="list item", name="CLIP.AVI")), None), what="CLIP.AVI in the video files")
        double_click_at(*self.item_point(item))
        wid = wait_until(lambda: next((w for w in managed_windows()
                                       if window_name(w) == "CLIP.AVI"
                                       and xwininfo(w).viewable), None),
                         what="the video window titled CLIP.AVI")
        main_wid = self.session.main_xid()
        screen = (0, 0, SCREEN_W, SCREEN_H)

        def placed_well():
            video = framed(wid)
            return inside(video, screen) and overlap(video, framed(main_wid)) == 0
        try:
            wait_until(placed_well, timeout=10, what="the video window beside the main window")
        except TimeoutError:
            self.fail(f"video window at {framed(wid)} over the main window at "
                      f"{framed(main_wid)} on a {SCREEN_W}x{SCREEN_H} screen")

        picture = xwininfo(wid).rect

        def changes():
            before = region(screenshot_rgb(), picture)
            time.sleep(0.4)
            return region(screenshot_rgb(), picture) != before
        wait_until(changes, what="the clip to play in its window")
        click_at(*self.main.find(role="push button", name="Stop", states=("showing",)).center)
        # Stopped, the picture stays as it is; a click that landed in the
        # video window instead would have left the clip playing.
        wait_until(lambda: not changes(), what="the clip to stop after a click on Stop")


if __name__ == "__main__":
    main()
