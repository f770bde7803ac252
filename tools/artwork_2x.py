#!/usr/bin/env python3
"""Draws the doubled (@2x) copies of the program's artwork from shapes.

The button pictures and the About banner were drawn at 1x; at 200 % the
program shows these copies instead of blowing the 1x pixels up. Each picture
is described once, in 1x units, and drawn with ImageMagick's vector
primitives at twice the size, so edges and letters are as sharp as the 1x
ones. The monitor of the full-screen button is pixel art with hard edges
only: its copy doubles each pixel, which is exactly how it should look.

Usage: tools/artwork_2x.py [RESOURCES_DIR]   (default: resources/ beside tools/)
Needs ImageMagick's `convert` and the Liberation Sans fonts.
"""
import os
import subprocess
import sys

S = 2  # the scale of the copies

FONT_BOLD = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"
FONT_REGULAR = "/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf"


def p(x, y):
    """A point given in 1x units (pixel edges at whole numbers) in the
    copy's pixel-centred coordinates."""
    return f"{x * S - 0.5:.2f},{y * S - 0.5:.2f}"


def n(v):
    return f"{v * S:.2f}"


def circle(cx, cy, r):
    return f"circle {p(cx, cy)} {p(cx + r, cy)}"


def line(x0, y0, x1, y1):
    return f"line {p(x0, y0)} {p(x1, y1)}"


def poly(points):
    return "polygon " + " ".join(p(x, y) for x, y in points)


def draw(out, size, steps, background="none", extra=()):
    """Draws `steps` (lists of MVG commands with their pen settings) into a
    transparent picture of `size` 1x pixels."""
    w, h = size
    args = ["convert", "-size", f"{w * S}x{h * S}", f"xc:{background}"]
    for step in steps:
        args += ["-draw", step]
    args += list(extra)
    args += ["-define", "png:exclude-chunks=date,time", "-strip", out]
    subprocess.run(args, check=True)


def stop(out):
    # A red disc with a dark rim and a white cross.
    draw(out, (24, 24), [
        f"fill #E01010 stroke #800000 stroke-width {n(1)} {circle(12, 12, 10.5)}",
        f"stroke #F04848 stroke-width {n(3.6)} stroke-linecap round "
        f"{line(8.2, 8.2, 15.8, 15.8)} {line(15.8, 8.2, 8.2, 15.8)}",
        f"stroke white stroke-width {n(2.8)} stroke-linecap round "
        f"{line(8.2, 8.2, 15.8, 15.8)} {line(15.8, 8.2, 8.2, 15.8)}",
    ])


def magnifier(out, plus):
    # A magnifying glass with a pale lens, a dark rim and a brown handle,
    # the lens marked with a plus or a minus.
    steps = [
        f"stroke #603818 stroke-width {n(3.6)} stroke-linecap round {line(15.2, 15.2, 22.3, 22.3)}",
        f"fill #C8E6FF stroke #282828 stroke-width {n(1.5)} {circle(8.5, 9.5, 7.2)}",
        f"fill white stroke none {circle(6.4, 6.8, 1.8)}",
        f"stroke #000080 stroke-width {n(1.6)} {line(5, 9.6, 12.4, 9.6)}",
    ]
    if plus:
        steps.append(f"stroke #000080 stroke-width {n(1.6)} {line(8.7, 6.0, 8.7, 13.2)}")
    draw(out, (24, 24), steps)


def bulb(out):
    # A lit bulb: a yellow glass with a highlight, a grey screw base and
    # short orange rays.
    glass = [(12.5 + 6.8 * c, 9.6 + 6.8 * s) for c, s in _arc(-200, 20, 24)]
    glass += [(16.2, 15.2), (15.0, 16.3), (10.0, 16.3), (8.8, 15.2)]
    rays = [
        line(11.5, 0.2, 11.5, 1.8),
        line(3.3, 3.6, 4.8, 4.6), line(20.2, 3.6, 18.8, 4.6),
        line(0.6, 9.8, 2.6, 9.8), line(22.4, 9.8, 24.0, 9.8),
    ]
    draw(out, (24, 24), [
        f"stroke #F0A800 stroke-width {n(1.4)} " + " ".join(rays),
        f"fill #FFF000 stroke #6E5000 stroke-width {n(1)} {poly(glass)}",
        f"fill white stroke none {circle(9.6, 7.6, 1.9)}",
        f"fill #FFFFA0 stroke none {circle(10.4, 8.6, 1.1)}",
        f"fill #6E6E6E stroke #404040 stroke-width {n(0.8)} "
        f"roundrectangle {p(8.4, 16.3)} {p(15.6, 21.2)} {n(0.8)},{n(0.8)}",
        f"stroke #9A9A9A stroke-width {n(0.8)} {line(9, 18, 15, 18)} {line(9, 19.8, 15, 19.8)}",
        f"fill #202020 stroke none {poly([(10.0, 21.0), (14.0, 21.0), (12.8, 23.6), (11.2, 23.6)])}",
    ])


def _arc(start, end, steps):
    import math
    for i in range(steps + 1):
        a = math.radians(start + (end - start) * i / steps)
        yield math.cos(a), math.sin(a)


def star(cx, cy, rx, ry, waist):
    import math
    pts = []
    for i in range(8):
        a = math.radians(-90 + 45 * i)
        if i % 2 == 0:
            r = (ry if i % 4 == 0 else rx)
            pts.append((cx + r * math.cos(a), cy + r * math.sin(a)))
        else:
            pts.append((cx + waist * math.cos(a), cy + waist * math.sin(a)))
    return pts


def banner(out):
    # The About banner: a night-blue gradient, a four-pointed star and the
    # program's name and version. Kept to 256 colours like the 1x banner.
    w, h = 168, 51
    steps = [
        f"fill #FFE070 stroke none {poly(star(22.5, 25.5, 18.5, 19.5, 5.0))}",
        f"fill #FFF6D0 stroke none {poly(star(22.5, 25.5, 15.5, 16.5, 3.8))}",
        f"fill white stroke none {poly(star(22.5, 25.5, 10, 11, 2.8))} {circle(22.5, 25.5, 2.6)}",
        f"fill #FFE070 font '{FONT_BOLD}' font-size {n(16.4)} text {p(45.6, 25.9)} 'Glimmerbox'",
        f"fill #C8D8F8 font '{FONT_REGULAR}' font-size {n(11.2)} text {p(47.6, 41.9)} 'version 2.01'",
    ]
    subprocess.run([
        "convert", "-size", f"{h * S}x{w * S}", "gradient:#000060-#2060C0", "-rotate", "0",
        "-resize", f"{w * S}x{h * S}!",
    ] + sum((["-draw", s] for s in steps), []) + [
        "-colors", "256", "-type", "Palette", "-define", "png:exclude-chunks=date,time", "-strip", out,
    ], check=True)


def doubled(source, out):
    # Pixel art: each pixel becomes a 2 x 2 square.
    subprocess.run(["convert", source, "-filter", "point", "-resize", "200%",
                    "-define", "png:exclude-chunks=date,time", "-strip", out], check=True)


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "resources")
    buttons = os.path.join(root, "buttons")
    stop(os.path.join(buttons, "stop@2x.png"))
    magnifier(os.path.join(buttons, "zoomin@2x.png"), plus=True)
    magnifier(os.path.join(buttons, "zoomout@2x.png"), plus=False)
    bulb(os.path.join(buttons, "bulb@2x.png"))
    doubled(os.path.join(buttons, "fullscreen.png"), os.path.join(buttons, "fullscreen@2x.png"))
    banner(os.path.join(root, "about", "banner@2x.png"))


if __name__ == "__main__":
    main()
