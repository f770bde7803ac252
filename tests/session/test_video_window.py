#!/usr/bin/python3
"""session.video_window: the video device's own window opens where the user
sees all of it, in the middle of the screen."""
import os
import subprocess

from session_harness import (
    SCREEN_H, SCREEN_W, SessionTest, click_at, double_click_at, frame_extents, inside, main,
    managed_windows, wait_until, window_name, xwininfo)

# How far the window's centre may lie from the screen's, in pixels.
CENTRE_SLACK = 4


class VideoWindow(SessionTest):

    def test_video_window_opens_centred_and_whole(self):
        clip = os.path.join(self.pics, "CLIP.AVI")
        subprocess.run(["ffmpeg", "-loglevel", "error", "-nostdin", "-f", "lavfi", "-i",
                        "testsrc=size=176x144:rate=10", "-t", "4", "-c:v", "mjpeg", clip],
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
        screen = (0, 0, SCREEN_W, SCREEN_H)

        def placement():
            g = xwininfo(wid)
            left, right, top, bottom = frame_extents(wid)
            frame = (g.x - left, g.y - top, g.w + left + right, g.h + top + bottom)
            return g.rect, frame

        def off_centre(rect):
            x, y, w, h = rect
            return max(abs(x + w / 2 - SCREEN_W / 2), abs(y + h / 2 - SCREEN_H / 2))

        def centred_and_whole():
            client, frame = placement()
            # The program may centre the picture or the whole frame around it.
            return inside(frame, screen) and min(off_centre(client),
                                                 off_centre(frame)) <= CENTRE_SLACK
        try:
            wait_until(centred_and_whole, timeout=10, what="the video window centred")
        except TimeoutError:
            client, frame = placement()
            self.fail(f"video window at {client} (with its frame {frame}) on a "
                      f"{SCREEN_W}x{SCREEN_H} screen: not whole and centred")


if __name__ == "__main__":
    main()
