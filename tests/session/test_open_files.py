#!/usr/bin/python3
"""session.open_files: files handed to the program from outside.

A picture or a song named on the command line, a file handed over by a
second start while the program runs, and a file dropped onto the main
window each open on their page as if the user had chosen them there.
"""
import math
import os
import struct
import subprocess
import time
import wave

from session_harness import (
    SessionTest, SoundServer, colour_share, main, screenshot_rgb, wait_until, write_bmp, xdotool,
    xwininfo)
from test_sound import END_OF_TRACK, SCALE_S, midi_file, scale_events

RED = (255, 0, 0)
# Peak of a heard tone or note, well above the recording's noise.
HEARD = 300


def write_tone_wav(path, seconds, freq=440.0):
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(22050)
        w.writeframes(b"".join(struct.pack("<h", int(10000 * math.sin(2 * math.pi * freq * i / 22050)))
                               for i in range(int(seconds * 22050))))


class OpenFiles(SessionTest):

    def shown_page(self):
        # The tab list is named after the page it shows.
        return self.main.find(role="page tab list", states=("showing",)).name

    def wait_page(self, name):
        wait_until(lambda: self.shown_page() == name,
                   what=f"the {name} page shown (it shows {self.shown_page()!r})")

    def wait_picture_shown(self, narrow_width, what):
        """The preview is red and the full-size view has opened (the window
        widens to hold it)."""
        preview = self.main.find(name="Preview", states=("showing",))

        def red_preview():
            x, y, w, h = preview.extents
            return colour_share(screenshot_rgb(), (x + 4, y + 4, w - 8, h - 8), RED) > 0.9
        wait_until(red_preview, what=f"the preview of {what}")
        wait_until(lambda: self.main_geometry().w > narrow_width * 3 // 2,
                   what=f"the full-size view of {what} (the window widens)")

    def test_picture_named_on_the_command_line_is_shown(self):
        sub = os.path.join(self.pics, "HOLIDAY")
        os.makedirs(sub)
        write_bmp(os.path.join(sub, "BEACH.BMP"), 120, 90, RED)
        # A narrow window is 5955 twips wide: about 397 pixels.
        self.launch(args=[os.path.join("HOLIDAY", "BEACH.BMP")])
        self.wait_page("Image")
        self.wait_picture_shown(420, "BEACH.BMP")
        item = wait_until(lambda: self.list_item("BEACH.BMP"), what="BEACH.BMP in the file list")
        self.assertIn("selected", item.states)
        self.assert_no_box("opening a picture from the command line")

    def test_song_named_on_the_command_line_plays(self):
        sound = SoundServer(self.session).start()
        with open(os.path.join(self.pics, "SCALE.MID"), "wb") as f:
            f.write(midi_file(scale_events(lambda i: b"") + END_OF_TRACK))
        started = time.monotonic()
        self.launch(args=["SCALE.MID"])
        self.wait_page("Music")
        self.assertIsNotNone(sound.onset(started, timeout=SCALE_S + 10, threshold=HEARD),
                             "the song was not heard")
        self.assert_no_box("playing a song from the command line")

    def test_second_start_hands_its_file_to_the_running_program(self):
        sound = SoundServer(self.session).start()
        write_tone_wav(os.path.join(self.pics, "BELL.WAV"), 3.0)
        self.launch()
        first = self.session.app_proc.pid
        started = time.monotonic()
        code, took, output = self.session.run_again(self.pics, ["BELL.WAV"])
        self.assertEqual(code, 0, f"the second start ended with {code}: {output}")
        self.wait_page("Sound")
        self.assertIsNotNone(sound.onset(started, timeout=10, threshold=HEARD),
                             "the handed-over sound was not heard")
        # The second start has ended; the first program plays the file.
        self.assertIsNone(self.session.app_proc.poll())
        self.assertEqual(self.session.app_proc.pid, first)
        self.assert_no_box("a file handed over by a second start")

    def test_dropped_picture_is_shown(self):
        write_bmp(os.path.join(self.pics, "DROPPED.BMP"), 120, 90, RED)
        self.launch()
        narrow = self.main_geometry().w
        source_program = os.environ.get("GB_DRAG_SOURCE")
        if not source_program:
            self.skipTest("GB_DRAG_SOURCE names no drag source program")
        source = self.session._spawn("drag_source", [source_program,
                                                     os.path.join(self.pics, "DROPPED.BMP")])
        wid = wait_until(lambda: next((int(w) for w in xdotool(
            "search", "--pid", str(source.pid), check=False).split()
            if xwininfo(int(w)).viewable), None), what="the drag source's window")
        g = xwininfo(wid)
        mx, my, mw, mh = self.main.extents
        # Press on the source, carry the file over at a hand's pace, and let
        # go on the main window.
        xdotool("mousemove", g.x + g.w // 2, g.y + g.h // 2)
        time.sleep(0.2)
        xdotool("mousedown", "1")
        time.sleep(0.3)
        tx, ty = mx + mw // 2, my + mh // 2
        for i in range(1, 11):
            xdotool("mousemove", g.x + g.w // 2 + (tx - g.x - g.w // 2) * i // 10,
                    g.y + g.h // 2 + (ty - g.y - g.h // 2) * i // 10)
            time.sleep(0.05)
        time.sleep(0.3)
        xdotool("mouseup", "1")
        self.wait_page("Image")
        self.wait_picture_shown(narrow, "the dropped DROPPED.BMP")
        # The drag source took the focus to start the drag; nothing else may.
        self.assertEqual([b.name for b in self.session.alerts()], [], "message boxes after the drop")
        self.assertEqual(self.watcher.others("Glimmerbox 2.01", "Drag source"), [],
                         "windows that took the focus")


if __name__ == "__main__":
    main()
