#!/usr/bin/python3
"""session.scaling: the program on a high-density screen (QT_SCALE_FACTOR).

A one-pixel checkerboard opened in the full-size view keeps every picture
pixel on the same whole number of screen pixels, at 150 % (one each) and at
200 % (two by two). At 200 % the button pictures are the doubled artwork,
pixel for pixel, not a blurred blow-up of the small ones.

The screens are large enough that the logical screen stays 1024 x 768, so the
window lays out as it does at 100 %.
"""
import os
import struct
import subprocess

from session_harness import (
    SessionTest, double_click_at, inside, main, screenshot_rgb, wait_until)

INK, PAPER = (213, 17, 89), (17, 201, 143)
PICTURE_W, PICTURE_H = 64, 48
RESOURCES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "resources")


def write_checkerboard(path, width, height):
    """A 24-bit BMP whose pixels alternate INK and PAPER in both directions."""
    stride = (width * 3 + 3) & ~3
    rows = []
    for y in range(height - 1, -1, -1):  # bottom-up
        row = bytearray()
        for x in range(width):
            r, g, b = INK if (x + y) % 2 == 0 else PAPER
            row += bytes((b, g, r))
        rows.append(bytes(row) + b"\0" * (stride - len(row)))
    pixels = b"".join(rows)
    header = struct.pack("<2sIHHI", b"BM", 54 + len(pixels), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
    with open(path, "wb") as f:
        f.write(header + info + pixels)


def picture_pixels(shot, area):
    """The pixels of area (x, y, w, h) of the screen as rows of 0 (INK),
    1 (PAPER) or None, cut to the bounding box of the picture's colours;
    None when none is there."""
    width, height, data = shot
    ax, ay, aw, ah = area
    ink, paper = bytes(INK), bytes(PAPER)
    grid = []
    for y in range(max(ay, 0), min(ay + ah, height)):
        line = data[(y * width + ax) * 3:(y * width + ax + aw) * 3]
        grid.append([0 if line[i:i + 3] == ink else 1 if line[i:i + 3] == paper else None
                     for i in range(0, len(line), 3)])
    rows = [i for i, row in enumerate(grid) if any(v is not None for v in row)]
    if not rows:
        return None
    grid = grid[rows[0]:rows[-1] + 1]
    xs = [x for row in grid for x, v in enumerate(row) if v is not None]
    left, right = min(xs), max(xs)
    return [row[left:right + 1] for row in grid]


def runs(line):
    """Lengths of the runs of one colour along a line of the picture."""
    out, last, run = [], None, 0
    for v in line:
        if v is not None and v == last:
            run += 1
            continue
        if run:
            out.append(run)
        last, run = v, (1 if v is not None else 0)
    if run:
        out.append(run)
    return out


def uneven(grid, k):
    """The first line whose runs are not all k long or not one per picture
    pixel, as text; None when every line is even."""
    if len(grid) != PICTURE_H * k or len(grid[0]) != PICTURE_W * k:
        return f"the picture covers {len(grid[0])} x {len(grid)} screen pixels"
    columns = [list(c) for c in zip(*grid)]
    for what, lines, count in (("row", grid, PICTURE_W), ("column", columns, PICTURE_H)):
        for i, line in enumerate(lines):
            r = runs(line)
            if len(r) != count or any(n != k for n in r):
                return f"{what} {i}: runs {r}"
    return None


def rgba_of(path):
    """(width, height, RGBA bytes) of a picture file, through ImageMagick."""
    size = subprocess.run(["identify", "-format", "%w %h", path], capture_output=True, text=True,
                          check=True).stdout.split()
    data = subprocess.run(["convert", path, "-depth", "8", "rgba:-"], capture_output=True,
                          check=True).stdout
    return int(size[0]), int(size[1]), data


def shows_picture(shot, area, picture, slack=3):
    """Whether the RGBA picture appears inside area (x, y, w, h) of the
    screenshot, laid over the button face it sits on."""
    width, _, data = shot
    pw, ph, rgba = picture
    ax, ay, aw, ah = area

    def at(x, y):
        i = (y * width + x) * 3
        return data[i:i + 3]

    for oy in range(ay, ay + ah - ph + 1):
        for ox in range(ax, ax + aw - pw + 1):
            face = at(ox, oy)  # the picture's corner is transparent
            same = True
            for y in range(ph):
                for x in range(pw):
                    j = (y * pw + x) * 4
                    a = rgba[j + 3]
                    shown = at(ox + x, oy + y)
                    for c in range(3):
                        want = (rgba[j + c] * a + face[c] * (255 - a) + 127) // 255
                        if abs(shown[c] - want) > slack:
                            same = False
                            break
                    if not same:
                        break
                if not same:
                    break
            if same:
                return True
    return False


class ScaledScreen:
    """Cases shared by the scales below."""
    scale_factor = None
    screen_size = None
    pixels_per_picture_pixel = None

    def setUp(self):
        super().setUp()
        write_checkerboard(os.path.join(self.pics, "CHECKER.BMP"), PICTURE_W, PICTURE_H)

    def screen_rect(self, node):
        """A node's extents in screen pixels: the accessibility bus reports
        them in the program's logical pixels."""
        x, y, w, h = node.extents
        s = self.scale_factor
        return int(x * s), int(y * s), int(w * s + 0.5), int(h * s + 0.5)

    def open_checkerboard(self):
        """Opens the picture in the full-size view; returns the view's box
        in screen pixels, with a margin."""
        self.launch()
        item = self.list_item("CHECKER.BMP")
        x, y, w, h = self.screen_rect(item)
        double_click_at(x + min(w, 40) // 2, y + h // 2, gap_ms=120)
        # The view inside the window; the other one is parked below it.
        view = wait_until(lambda: next(iter(
            n for n in self.main.find_all(name="Picture", skip=lambda n: "showing" not in n.states)
            if inside(n.extents, self.main.extents)), None), what="the full-size view")
        x, y, w, h = self.screen_rect(view)
        area = (x - 4, y - 4, w + 8, h + 8)
        wait_until(lambda: picture_pixels(screenshot_rgb(self.screen_size), area),
                   what="the checkerboard in the full-size view")
        return area

    # Every picture pixel of the full-size view covers the same square of
    # screen pixels.
    def test_checkerboard_runs_are_even(self):
        k = self.pixels_per_picture_pixel
        area = self.open_checkerboard()
        faults = []

        def even():
            grid = picture_pixels(screenshot_rgb(self.screen_size), area)
            faults.append(uneven(grid, k) if grid else "no picture on screen")
            return faults[-1] is None
        # A view still painting gets a moment; an uneven one stays uneven.
        try:
            wait_until(even, timeout=5, what="an even checkerboard")
        except TimeoutError:
            self.fail(f"at {self.scale_factor}: {faults[-1]}")


class At150Percent(ScaledScreen, SessionTest):
    scale_factor = 1.5
    screen_size = (1536, 1152)
    pixels_per_picture_pixel = 1


class At200Percent(ScaledScreen, SessionTest):
    scale_factor = 2
    screen_size = (2048, 1536)
    pixels_per_picture_pixel = 2

    # The zoom buttons of the full-size view show their doubled pictures
    # pixel for pixel.
    def test_button_pictures_are_doubled_artwork(self):
        self.open_checkerboard()
        shot = screenshot_rgb(self.screen_size)
        for name, picture in (("Zoom in", "zoomin@2x.png"), ("Zoom out", "zoomout@2x.png")):
            button = self.main.find(name=name, states=("showing",))
            art = rgba_of(os.path.join(RESOURCES, "buttons", picture))
            self.assertTrue(shows_picture(shot, self.screen_rect(button), art),
                            f"{name}: the button does not show {picture}")


if __name__ == "__main__":
    main()
