#!/usr/bin/env python3
"""Draws the game's own pictures and writes them as PNG files (zlib and struct only).

  assets/UI/*.png        interface pictures: bonus icons, crown, cop badge, joystick, panels, buttons,
                         switches, the video mark (RGBA, drawn with anti-aliased shapes)
  assets/Textures/*.png  tiling detail textures for the ground, roads, pavement, walls and roofs
                         (grey, around white, so a material's colour is kept and only modulated)
  web/icons/*.png        the browser build's app icons: the king's green head under his crown, at
                         the sizes phones ask for (a maskable one keeps its drawing in the safe circle)

Run from the checkout: python3 tools/gen_art.py. The output is content: edit this file and run it
again instead of editing the pictures.
"""
import math
import os
import random
import struct
import zlib

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "assets")
WEB_ICONS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "web", "icons")


def write_png(path, w, h, rows, channels):
    """rows: list of bytearrays, each w * channels bytes."""
    raw = b"".join(b"\x00" + bytes(r) for r in rows)
    color_type = 6 if channels == 4 else 2

    def chunk(tag, data):
        c = struct.pack(">I", len(data)) + tag + data
        return c + struct.pack(">I", zlib.crc32(tag + data) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, color_type, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(png)


# ---------------------------------------------------------------- shapes (signed distances, pixels)

def sd_circle(x, y, cx, cy, r):
    return math.hypot(x - cx, y - cy) - r


def sd_rrect(x, y, x0, y0, x1, y1, r):
    cx, cy = (x0 + x1) / 2, (y0 + y1) / 2
    hx, hy = (x1 - x0) / 2 - r, (y1 - y0) / 2 - r
    qx, qy = abs(x - cx) - hx, abs(y - cy) - hy
    return math.hypot(max(qx, 0), max(qy, 0)) + min(max(qx, qy), 0) - r


def sd_poly(x, y, pts):
    """Signed distance to a closed polygon (negative inside)."""
    d = float("inf")
    inside = False
    n = len(pts)
    for i in range(n):
        ax, ay = pts[i]
        bx, by = pts[(i + 1) % n]
        ex, ey = bx - ax, by - ay
        wx, wy = x - ax, y - ay
        t = max(0.0, min(1.0, (wx * ex + wy * ey) / (ex * ex + ey * ey)))
        d = min(d, math.hypot(wx - ex * t, wy - ey * t))
        if (ay > y) != (by > y) and x < ax + (y - ay) * ex / ey:
            inside = not inside
    return -d if inside else d


def sd_segment(x, y, ax, ay, bx, by, r):
    ex, ey = bx - ax, by - ay
    wx, wy = x - ax, y - ay
    t = max(0.0, min(1.0, (wx * ex + wy * ey) / (ex * ex + ey * ey)))
    return math.hypot(wx - ex * t, wy - ey * t) - r


def cover(d):
    """Pixel coverage of a shape at signed distance d (one pixel of anti-aliasing)."""
    return max(0.0, min(1.0, 0.5 - d))


class Canvas:
    def __init__(self, w, h):
        self.w, self.h = w, h
        self.px = [[0.0, 0.0, 0.0, 0.0] for _ in range(w * h)]

    def blend(self, i, rgb, a):
        if a <= 0:
            return
        p = self.px[i]
        oa = p[3]
        na = a + oa * (1 - a)
        for k in range(3):
            p[k] = (rgb[k] * a + p[k] * oa * (1 - a)) / na if na > 0 else 0
        p[3] = na

    def shape(self, sdf, color, alpha=1.0, outline=None, width=0.0, bbox=None):
        """Fills sdf < 0 with `color` (an rgb tuple 0..1, or a function (x, y) -> rgb); with `outline`
        also strokes a band of `width` pixels inside the edge."""
        x0, y0, x1, y1 = bbox if bbox else (0, 0, self.w, self.h)
        for y in range(max(0, int(y0)), min(self.h, int(math.ceil(y1)))):
            for x in range(max(0, int(x0)), min(self.w, int(math.ceil(x1)))):
                d = sdf(x + 0.5, y + 0.5)
                c = cover(d)
                if c <= 0:
                    continue
                i = y * self.w + x
                col = color(x + 0.5, y + 0.5) if callable(color) else color
                if outline is not None and width > 0:
                    inner = cover(d + width)
                    self.blend(i, outline, c * alpha)
                    self.blend(i, col, inner * alpha)
                else:
                    self.blend(i, col, c * alpha)

    def save(self, name, root=ROOT):
        rows = []
        for y in range(self.h):
            r = bytearray()
            for x in range(self.w):
                p = self.px[y * self.w + x]
                r += bytes(int(max(0, min(1, v)) * 255 + 0.5) for v in p)
            rows.append(r)
        write_png(os.path.join(root, name), self.w, self.h, rows, 4)


def hexc(s):
    return tuple(int(s[i:i + 2], 16) / 255 for i in (0, 2, 4))


def vgrad(top, bottom, y0, y1):
    def f(x, y):
        t = max(0.0, min(1.0, (y - y0) / max(1e-6, y1 - y0)))
        return tuple(top[k] + (bottom[k] - top[k]) * t for k in range(3))
    return f


INK = hexc("2a1c3a")      # dark outline of every icon
SHADOW = (0, 0, 0)


def drop_shadow(c, sdf, off=4, alpha=0.28):
    c.shape(lambda x, y: sdf(x, y - off) - 1.5, SHADOW, alpha)


# ---------------------------------------------------------------- interface pictures

def icon_roller():
    c = Canvas(128, 128)
    for k, (y, l) in enumerate([(44, 26), (64, 34), (84, 22)]):  # speed lines
        c.shape(lambda x, yy, y=y, l=l: sd_segment(x, yy, 8, y, 8 + l, y, 4), hexc("ffffff"), 0.85, INK, 2.5)
    ball = lambda x, y: sd_circle(x, y, 78, 66, 40)
    drop_shadow(c, ball)
    c.shape(ball, vgrad(hexc("9cf06a"), hexc("3c9a2c"), 26, 106), 1, INK, 4)
    # the rolling figure's arms and legs curled around it: a swirl of bands
    for a0 in (0.3, 2.4, 4.5):
        pts = [(78 + 26 * math.cos(a0 + t * 0.15), 66 + 26 * math.sin(a0 + t * 0.15)) for t in range(8)]
        for (ax, ay), (bx, by) in zip(pts, pts[1:]):
            c.shape(lambda x, y, ax=ax, ay=ay, bx=bx, by=by: sd_segment(x, y, ax, ay, bx, by, 3.5), hexc("2f7a22"))
    c.shape(lambda x, y: sd_circle(x, y, 66, 52, 9), (1, 1, 1), 0.45)  # shine
    c.save("UI/IconRoller.png")


def icon_fly():
    c = Canvas(128, 128)

    def wing(sx):
        def f(x, y):
            u = (x - 64) * sx
            d = float("inf")
            for k, (cx, cy, rx, ry) in enumerate([(30, 48, 30, 16), (28, 66, 26, 12), (22, 82, 20, 9)]):
                q = math.hypot((u - cx) / rx, (y - cy) / ry)
                d = min(d, (q - 1) * min(rx, ry))
            return max(d, -u + 6)
        return f

    for sx in (1, -1):
        drop_shadow(c, wing(sx))
        c.shape(wing(sx), vgrad(hexc("ffffff"), hexc("a9dcff"), 30, 96), 1, INK, 3.5)
    body = lambda x, y: sd_rrect(x, y, 56, 34, 72, 100, 8)
    c.shape(body, hexc("6ecb4e"), 1, INK, 3.5)
    c.shape(lambda x, y: sd_circle(x, y, 64, 30, 12), hexc("8ee06a"), 1, INK, 3.5)
    c.save("UI/IconFly.png")


def figure(c, cx, base, h, body, alpha=1.0):
    head = h * 0.2
    c.shape(lambda x, y: sd_rrect(x, y, cx - h * 0.2, base - h * 0.72, cx + h * 0.2, base, h * 0.08), body, alpha, INK, 3)
    c.shape(lambda x, y: sd_circle(x, y, cx, base - h * 0.72 - head * 0.9, head), body, alpha, INK, 3)


def icon_giant():
    c = Canvas(128, 128)
    figure(c, 36, 112, 44, hexc("c9c9d6"))
    drop_shadow(c, lambda x, y: sd_rrect(x, y, 64, 40, 108, 116, 10))
    figure(c, 84, 116, 96, hexc("6ecb4e"))
    arrow = [(24, 40), (38, 22), (52, 40), (43, 40), (43, 56), (33, 56), (33, 40)]
    c.shape(lambda x, y: sd_poly(x, y, arrow), hexc("ffd23a"), 1, INK, 3)
    c.save("UI/IconGiant.png")


def crown():
    c = Canvas(128, 96)
    pts = [(10, 34), (36, 56), (64, 14), (92, 56), (118, 34), (106, 84), (22, 84)]
    shape = lambda x, y: sd_poly(x, y, pts) - 2
    drop_shadow(c, shape)
    # Light gold throughout, so the crown never reads as the orange of the buttons.
    c.shape(shape, vgrad(hexc("fff6aa"), hexc("ffd646"), 14, 84), 1, hexc("7a4a08"), 4)
    c.shape(lambda x, y: sd_rrect(x, y, 22, 70, 106, 86, 4), hexc("ffde60"), 1, hexc("7a4a08"), 3)
    for (gx, gy, col) in [(64, 77, "e8413c"), (40, 77, "3c8ce8"), (88, 77, "3c8ce8")]:
        c.shape(lambda x, y, gx=gx, gy=gy: sd_circle(x, y, gx, gy, 5.5), hexc(col), 1, hexc("5a2a08"), 2)
    for (gx, gy) in [(10, 32), (64, 12), (118, 32)]:
        c.shape(lambda x, y, gx=gx, gy=gy: sd_circle(x, y, gx, gy, 7), hexc("fff3b8"), 1, hexc("7a4a08"), 3)
    c.save("UI/Crown.png")


def icon_cop():
    c = Canvas(96, 96)
    star = []
    for k in range(12):
        a = -math.pi / 2 + k * math.pi / 6
        r = 42 if k % 2 == 0 else 30
        star.append((48 + r * math.cos(a), 50 + r * math.sin(a)))
    shape = lambda x, y: sd_poly(x, y, star) - 1
    drop_shadow(c, shape, 3)
    c.shape(shape, vgrad(hexc("ffe27a"), hexc("d89b18"), 8, 92), 1, hexc("5a3a08"), 3.5)
    c.shape(lambda x, y: sd_circle(x, y, 48, 50, 18), hexc("2f5fd0"), 1, hexc("1a2a60"), 3)
    c.shape(lambda x, y: sd_poly(x, y, [(48, 38), (52, 47), (61, 47), (54, 53), (57, 62), (48, 56), (39, 62), (42, 53), (35, 47), (44, 47)]),
            hexc("ffffff"))
    c.save("UI/IconCop.png")


def markers():
    """The off-screen markers: white, to be tinted by the figure's colour. The box is a round plate; the
    arrow the same plate with a tip at the right, turned by the interface to point at its figure."""
    box = Canvas(96, 96)
    square = lambda x, y: sd_rrect(x, y, 14, 14, 82, 82, 16)
    drop_shadow(box, square, 3)
    box.shape(square, vgrad(hexc("ffffff"), hexc("d8d2e6"), 14, 82), 1, INK, 4)
    box.save("UI/MarkerBox.png")
    arrow = Canvas(96, 96)
    plate = lambda x, y: sd_circle(x, y, 48, 48, 27)
    pin = lambda x, y: min(plate(x, y), sd_poly(x, y, [(60, 21), (94, 48), (60, 75)]))
    drop_shadow(arrow, pin, 3)
    arrow.shape(pin, vgrad(hexc("ffffff"), hexc("d8d2e6"), 18, 78), 1, INK, 4)
    arrow.save("UI/MarkerArrow.png")


def joystick():
    c = Canvas(256, 256)
    c.shape(lambda x, y: sd_circle(x, y, 128, 128, 124), (1, 1, 1), 0.16)
    c.shape(lambda x, y: abs(sd_circle(x, y, 128, 128, 118)) - 5, (1, 1, 1), 0.75)
    for a in range(4):  # direction marks
        ang = a * math.pi / 2
        tip = (128 + 100 * math.cos(ang), 128 + 100 * math.sin(ang))
        l = (128 + 86 * math.cos(ang + 0.12), 128 + 86 * math.sin(ang + 0.12))
        r = (128 + 86 * math.cos(ang - 0.12), 128 + 86 * math.sin(ang - 0.12))
        c.shape(lambda x, y, p=[tip, l, r]: sd_poly(x, y, p), (1, 1, 1), 0.7)
    c.save("UI/JoystickBase.png")
    k = Canvas(128, 128)
    knob = lambda x, y: sd_circle(x, y, 64, 64, 56)
    drop_shadow(k, knob, 5, 0.3)

    def shade(x, y):
        t = max(0.0, min(1.0, math.hypot(x - 48, y - 44) / 90))
        a, b = hexc("ffffff"), hexc("b8b0d8")
        return tuple(a[i] + (b[i] - a[i]) * t for i in range(3))
    k.shape(knob, shade, 0.95, INK, 3)
    k.save("UI/JoystickKnob.png")


def panel(name, fill_top, fill_bottom, edge, size=128, radius=36, rim=5):
    """A rounded panel drawn to be stretched from its middle (keep `radius` + a few pixels as the border)."""
    c = Canvas(size, size)
    body = lambda x, y: sd_rrect(x, y, 4, 4, size - 4, size - 6, radius)
    c.shape(lambda x, y: sd_rrect(x, y, 4, 10, size - 4, size - 2, radius), SHADOW, 0.3)
    c.shape(body, vgrad(fill_top, fill_bottom, 4, size - 6), 1, edge, rim)
    c.shape(lambda x, y: sd_rrect(x, y, 4 + rim + 3, 4 + rim + 3, size - 4 - rim - 3, size * 0.42, radius - rim - 3), (1, 1, 1), 0.10)
    c.save("UI/" + name + ".png")


def button(name, top, bottom, lip, w=192, h=96, radius=34):
    """A raised button: a darker lip under a lighter face with a highlight stripe."""
    c = Canvas(w, h)
    c.shape(lambda x, y: sd_rrect(x, y, 3, 10, w - 3, h - 1, radius), SHADOW, 0.3)
    c.shape(lambda x, y: sd_rrect(x, y, 3, 3, w - 3, h - 4, radius), lip, 1, INK, 3)
    c.shape(lambda x, y: sd_rrect(x, y, 3, 3, w - 3, h - 14, radius), vgrad(top, bottom, 3, h - 14), 1, INK, 3)
    c.shape(lambda x, y: sd_rrect(x, y, radius * 0.6, 10, w - radius * 0.6, (h - 14) * 0.45, 10), (1, 1, 1), 0.28)
    c.save("UI/" + name + ".png")


def switch(name, on):
    c = Canvas(160, 88)
    track = lambda x, y: sd_rrect(x, y, 4, 8, 156, 80, 36)
    c.shape(track, hexc("5fd14a") if on else hexc("8a8499"), 1, INK, 4)
    c.shape(lambda x, y: sd_rrect(x, y, 14, 16, 146, 36, 10), (1, 1, 1), 0.18)
    kx = 118 if on else 42
    c.shape(lambda x, y: sd_circle(x, y + 3, kx, 44, 30), SHADOW, 0.3)
    c.shape(lambda x, y: sd_circle(x, y, kx, 44, 30), vgrad(hexc("ffffff"), hexc("d9d4ea"), 14, 74), 1, INK, 3.5)
    c.save("UI/" + name + ".png")


def video_mark():
    c = Canvas(96, 64)
    body = lambda x, y: sd_rrect(x, y, 4, 4, 92, 58, 14)
    drop_shadow(c, body, 3)
    c.shape(body, vgrad(hexc("ff6a5a"), hexc("d0302a"), 4, 58), 1, INK, 3.5)
    c.shape(lambda x, y: sd_poly(x, y, [(38, 18), (38, 46), (62, 32)]) - 1.5, (1, 1, 1))
    c.save("UI/Video.png")


def settings_gear():
    c = Canvas(96, 96)

    def gear(x, y):
        a = math.atan2(y - 48, x - 48)
        r = 34 + 6 * max(-1, min(1, 3 * math.cos(8 * a)))
        return math.hypot(x - 48, y - 48) - r
    drop_shadow(c, gear, 3)
    c.shape(gear, vgrad(hexc("f2f0ff"), hexc("b9b2d6"), 8, 88), 1, INK, 3.5)
    c.shape(lambda x, y: sd_circle(x, y, 48, 48, 13), hexc("4a3c6a"), 1, INK, 3)
    c.save("UI/Gear.png")


# ---------------------------------------------------------------- tiling textures (RGB, grey detail)

def value_noise(size, cells, seed):
    rnd = random.Random(seed)
    g = [[rnd.random() for _ in range(cells)] for _ in range(cells)]

    def at(x, y):
        fx, fy = x / size * cells, y / size * cells
        ix, iy = int(fx), int(fy)
        tx, ty = fx - ix, fy - iy
        tx, ty = tx * tx * (3 - 2 * tx), ty * ty * (3 - 2 * ty)
        a = g[iy % cells][ix % cells]
        b = g[iy % cells][(ix + 1) % cells]
        c = g[(iy + 1) % cells][ix % cells]
        d = g[(iy + 1) % cells][(ix + 1) % cells]
        return (a * (1 - tx) + b * tx) * (1 - ty) + (c * (1 - tx) + d * tx) * ty
    return at


def texture(name, size, shade):
    rows = []
    for y in range(size):
        r = bytearray()
        for x in range(size):
            v = shade(x, y)
            if isinstance(v, tuple):
                r += bytes(int(max(0, min(1, k)) * 255 + 0.5) for k in v)
            else:
                b = int(max(0, min(1, v)) * 255 + 0.5)
                r += bytes((b, b, b))
        rows.append(r)
    write_png(os.path.join(ROOT, "Textures", name + ".png"), size, size, rows, 3)


def fbm(size, seed):
    layers = [value_noise(size, c, seed + i) for i, c in enumerate((4, 8, 16, 32))]
    return lambda x, y: sum(l(x, y) * w for l, w in zip(layers, (0.4, 0.3, 0.2, 0.1)))


def tex_grass():
    n = fbm(128, 11)
    rnd = random.Random(5)
    speck = {(rnd.randrange(128), rnd.randrange(128)) for _ in range(500)}
    texture("Grass", 128, lambda x, y: 0.80 + 0.22 * n(x, y) + (0.08 if (x, y) in speck else 0))


def tex_asphalt():
    n = fbm(128, 21)
    rnd = random.Random(7)
    grit = [[rnd.random() for _ in range(128)] for _ in range(128)]
    texture("Asphalt", 128, lambda x, y: 0.78 + 0.16 * n(x, y) + 0.10 * (grit[y][x] - 0.5))


def tex_road():
    """Asphalt across, with a dashed centre line along y and kerb bands at the sides."""
    n = fbm(128, 23)
    rnd = random.Random(8)
    grit = [[rnd.random() for _ in range(128)] for _ in range(128)]

    def f(x, y):
        v = 0.74 + 0.14 * n(x, y) + 0.1 * (grit[y][x] - 0.5)
        if 61 <= x <= 66 and (y % 64) < 36:
            v = 1.35  # painted line, brighter than the base colour
        if x < 6 or x > 121:
            v = 1.15
        return v
    texture("Road", 128, f)
    texture("RoadAcross", 128, lambda x, y: f(y, x))  # the same road running along x


def tex_pavement():
    n = fbm(128, 31)

    def f(x, y):
        gx, gy = x % 32, (y + (16 if (x // 32) % 2 else 0)) % 32
        joint = gx < 2 or gy < 2
        return (0.62 if joint else 0.86 + 0.16 * n(x, y))
    texture("Pavement", 128, f)


def tex_bricks():
    n = fbm(128, 41)
    rnd = random.Random(9)
    tone = {}

    def f(x, y):
        row = y // 16
        off = 16 if row % 2 else 0
        col = (x + off) // 32
        if (y % 16) < 2 or ((x + off) % 32) < 2:
            return 0.70
        key = (row, col % 4)
        if key not in tone:
            tone[key] = 0.86 + 0.16 * rnd.random()
        return tone[key] + 0.08 * (n(x, y) - 0.5)
    texture("Bricks", 128, f)


def tex_windows():
    """Building facade: rows of windows on a plain wall, for the surrounding blocks."""
    n = fbm(128, 51)

    def f(x, y):
        v = 0.92 + 0.08 * n(x, y)
        wx, wy = x % 32, y % 32
        if 8 <= wx < 24 and 6 <= wy < 24:
            v = 0.45 if wy < 14 else 0.55  # glass, darker at the top
            if wx in (15, 16):
                v = 0.85  # mullion
        if wy in (26, 27) and 6 <= wx < 26:
            v = 1.05  # sill
        return v
    texture("Facade", 128, f)


def tex_roof():
    n = fbm(128, 61)
    texture("Roof", 128, lambda x, y: (0.68 if (y % 16) < 2 else 0.86 + 0.12 * n(x, y)) - 0.06 * ((y % 16) / 16))


# ---------------------------------------------------------------- the browser build's app icons

THEME = hexc("1d2b22")  # the page's background and theme colour


def app_icon(name, size, maskable):
    """The king's green head under his crown. A maskable icon is cropped to any shape by the phone,
    so it fills the whole square and keeps the drawing inside the central safe circle (80 %)."""
    c = Canvas(size, size)
    u = size / 128.0  # drawn on a 128-unit grid, scaled to the size
    if maskable:
        c.shape(lambda x, y: -1.0, vgrad(hexc("2c4a35"), THEME, 0, size))
        k, oy = 0.72, 0.14 * size   # the drawing shrunk into the safe circle, centred
    else:
        c.shape(lambda x, y: sd_rrect(x, y, 0, 0, size, size, 28 * u), vgrad(hexc("2c4a35"), THEME, 0, size))
        k, oy = 0.9, 0.05 * size
    ox = (1 - k) * size / 2
    s = k * u
    P = lambda px, py: (ox + px * s, oy + py * s)
    outline = max(1.0, 3.5 * s)
    hx, hy = P(64, 80)
    head = lambda x, y: sd_circle(x, y, hx, hy, 36 * s)
    c.shape(lambda x, y: head(x, y - 3 * s) - 1.5 * s, SHADOW, 0.3)
    c.shape(head, vgrad(hexc("9cf06a"), hexc("3c9a2c"), hy - 36 * s, hy + 36 * s), 1, INK, outline)
    for ex in (50, 78):  # hollow eyes and a grim mouth
        exx, eyy = P(ex, 76)
        c.shape(lambda x, y, exx=exx, eyy=eyy: sd_circle(x, y, exx, eyy, 7 * s), hexc("f4ffe8"), 1, INK, outline * 0.7)
        c.shape(lambda x, y, exx=exx, eyy=eyy: sd_circle(x, y, exx + 1.5 * s, eyy + 1.5 * s, 3 * s), INK)
    (ax, ay), (bx, by) = P(50, 98), P(78, 98)
    c.shape(lambda x, y: sd_segment(x, y, ax, ay, bx, by, 2.5 * s), INK)
    pts = [P(px, py) for (px, py) in [(24, 30), (42, 44), (64, 10), (86, 44), (104, 30), (96, 58), (32, 58)]]
    crown_shape = lambda x, y: sd_poly(x, y, pts) - 1.5 * s
    c.shape(crown_shape, vgrad(hexc("fff6aa"), hexc("ffd646"), P(0, 10)[1], P(0, 58)[1]), 1, hexc("7a4a08"), outline)
    for (gx, gy) in [(24, 28), (64, 9), (104, 28)]:
        cx, cy = P(gx, gy)
        c.shape(lambda x, y, cx=cx, cy=cy: sd_circle(x, y, cx, cy, 5 * s), hexc("fff3b8"), 1, hexc("7a4a08"), outline * 0.8)
    gx, gy = P(64, 50)
    c.shape(lambda x, y: sd_circle(x, y, gx, gy, 4.5 * s), hexc("e8413c"), 1, hexc("5a2a08"), outline * 0.6)
    c.save(name, WEB_ICONS)


def app_icons():
    app_icon("icon-192.png", 192, False)
    app_icon("icon-512.png", 512, False)
    app_icon("icon-maskable-512.png", 512, True)
    app_icon("apple-touch-icon.png", 180, True)
    app_icon("favicon-32.png", 32, False)


def main():
    icon_roller()
    icon_fly()
    icon_giant()
    crown()
    icon_cop()
    joystick()
    markers()
    video_mark()
    settings_gear()
    panel("Panel", hexc("4b3a78"), hexc("2c2150"), hexc("15102a"))
    panel("Card", hexc("fffaf0"), hexc("e6dcc8"), hexc("2a1c3a"))
    button("Button", hexc("ffc24a"), hexc("ff9a1e"), hexc("c2620e"))
    button("ButtonGreen", hexc("8ee06a"), hexc("4fb83a"), hexc("2e7a22"))
    button("ButtonGrey", hexc("d8d4e4"), hexc("aaa4bc"), hexc("6e6884"))
    switch("SwitchOn", True)
    switch("SwitchOff", False)
    tex_grass()
    tex_asphalt()
    tex_road()
    tex_pavement()
    tex_bricks()
    tex_windows()
    tex_roof()
    app_icons()


if __name__ == "__main__":
    main()
