#!/usr/bin/python3
"""Draws every picture of the program from code and writes them into assets/.

Run from anywhere: /usr/bin/python3 tools/gen_pictures.py
It writes the nine draw pictures, the result picture, the closing picture, the
program icon and docs/contact-sheet.png. Every run gives the same bytes.
"""

import io
import math
import os
import struct
from contextlib import contextmanager

from PIL import Image, ImageChops, ImageDraw, ImageFont

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
ASSETS = os.path.join(ROOT, "assets")
DOCS = os.path.join(ROOT, "docs")

# Shapes are drawn this many times larger, then each output pixel takes the
# colour that covers most of its square. That keeps edges smooth without
# bringing in colours that a picture does not own.
SS = 4

# The palette shared by eight of the draw pictures and the closing picture.
# Entries 0, 1, 3, 14, 15 and 17 are fixed by the closing picture's smiling face.
SHARED = [
    (0, 0, 0),        # 0 black
    (128, 128, 128),  # 1 grey
    (58, 36, 30),     # 2 dark brown: lines, dark hair
    (128, 128, 0),    # 3 olive
    (252, 224, 202),  # 4 fair skin
    (232, 180, 156),  # 5 fair skin, shade
    (222, 168, 124),  # 6 golden skin
    (186, 128, 92),   # 7 golden skin, shade
    (140, 88, 60),    # 8 brown skin
    (98, 60, 44),     # 9 brown skin, shade
    (240, 206, 120),  # 10 blonde
    (194, 146, 70),   # 11 blonde, shade
    (176, 72, 38),    # 12 auburn
    (116, 72, 44),    # 13 chestnut
    (255, 255, 255),  # 14 white
    (192, 192, 192),  # 15 light grey
    (204, 74, 96),    # 16 rose: lips
    (255, 255, 0),    # 17 yellow
    (156, 204, 236),  # 18 sky blue
    (44, 72, 136),    # 19 navy
    (206, 44, 54),    # 20 red
    (36, 140, 120),   # 21 teal
    (192, 172, 228),  # 22 lavender
    (112, 60, 146),   # 23 purple
    (250, 200, 212),  # 24 pale pink
    (190, 232, 202),  # 25 mint
    (246, 168, 104),  # 26 apricot
    (252, 242, 222),  # 27 cream
]
SHARED_PALETTE = SHARED + [(0, 0, 0)] * (256 - len(SHARED))

(BLACK, GREY, DARK, OLIVE, FAIR, FAIR_SH, GOLD, GOLD_SH, BROWN, BROWN_SH, BLONDE,
 BLONDE_SH, AUBURN, CHESTNUT, WHITE, LGREY, ROSE, YELLOW, SKY, NAVY, RED, TEAL,
 LAVENDER, PURPLE, PINK, MINT, APRICOT, CREAM) = range(28)


# ---------------------------------------------------------------------------
# Geometry helpers


def bez(p0, p1, p2, p3, n=20):
    """Points of a cubic Bezier curve, both ends included."""
    pts = []
    for i in range(n + 1):
        t = i / n
        u = 1 - t
        pts.append((u * u * u * p0[0] + 3 * u * u * t * p1[0] + 3 * u * t * t * p2[0] + t * t * t * p3[0],
                    u * u * u * p0[1] + 3 * u * u * t * p1[1] + 3 * u * t * t * p2[1] + t * t * t * p3[1]))
    return pts


def path(*segments):
    """Joins Bezier segments given as (p0, p1, p2, p3) into one point list."""
    pts = []
    for seg in segments:
        part = bez(*seg)
        pts.extend(part if not pts else part[1:])
    return pts


def ellipse_pts(cx, cy, rx, ry, rot=0.0, n=72, t0=0.0, t1=2 * math.pi):
    c, s = math.cos(rot), math.sin(rot)
    pts = []
    for i in range(n + 1 if t1 - t0 < 2 * math.pi else n):
        t = t0 + (t1 - t0) * i / n
        x, y = rx * math.cos(t), ry * math.sin(t)
        pts.append((cx + x * c - y * s, cy + x * s + y * c))
    return pts


class Rng:
    """A small linear congruential generator, so results never depend on the
    library's random module between versions."""

    def __init__(self, seed):
        self.state = seed & 0xFFFFFFFF

    def next(self):
        self.state = (self.state * 1664525 + 1013904223) & 0xFFFFFFFF
        return self.state / 4294967296.0

    def uniform(self, a, b):
        return a + (b - a) * self.next()


# ---------------------------------------------------------------------------
# An index canvas drawn large and reduced by coverage


class Canvas:
    def __init__(self, width, height, ground):
        self.width, self.height = width, height
        self.img = Image.new("L", (width * SS, height * SS), ground)
        self.draw = ImageDraw.Draw(self.img)
        self.transforms = [(0.0, 0.0, 0.0)]
        self.clips = []

    # Local frames let a head be drawn once around its own centre and then
    # tilted or moved as a whole.
    def push(self, ox, oy, angle=0.0):
        self.transforms.append((ox, oy, angle))

    def pop(self):
        self.transforms.pop()

    @contextmanager
    def head_frame(self, p):
        """The head's own frame, for what sits on it; yields its half-axes."""
        hx, hy = p["head"]
        self.push(hx, hy, p.get("tilt", 0.0))
        try:
            yield p["a"], p["b"]
        finally:
            self.pop()

    def _map(self, pts):
        out = []
        for x, y in pts:
            for ox, oy, ang in reversed(self.transforms):
                c, s = math.cos(ang), math.sin(ang)
                x, y = ox + x * c - y * s, oy + x * s + y * c
            out.append((x * SS, y * SS))
        return out

    def clip_begin(self, pts):
        """Everything drawn until clip_end lands only inside the polygon pts."""
        mask = Image.new("L", self.img.size, 0)
        ImageDraw.Draw(mask).polygon(self._map(pts), fill=255)
        layer = Image.new("L", self.img.size, 0)
        drawn = Image.new("L", self.img.size, 0)
        self.clips.append((self.img, self.draw, mask, layer, drawn))
        self.img, self.draw = layer, _DualDraw(layer, drawn)

    def clip_end(self):
        base, base_draw, mask, layer, drawn = self.clips.pop()
        self.img, self.draw = base, base_draw
        self.img.paste(layer, mask=ImageChops.multiply(mask, drawn))

    def poly(self, pts, c):
        self.draw.polygon(self._map(pts), fill=c)

    def ellipse(self, cx, cy, rx, ry, c, rot=0.0):
        self.poly(ellipse_pts(cx, cy, rx, ry, rot), c)

    def circle(self, cx, cy, r, c):
        self.poly(ellipse_pts(cx, cy, r, r, 0, n=max(16, int(r * 6))), c)

    def stroke(self, pts, width, c, caps=True):
        mapped = self._map(pts)
        w = max(1, int(round(width * SS)))
        self.draw.line(mapped, fill=c, width=w, joint="curve")
        if caps:
            r = w / 2
            for x, y in (mapped[0], mapped[-1]):
                self.draw.ellipse((x - r, y - r, x + r, y + r), fill=c)

    def rect(self, x0, y0, x1, y1, c):
        self.poly([(x0, y0), (x1, y0), (x1, y1), (x0, y1)], c)

    def reduce(self):
        """Gives the picture at its own size: each pixel takes the index that
        covers most of its square (the lower index on a tie)."""
        big = self.img
        present = sorted(c for _, c in big.getcolors(256))
        best = Image.new("L", (self.width, self.height), 0)
        out = Image.new("L", (self.width, self.height), present[0])
        for c in present:
            lut = [255 if v == c else 0 for v in range(256)]
            cover = big.point(lut).reduce(SS)
            wins = ImageChops.subtract(cover, best).point(lambda v: 255 if v > 0 else 0)
            out.paste(c, mask=wins)
            best = ImageChops.lighter(best, cover)
        return out


class _DualDraw:
    """Draws on a clip layer and records which pixels were drawn."""

    def __init__(self, layer, drawn):
        self.a = ImageDraw.Draw(layer)
        self.b = ImageDraw.Draw(drawn)

    def polygon(self, pts, fill):
        self.a.polygon(pts, fill=fill)
        self.b.polygon(pts, fill=255)

    def line(self, pts, fill, width, joint=None):
        self.a.line(pts, fill=fill, width=width, joint=joint)
        self.b.line(pts, fill=255, width=width, joint=joint)

    def ellipse(self, box, fill):
        self.a.ellipse(box, fill=fill)
        self.b.ellipse(box, fill=255)


# ---------------------------------------------------------------------------
# File writers


def bmp_bytes(index_img, palette):
    """An 8-bit bottom-up Windows bitmap with a full 256-entry palette."""
    w, h = index_img.size
    row = (w + 3) & ~3
    pixels = index_img.tobytes()
    body = bytearray()
    for y in range(h - 1, -1, -1):
        body += pixels[y * w:(y + 1) * w]
        body += bytes(row - w)
    offset = 14 + 40 + 256 * 4
    size = offset + len(body)
    out = bytearray(b"BM")
    out += struct.pack("<IHHI", size, 0, 0, offset)
    out += struct.pack("<IiiHHIIiiII", 40, w, h, 1, 8, 0, row * h, 3780, 3780, 0, 0)
    assert len(palette) == 256
    for r, g, b in palette:
        out += bytes((b, g, r, 0))
    out += body
    return bytes(out)


def ico_bytes(mask_img, colour):
    """A one-image 32 x 32 icon in 256 colours: index 1 where mask_img is set,
    and transparent elsewhere through the AND mask."""
    w, h = mask_img.size
    palette = [(0, 0, 0), colour] + [(0, 0, 0)] * 254
    bits = mask_img.tobytes()
    xor = bytearray()
    and_mask = bytearray()
    for y in range(h - 1, -1, -1):
        line = bits[y * w:(y + 1) * w]
        xor += bytes(1 if v else 0 for v in line)
        row_bits = bytearray((w + 31) // 32 * 4)
        for x, v in enumerate(line):
            if not v:
                row_bits[x // 8] |= 0x80 >> (x % 8)
        and_mask += row_bits
    header = struct.pack("<IiiHHIIiiII", 40, w, 2 * h, 1, 8, 0, len(xor) + len(and_mask), 0, 0, 0, 0)
    pal = b"".join(bytes((b, g, r, 0)) for r, g, b in palette)
    image = header + pal + bytes(xor) + bytes(and_mask)
    directory = struct.pack("<HHH", 0, 1, 1)
    entry = struct.pack("<BBBBHHII", w, h, 0, 0, 1, 8, len(image), 6 + 16)
    return directory + entry + image


def write(path_name, data):
    os.makedirs(os.path.dirname(path_name), exist_ok=True)
    with open(path_name, "wb") as f:
        f.write(data)


# ---------------------------------------------------------------------------
# Portraits
#
# A portrait is drawn in layers: background, the hair that falls behind the
# body, the shoulders and clothes, the neck, the head (ears, face, shading,
# features), the hair in front, then ornaments. The head is drawn in its own
# frame around its centre so that it can tilt; a is half the face's width and
# b half its height.


def taper(pts, w0, w1, wmid=None):
    """A filled stroke along pts whose width goes from w0 to w1 (through
    wmid at the middle when given)."""
    n = len(pts)
    left, right = [], []
    for i, (x, y) in enumerate(pts):
        t = i / (n - 1)
        if wmid is None:
            w = w0 + (w1 - w0) * t
        elif t < 0.5:
            w = w0 + (wmid - w0) * t * 2
        else:
            w = wmid + (w1 - wmid) * (t - 0.5) * 2
        xa, ya = pts[max(i - 1, 0)]
        xb, yb = pts[min(i + 1, n - 1)]
        dx, dy = xb - xa, yb - ya
        d = math.hypot(dx, dy) or 1.0
        nx, ny = -dy / d, dx / d
        left.append((x + nx * w / 2, y + ny * w / 2))
        right.append((x - nx * w / 2, y - ny * w / 2))
    return left + right[::-1]


def face_pts(a, b, chin=0.30, n=96):
    """The outline of a face: a full forehead and a jaw narrowing to the chin."""
    pts = []
    for i in range(n):
        t = 2 * math.pi * i / n
        x, y = a * math.cos(t), b * math.sin(t)
        if y > 0:
            s = math.sin(t)
            x *= 1 - chin * s ** 2.2
        else:
            x *= 1.0 + 0.02 * math.sin(t)
        pts.append((x, y))
    return pts


def draw_bust(cv, p):
    """Shoulders and clothes, in the picture's own frame."""
    w, h = cv.width, cv.height
    hx, hy = p["head"]
    a, b = p["a"], p["b"]
    nx = hx + p.get("neck_dx", 0.0)
    ny = hy + b * 1.22
    sw = a * p.get("shoulders", 2.15)
    sx = p.get("shoulder_shift", 0.0) * a
    drop = p.get("shoulder_drop", 0.0) * a
    neck_w = a * 0.36

    def side_line(side, open_w):
        dy = -drop if side < 0 else drop
        s_x = nx + side * sw + sx

        def at(dx, y):
            return (s_x - side * dx, y + dy)
        start = (nx + side * open_w, ny)
        mid = (nx + side * (open_w + 0.5 * (sw - open_w)), ny + 0.05 * a)
        return bez(start, mid, at(0.5 * a, ny + 0.2 * a), at(0.3 * a, ny + 0.3 * a), 14) + \
            bez(at(0.3 * a, ny + 0.3 * a), at(0.04 * a, ny + 0.38 * a), at(-0.03 * a, ny + 0.6 * a), at(-0.03 * a, ny + 1.0 * a), 14)[1:] + \
            [(s_x + side * 0.1 * a, h + 4)]

    def outline(open_w):
        return side_line(-1, open_w)[::-1], side_line(1, open_w)

    # Skin of the shoulders and chest, which an open neckline shows.
    left, right = outline(neck_w)
    cv.poly(left + right, p["skin"])
    # A shirt under an open jacket shows inside the jacket's neckline.
    if p.get("under") is not None:
        left, right = outline(a * 0.55)
        cv.poly(left[:-1] + bez((nx - a * 0.55, ny), (nx - a * 0.5, ny + a * 0.4), (nx + a * 0.5, ny + a * 0.4), (nx + a * 0.55, ny)) +
                right[1:], p["under"])
    # The clothes, with the neckline cut into their top edge.
    style = p.get("neckline", "round")
    ow = a * p.get("neck_open", 0.62)
    left, right = outline(ow)
    depth = a * p.get("neck_depth", 0.55)
    if style == "v":
        mid = [(nx - ow, ny), (nx, ny + depth * 1.6), (nx + ow, ny)]
    elif style == "round":
        mid = bez((nx - ow, ny), (nx - ow * 0.9, ny + depth * 1.25), (nx + ow * 0.9, ny + depth * 1.25), (nx + ow, ny))
    elif style == "high":
        mid = bez((nx - ow, ny - 0.25 * a), (nx - ow * 0.6, ny - 0.05 * a), (nx + ow * 0.6, ny - 0.05 * a), (nx + ow, ny - 0.25 * a))
    else:
        mid = bez((nx - ow, ny), (nx - ow * 0.8, ny + depth), (nx + ow * 0.8, ny + depth), (nx + ow, ny))
    body = left[:-1] + mid + right[1:]
    cv.poly(body, p["cloth"])
    # A fold of shade along the far side of the body.
    if p.get("cloth_stripes") is not None:
        cv.clip_begin(body)
        for k in range(14):
            y = ny + depth * 0.2 + k * a * 0.22
            cv.rect(0, y, w, y + a * 0.09, p["cloth_stripes"])
        cv.clip_end()
    if p.get("cloth_sh") is not None:
        # Shade along the far shoulder and arm, and under the chin.
        cv.clip_begin(body)
        cv.poly(body, p["cloth_sh"])
        d = a * 0.28
        cv.poly([(x - d, y + d * 0.1) for x, y in body], p["cloth"])
        cv.ellipse(nx + 0.1 * a, ny + 0.05 * a, ow * 1.05, a * 0.22, p["cloth_sh"])
        cv.clip_end()
    if p.get("collar_colour") is not None:
        for side in (-1, 1):
            cv.poly([(nx, ny + depth * 1.1)] + bez((nx + side * ow * 0.95, ny + depth * 0.1), (nx + side * ow * 1.3, ny + a * 0.25),
                                                   (nx + side * ow * 1.1, ny + depth + a * 0.35), (nx + side * a * 0.1, ny + depth + a * 0.2)),
                    p["collar_colour"])
    return body, (nx, ny, ow, depth, sw, sx)


def draw_neck(cv, p):
    hx, hy = p["head"]
    a, b = p["a"], p["b"]
    nx = hx + p.get("neck_dx", 0.0)
    top = hy + b * 0.55
    bot = hy + b * 1.32
    nw = a * 0.36
    neck = [(nx - nw, top), (nx + nw, top)] + bez((nx + nw, bot - 0.25 * a), (nx + nw, bot), (nx + nw + 0.1 * a, bot + 0.05 * a),
                                                (nx + nw + 0.35 * a, bot + 0.2 * a))
    neck = [(nx - nw, top), (nx + nw, top), (nx + nw, bot - 0.25 * a), (nx + nw + 0.3 * a, bot + 0.15 * a),
            (nx - nw - 0.3 * a, bot + 0.15 * a), (nx - nw, bot - 0.25 * a)]
    cv.poly(neck, p["skin"])
    cv.clip_begin(neck)
    # The jaw's shadow on the neck.
    cv.push(hx, hy, p.get("tilt", 0.0))
    cv.poly([(x, y + 0.09 * b) for x, y in face_pts(a * 1.02, b, p.get("chin", 0.30))], p["skin_sh"])
    cv.pop()
    cv.clip_end()


def eye(cv, p, side, ex, ey):
    a = p["a"]
    ew = a * p.get("eye_w", 0.24)
    eh = a * p.get("eye_h", 0.13)
    slant = p.get("eye_slant", 0.03) * a
    inner = (ex - side * ew, ey + slant)
    outer = (ex + side * ew, ey - slant)
    upper = bez(inner, (ex - side * ew * 0.45, ey - eh * 1.35), (ex + side * ew * 0.55, ey - eh * 1.35), outer, 16)
    lower = bez(outer, (ex + side * ew * 0.45, ey + eh * 0.95), (ex - side * ew * 0.5, ey + eh * 0.95), inner, 16)
    shape = upper + lower[1:-1]
    cv.poly(shape, WHITE)
    cv.clip_begin(shape)
    look = p.get("look", 0.0) * ew * 0.3
    ir = eh * 1.05
    cv.circle(ex + look, ey - eh * 0.1, ir, p["iris"])
    cv.circle(ex + look, ey - eh * 0.1, ir * 0.5, BLACK)
    cv.circle(ex + look - ir * 0.38, ey - eh * 0.1 - ir * 0.4, ir * 0.3, WHITE)
    cv.clip_end()
    lash = p.get("lash", BLACK)
    cv.poly(taper(upper, a * 0.03, a * 0.09, a * 0.075), lash)
    # A flick at the outer corner.
    cv.poly(taper([outer, (outer[0] + side * a * 0.06, outer[1] - a * 0.05)], a * 0.07, a * 0.01), lash)
    # The brow.
    bh = p.get("brow_h", 0.27) * a
    brow = bez((ex - side * ew * 1.05, ey - bh + 0.02 * a), (ex - side * ew * 0.3, ey - bh - 0.1 * a),
               (ex + side * ew * 0.6, ey - bh - 0.09 * a), (ex + side * ew * 1.15, ey - bh + 0.04 * a), 16)
    cv.poly(taper(brow, a * 0.085, a * 0.025, a * 0.075), p.get("brow", p["hair_sh"]))


def mouth(cv, p):
    a, b = p["a"], p["b"]
    mx = p.get("turn", 0.0) * a * 0.12
    my = b * 0.60
    mw = a * p.get("mouth_w", 0.25)
    smile = a * p.get("smile", 0.08)
    lips = p.get("lips", ROSE)
    line = bez((mx - mw, my - smile), (mx - mw * 0.4, my + smile * 0.9), (mx + mw * 0.4, my + smile * 0.9), (mx + mw, my - smile), 16)
    upper = [(mx - mw, my - smile)] + bez((mx - mw, my - smile), (mx - mw * 0.6, my - smile - 0.08 * a), (mx - 0.12 * a, my - 0.1 * a),
                                          (mx, my - 0.04 * a), 10)[1:] + \
        bez((mx, my - 0.04 * a), (mx + 0.12 * a, my - 0.1 * a), (mx + mw * 0.6, my - smile - 0.08 * a), (mx + mw, my - smile), 10)[1:]
    lower = bez((mx + mw, my - smile), (mx + mw * 0.6, my + smile + 0.17 * a), (mx - mw * 0.6, my + smile + 0.17 * a), (mx - mw, my - smile), 16)
    if p.get("teeth"):
        cv.poly(upper + line[::-1], lips)
        cv.poly(line + lower[1:-1], lips)
        inner = bez((mx - mw * 0.85, my - smile * 0.8), (mx - mw * 0.4, my + smile + 0.09 * a), (mx + mw * 0.4, my + smile + 0.09 * a),
                    (mx + mw * 0.85, my - smile * 0.8), 16)
        cv.poly(line[2:-2] + inner[::-1][2:-2], WHITE)
        cv.poly(taper(line, a * 0.02, a * 0.02, a * 0.04), p.get("mouth_line", DARK))
    else:
        cv.poly(upper + line[::-1], lips)
        cv.poly(line + lower[1:-1], lips)
        cv.poly(taper(line, a * 0.015, a * 0.015, a * 0.04), p.get("mouth_line", DARK))


def draw_head(cv, p):
    hx, hy = p["head"]
    a, b = p["a"], p["b"]
    cv.push(hx, hy, p.get("tilt", 0.0))
    turn = p.get("turn", 0.0)
    # Ears.
    for side in (-1, 1):
        ex = side * a * (0.97 - 0.05 * side * turn)
        cv.ellipse(ex, b * 0.12, a * 0.15, b * 0.22, p["skin"])
        cv.ellipse(ex - side * a * 0.02, b * 0.13, a * 0.07, b * 0.13, p["skin_sh"])
    face = face_pts(a, b, p.get("chin", 0.30))
    cv.poly(face, p["skin"])
    # Light comes from the upper left, so the right of the face is in shade.
    cv.clip_begin(face)
    cv.poly(face, p["skin_sh"])
    d = a * p.get("shade", 0.22)
    cv.poly([(x - d, y - d * 0.12) for x, y in face_pts(a * 1.0, b * 1.0, p.get("chin", 0.30))], p["skin"])
    cv.clip_end()
    if p.get("blush") is not None:
        for side in (-1, 1):
            cv.ellipse(side * a * 0.56 + turn * a * 0.08, b * 0.36, a * 0.17, a * 0.09, p["blush"])
    if p.get("freckles") is not None:
        r = Rng(7)
        for side in (-1, 1):
            for _ in range(7):
                cv.circle(side * a * r.uniform(0.28, 0.6), b * r.uniform(0.24, 0.36), a * 0.024, p["freckles"])
    for side in (-1, 1):
        eye(cv, p, side, side * a * 0.42 + turn * a * 0.1, b * 0.04)
    # Nose: a shaded stroke down its side and a soft line under its tip.
    nx = turn * a * 0.14
    cv.poly(taper(bez((nx + a * 0.04, b * 0.12), (nx + a * 0.1, b * 0.25), (nx + a * 0.12, b * 0.33), (nx + a * 0.05, b * 0.40), 12),
                  a * 0.02, a * 0.06), p["skin_sh"])
    cv.poly(taper(bez((nx - a * 0.1, b * 0.40), (nx - a * 0.05, b * 0.44), (nx + a * 0.03, b * 0.44), (nx + a * 0.1, b * 0.39), 12),
                  a * 0.02, a * 0.03, a * 0.06), p["skin_sh"])
    mouth(cv, p)
    cv.pop()


def portrait(p):
    w, h = p["size"]
    cv = Canvas(w, h, p["ground"])
    p["background"](cv, p)
    hx, hy = p["head"]
    cv.push(hx, hy, p.get("tilt", 0.0))
    p["hair_back"](cv, p)
    cv.pop()
    draw_bust(cv, p)
    if p.get("over_bust"):
        p["over_bust"](cv, p)
    draw_neck(cv, p)
    if p.get("collar"):
        p["collar"](cv, p)
    draw_head(cv, p)
    cv.push(hx, hy, p.get("tilt", 0.0))
    p["hair_front"](cv, p)
    cv.pop()
    if p.get("ornaments"):
        p["ornaments"](cv, p)
    return cv.reduce()


# ---------------------------------------------------------------------------
# Hair, in the head's frame


def strands(cv, p, lines, colour, width):
    for pts in lines:
        cv.poly(taper(bez(*pts, 14), width * 0.3, width * 0.15, width), colour)


def wavy_side(x0, y0, x1, y1, wave, n=4, phase=0.0):
    """A line from (x0, y0) to (x1, y1) with n soft waves across it."""
    pts = []
    steps = n * 8
    for i in range(steps + 1):
        t = i / steps
        x = x0 + (x1 - x0) * t + wave * math.sin(phase + t * n * math.pi)
        y = y0 + (y1 - y0) * t
        pts.append((x, y))
    return pts


def cap_pts(a, b, lift=1.0, wide=1.12):
    """The top of the hair over the skull, from the left temple to the right."""
    return ellipse_pts(0, -0.12 * b, a * wide, b * lift * 1.02, 0, 40, math.pi * 0.96, math.pi * 2.04)


def hairline_swept(a, b, part=-0.3, depth=0.55):
    return path(((a * 1.0, b * 0.05), (a * 0.85, -b * 0.35), (a * 0.55, -b * 0.55), (a * 0.15, -b * depth)),
                ((a * 0.15, -b * depth), (-a * 0.35, -b * (depth - 0.05)), (-a * 0.8, -b * 0.35), (-a * 1.0, b * 0.1)))


def long_back(length, spread, wave, n=4):
    def draw(cv, p):
        a, b = p["a"], p["b"]
        right = wavy_side(a * 1.12, 0, a * spread, b * length, wave * a, n)
        left = wavy_side(-a * spread, b * length, -a * 1.12, 0, wave * a, n, math.pi)
        bottom = wavy_side(a * spread, b * length, -a * spread, b * length, 0.12 * b, 5)
        cv.poly(cap_pts(a, b) + right + bottom + left, p["hair"])
        strands(cv, p, [((a * 1.1, b * 0.2), (a * 1.35, b * 0.9), (a * 1.0, b * 1.5), (a * 1.25, b * length * 0.95)),
                        ((-a * 1.1, b * 0.2), (-a * 1.35, b * 0.9), (-a * 1.0, b * 1.5), (-a * 1.25, b * length * 0.95))],
                p["hair_sh"], a * 0.16)
    return draw


def side_locks(length, wave, width=0.42, n=3, inside=0.9):
    """Locks that fall in front of the shoulders on both sides of the face."""
    def draw(cv, p):
        a, b = p["a"], p["b"]
        for side in (-1, 1):
            outer = wavy_side(side * a * 1.13, -b * 0.3, side * a * (inside + width + 0.35), b * length, wave * a, n)
            inner = wavy_side(side * a * (inside + 0.25), b * length, side * a * inside, -b * 0.1, wave * a * 0.8, n, math.pi)
            ox, ix = outer[-1][0], inner[0][0]
            bottom = bez(outer[-1], (ox, b * (length + 0.1)), (ix, b * (length + 0.12)), inner[0], 8)[1:-1]
            cv.poly(outer + bottom + inner, p["hair"])
            strands(cv, p, [((side * a * 1.02, b * 0.0), (side * a * 1.15, b * 0.8), (side * a * 1.05, b * 1.3),
                             (side * a * (inside + width * 0.6 + 0.2), b * length * 0.97))], p["hair_sh"], a * 0.1)
    return draw


def front_swept(locks=None, depth=0.55, shade=True):
    def draw(cv, p):
        a, b = p["a"], p["b"]
        cv.poly(cap_pts(a, b) + hairline_swept(a, b, depth=depth), p["hair"])
        if shade:
            strands(cv, p, [((-a * 0.3, -b * 1.0), (-a * 0.1, -b * 0.75), (a * 0.4, -b * 0.7), (a * 0.85, -b * 0.25)),
                            ((-a * 0.45, -b * 0.95), (-a * 0.65, -b * 0.7), (-a * 0.85, -b * 0.45), (-a * 0.95, -b * 0.05))],
                    p["hair_sh"], a * 0.12)
        if locks:
            locks(cv, p)
    return draw


# ---------------------------------------------------------------------------
# Backgrounds


def clouds(colour, puffs):
    def draw(cv, p):
        for cx, cy, r in puffs:
            for dx, dy, k in ((-1.0, 0.25, 0.7), (0.0, 0.0, 1.0), (1.0, 0.2, 0.75), (-0.45, 0.35, 0.8), (0.5, 0.4, 0.8)):
                cv.circle(cx + dx * r, cy + dy * r, r * k, colour)
            cv.rect(cx - r * 1.6, cy + r * 0.35, cx + r * 1.6, cy + r * 0.95, colour)
    return draw


def layered(*drawers):
    def draw(cv, p):
        for d in drawers:
            d(cv, p)
    return draw


PORTRAITS = {}


def preview_indices(img, palette):
    out = img.convert("P")
    out.putpalette([v for rgb in palette for v in rgb])
    return out.convert("RGB")


PORTRAITS[1] = dict(
    size=(281, 351), ground=SKY, head=(134, 148), a=50, b=64, tilt=-0.05, turn=0.15,
    skin=FAIR, skin_sh=FAIR_SH, hair=BLONDE, hair_sh=BLONDE_SH, brow=BLONDE_SH, iris=SKY, lash=DARK,
    lips=ROSE, blush=PINK, cloth=RED, cloth_sh=None, neckline="v", neck_open=0.55,
    background=clouds(WHITE, [(40, 50, 16), (225, 90, 20), (250, 250, 14)]),
    hair_back=long_back(3.3, 1.75, 0.12), hair_front=front_swept(side_locks(3.0, 0.1)),
)


def hairline_middle(a, b, depth=0.62):
    return path(((a * 1.0, b * 0.1), (a * 0.9, -b * 0.4), (a * 0.4, -b * 0.62), (0.0, -b * (depth + 0.3))),
                ((0.0, -b * (depth + 0.3)), (-a * 0.4, -b * 0.62), (-a * 0.9, -b * 0.4), (-a * 1.0, b * 0.1)))


def hairline_blunt(a, b, level=0.38):
    return path(((a * 1.0, b * 0.1), (a * 0.98, -b * 0.2), (a * 0.9, -b * level), (a * 0.75, -b * level)),
                ((a * 0.75, -b * level), (a * 0.3, -b * (level - 0.03)), (-a * 0.3, -b * (level - 0.03)), (-a * 0.75, -b * level)),
                ((-a * 0.75, -b * level), (-a * 0.9, -b * level), (-a * 0.98, -b * 0.2), (-a * 1.0, b * 0.1)))


def hairline_back(a, b):
    return path(((a * 0.98, -b * 0.05), (a * 0.85, -b * 0.55), (a * 0.45, -b * 0.8), (0.0, -b * 0.8)),
                ((0.0, -b * 0.8), (-a * 0.45, -b * 0.8), (-a * 0.85, -b * 0.55), (-a * 0.98, -b * 0.05)))


def front_cap(hairline, locks=None, lines=None, wide=1.12):
    def draw(cv, p):
        a, b = p["a"], p["b"]
        cv.poly(cap_pts(a, b, wide=wide) + hairline(a, b), p["hair"])
        if lines:
            strands(cv, p, lines(a, b), p["hair_sh"], a * 0.1)
        if locks:
            locks(cv, p)
    return draw


def curly_back(reach=1.0):
    def draw(cv, p):
        a, b = p["a"], p["b"]
        cv.ellipse(0, -0.25 * b, a * 1.5 * reach, b * 1.05 * reach, p["hair"])
        for i in range(19):
            t = math.pi * (0.85 + 1.3 * i / 18)
            cv.circle(a * 1.5 * reach * math.cos(t), -0.25 * b + b * 1.05 * reach * math.sin(t), a * 0.36, p["hair"])
        for i in range(14):
            t = math.pi * (0.9 + 1.2 * i / 13)
            r = 0.8
            cx, cy = a * 1.35 * reach * r * math.cos(t), -0.3 * b + b * 0.95 * reach * r * math.sin(t)
            cv.poly(taper(ellipse_pts(cx, cy, a * 0.16, a * 0.13, t, 14, 0.2, 4.2), a * 0.03, a * 0.05, a * 0.07), p["hair_sh"])
    return draw


def curly_front(cv, p):
    a, b = p["a"], p["b"]
    line = hairline_middle(a, b, 0.45)
    cv.poly(cap_pts(a, b, 1.0, 1.1) + line, p["hair"])
    for x, y in line[::3]:
        cv.circle(x, y - 0.03 * b, a * 0.12, p["hair"])


def bob_back(cv, p):
    a, b = p["a"], p["b"]
    cv.poly(cap_pts(a, b, 1.0, 1.22) + path(((a * 1.22, 0.0), (a * 1.3, b * 0.5), (a * 1.3, b * 0.8), (a * 1.05, b * 0.9)),
                                            ((a * 1.05, b * 0.9), (a * 0.5, b * 0.95), (-a * 0.5, b * 0.95), (-a * 1.05, b * 0.9)),
                                            ((-a * 1.05, b * 0.9), (-a * 1.3, b * 0.8), (-a * 1.3, b * 0.5), (-a * 1.22, 0.0))), p["hair"])


def bob_front(cv, p):
    a, b = p["a"], p["b"]
    cv.poly(cap_pts(a, b, 1.0, 1.22) + hairline_blunt(a, b, 0.42), p["hair"])
    for side in (-1, 1):
        cv.poly([(side * a * 1.22, -b * 0.1)] + bez((side * a * 0.97, -b * 0.2), (side * a * 0.8, b * 0.3),
                                                     (side * a * 0.78, b * 0.7), (side * a * 0.95, b * 0.9)) +
                [(side * a * 1.25, b * 0.88), (side * a * 1.3, b * 0.4)], p["hair"])
    strands(cv, p, [((-a * 0.6, -b * 0.9), (-a * 0.55, -b * 0.7), (-a * 0.5, -b * 0.55), (-a * 0.45, -b * 0.45)),
                    ((a * 0.1, -b * 1.05), (a * 0.15, -b * 0.8), (a * 0.12, -b * 0.6), (a * 0.1, -b * 0.45)),
                    ((a * 1.05, -b * 0.4), (a * 1.1, b * 0.1), (a * 1.1, b * 0.5), (a * 1.0, b * 0.85)),
                    ((-a * 1.05, -b * 0.4), (-a * 1.1, b * 0.1), (-a * 1.1, b * 0.5), (-a * 1.0, b * 0.85))],
            p["hair_sh"], a * 0.1)


def ponytail_back(cv, p):
    a, b = p["a"], p["b"]
    cv.poly(cap_pts(a, b, 1.02, 1.08) + [(a * 1.0, b * 0.1), (-a * 1.0, b * 0.1)], p["hair"])
    tail = path(((a * 0.6, -b * 0.95), (a * 1.6, -b * 1.1), (a * 1.9, -b * 0.2), (a * 1.7, b * 0.8)),
                ((a * 1.7, b * 0.8), (a * 1.6, b * 1.3), (a * 1.8, b * 1.6), (a * 1.55, b * 2.1)),
                ((a * 1.55, b * 2.1), (a * 1.2, b * 1.5), (a * 1.3, b * 0.9), (a * 1.25, b * 0.3)),
                ((a * 1.25, b * 0.3), (a * 1.2, -b * 0.3), (a * 0.9, -b * 0.6), (a * 0.5, -b * 0.7)))
    cv.poly(tail, p["hair"])
    strands(cv, p, [((a * 1.0, -b * 0.9), (a * 1.6, -b * 0.6), (a * 1.6, b * 0.5), (a * 1.5, b * 1.5)),
                    ((a * 1.2, -b * 0.7), (a * 1.45, -b * 0.2), (a * 1.4, b * 0.8), (a * 1.6, b * 1.7))], p["hair_sh"], a * 0.1)


def ponytail_front(cv, p):
    a, b = p["a"], p["b"]
    cv.poly(cap_pts(a, b, 1.02, 1.08) + hairline_back(a, b), p["hair"])
    strands(cv, p, [((-a * 0.8, -b * 0.5), (-a * 0.5, -b * 0.95), (a * 0.2, -b * 1.0), (a * 0.6, -b * 0.95)),
                    ((-a * 0.3, -b * 0.82), (0.0, -b * 1.05), (a * 0.4, -b * 1.05), (a * 0.7, -b * 0.9)),
                    ((a * 0.8, -b * 0.45), (a * 0.9, -b * 0.7), (a * 0.8, -b * 0.9), (a * 0.6, -b * 0.98))], p["hair_sh"], a * 0.09)
    cv.ellipse(a * 0.72, -b * 0.93, a * 0.1, a * 0.16, p["tie"], 0.6)


def braids_back(count, length, beads):
    def draw(cv, p):
        a, b = p["a"], p["b"]
        cv.poly(cap_pts(a, b, 1.04, 1.12) + [(a * 1.1, b * 0.3), (-a * 1.1, b * 0.3)], p["hair"])
        for i in range(count):
            x0 = -1.05 + 2.1 * i / (count - 1)
            draw_braid(cv, p, a * x0, -b * 0.1, a * x0 * 1.35, b * length, beads)
    return draw


def draw_braid(cv, p, x0, y0, x1, y1, beads):
    a = p["a"]
    n = int(math.hypot(x1 - x0, y1 - y0) / (a * 0.16))
    ang = math.atan2(y1 - y0, x1 - x0) - math.pi / 2
    for j in range(n):
        t = j / n
        cx, cy = x0 + (x1 - x0) * t, y0 + (y1 - y0) * t
        cv.ellipse(cx, cy, a * 0.11, a * 0.1, p["hair"], ang + (0.5 if j % 2 else -0.5))
        cv.poly(taper([(cx - a * 0.09, cy - a * 0.02), (cx + a * 0.09, cy + a * 0.05)], a * 0.025, a * 0.025), p["hair_sh"])
    if beads is not None:
        cv.circle(x1, y1 + a * 0.05, a * 0.09, beads)


def braids_front(beads):
    def draw(cv, p):
        a, b = p["a"], p["b"]
        cv.poly(cap_pts(a, b, 1.04, 1.12) + hairline_middle(a, b, 0.58), p["hair"])
        strands(cv, p, [((-a * 0.05, -b * 0.9), (-a * 0.4, -b * 0.85), (-a * 0.8, -b * 0.6), (-a * 1.0, -b * 0.1)),
                        ((a * 0.05, -b * 0.9), (a * 0.4, -b * 0.85), (a * 0.8, -b * 0.6), (a * 1.0, -b * 0.1)),
                        ((-a * 0.1, -b * 1.05), (-a * 0.5, -b * 1.0), (-a * 0.9, -b * 0.8), (-a * 1.1, -b * 0.3)),
                        ((a * 0.1, -b * 1.05), (a * 0.5, -b * 1.0), (a * 0.9, -b * 0.8), (a * 1.1, -b * 0.3))],
                p["hair_sh"], a * 0.06)
        for side in (-1, 1):
            for k in range(2):
                x = side * a * (0.95 + 0.15 * k)
                draw_braid(cv, p, x, -b * 0.2, side * a * (1.15 + 0.25 * k), b * (2.3 - 0.2 * k), beads)
    return draw


def bun_back(cv, p):
    a, b = p["a"], p["b"]
    cv.circle(a * 0.1, -b * 1.12, a * 0.52, p["hair"])
    cv.poly(taper(ellipse_pts(a * 0.1, -b * 1.12, a * 0.32, a * 0.3, 0, 20, 0.3, 4.5), a * 0.05, a * 0.08, a * 0.1), p["hair_sh"])
    cv.poly(cap_pts(a, b, 1.0, 1.08) + [(a * 1.0, b * 0.1), (-a * 1.0, b * 0.1)], p["hair"])


def bun_front(cv, p):
    a, b = p["a"], p["b"]
    cv.poly(cap_pts(a, b, 1.0, 1.08) + hairline_back(a, b), p["hair"])
    strands(cv, p, [((-a * 0.9, -b * 0.3), (-a * 0.7, -b * 0.85), (-a * 0.2, -b * 1.05), (a * 0.1, -b * 1.1)),
                    ((a * 0.9, -b * 0.3), (a * 0.8, -b * 0.85), (a * 0.4, -b * 1.05), (a * 0.15, -b * 1.1))], p["hair_sh"], a * 0.09)
    for side in (-1, 1):
        cv.poly(taper(bez((side * a * 0.95, -b * 0.3), (side * a * 1.1, b * 0.1), (side * a * 0.9, b * 0.3), (side * a * 1.0, b * 0.6), 14),
                      a * 0.09, a * 0.01), p["hair"])


def glasses(colour):
    def draw(cv, p):
        with cv.head_frame(p) as (a, b):
            turn = p.get("turn", 0.0)
            for side in (-1, 1):
                ex = side * a * 0.42 + turn * a * 0.1
                pts = ellipse_pts(ex, b * 0.04, a * 0.32, a * 0.25, 0, 40)
                cv.poly(taper(pts + pts[:2], a * 0.06, a * 0.06), colour)
                cv.poly(taper([(side * a * 0.74, b * 0.0), (side * a * 1.0, -b * 0.04)], a * 0.06, a * 0.05), colour)
            cv.poly(taper(bez((-a * 0.12 + turn * a * 0.1, b * 0.0), (-a * 0.05, -b * 0.06), (a * 0.05, -b * 0.06),
                              (a * 0.12 + turn * a * 0.1, b * 0.0), 8), a * 0.05, a * 0.05), colour)
    return draw


def headband(colour):
    def draw(cv, p):
        with cv.head_frame(p) as (a, b):
            band = ellipse_pts(0, -0.1 * b, a * 1.12, b * 0.82, 0, 30, math.pi * 1.08, math.pi * 1.92)
            cv.poly(taper(band, a * 0.16, a * 0.16, a * 0.2), colour)
    return draw


def hair_clip(colour, fx, fy):
    def draw(cv, p):
        with cv.head_frame(p) as (a, b):
            cv.poly(taper([(a * fx - a * 0.2, b * fy + a * 0.06), (a * fx + a * 0.2, b * fy - a * 0.06)], a * 0.09, a * 0.09), colour)
    return draw


def beret(colour):
    def draw(cv, p):
        with cv.head_frame(p) as (a, b):
            cv.ellipse(-a * 0.15, -b * 0.9, a * 1.3, b * 0.38, colour, -0.18)
            cv.poly(taper([(-a * 0.3, -b * 1.22), (-a * 0.32, -b * 1.4)], a * 0.08, a * 0.06), colour)
    return draw


def scarf(colour, stripe):
    def draw(cv, p):
        hx, hy = p["head"]
        a, b = p["a"], p["b"]
        ny = hy + b * 1.2
        band = [(hx - a * 0.8, ny - a * 0.35)] + bez((hx - a * 0.8, ny - a * 0.35), (hx - a * 0.3, ny - a * 0.05), (hx + a * 0.3, ny - a * 0.05),
                                                   (hx + a * 0.8, ny - a * 0.35))[1:] + \
            bez((hx + a * 0.95, ny + a * 0.15), (hx + a * 0.3, ny + a * 0.5), (hx - a * 0.3, ny + a * 0.5), (hx - a * 0.95, ny + a * 0.15))
        tail = [(hx + a * 0.2, ny + a * 0.2), (hx + a * 0.65, ny + a * 0.2), (hx + a * 0.8, ny + a * 2.2), (hx + a * 0.3, ny + a * 2.3)]
        for shape in (tail, band):
            cv.poly(shape, colour)
            cv.clip_begin(shape)
            for k in range(12):
                y = ny - a * 0.4 + k * a * 0.3
                cv.rect(hx - 2 * a, y, hx + 2 * a, y + a * 0.1, stripe)
            cv.clip_end()
    return draw


def frame_on_wall(x, y, w, h, inside, border):
    def draw(cv, p):
        cv.rect(x, y, x + w, y + h, border)
        cv.rect(x + 4, y + 4, x + w - 4, y + h - 4, inside)
        cv.poly([(x + 6, y + h - 6), (x + w * 0.4, y + h * 0.35), (x + w * 0.65, y + h - 6)], WHITE)
        cv.circle(x + w * 0.72, y + h * 0.32, h * 0.1, WHITE)
    return draw


def earrings(colour, drop=False):
    def draw(cv, p):
        with cv.head_frame(p) as (a, b):
            for side in (-1, 1):
                x, y = side * a * 0.98, b * 0.36
                if drop:
                    cv.poly(taper([(x, y), (x, y + a * 0.12)], a * 0.03, a * 0.03), colour)
                    cv.ellipse(x, y + a * 0.22, a * 0.07, a * 0.11, colour)
                else:
                    cv.circle(x, y + a * 0.02, a * 0.07, colour)
    return draw


def necklace(colour, pendant=None, r=0.9, beads=False):
    def draw(cv, p):
        hx, hy = p["head"]
        a, b = p["a"], p["b"]
        nx, ny = hx + p.get("neck_dx", 0.0), hy + b * 1.22
        pts = ellipse_pts(nx, ny - 0.2 * a, a * 0.5, a * r, 0, 24, math.pi * 0.1, math.pi * 0.9)
        if beads:
            for x, y in pts[::2]:
                cv.circle(x, y, a * 0.05, colour)
        else:
            cv.poly(taper(pts, a * 0.035, a * 0.035), colour)
        if pendant is not None:
            x, y = pts[len(pts) // 2]
            cv.circle(x, y + a * 0.07, a * 0.08, pendant)
    return draw


def balloons(items, string):
    def draw(cv, p):
        for x, y, r, c in items:
            cv.poly(taper(bez((x, y + r * 1.25), (x - r * 0.4, y + r * 2.2), (x + r * 0.4, y + r * 3.0), (x - r * 0.1, y + r * 4.2), 14),
                          1.0, 1.0), string)
            cv.ellipse(x, y, r, r * 1.2, c)
            cv.poly([(x - r * 0.18, y + r * 1.32), (x + r * 0.18, y + r * 1.32), (x, y + r * 1.12)], c)
            cv.ellipse(x - r * 0.38, y - r * 0.45, r * 0.18, r * 0.28, WHITE, 0.5)
    return draw


def bokeh(colours, count, seed, box, rmin, rmax, clear=0.0):
    """Soft round spots; with clear set, none comes nearer the head's centre
    than clear times the head's height, so none peeks out around the hair."""
    def draw(cv, p):
        r = Rng(seed)
        x0, y0, x1, y1 = box
        hx, hy = p["head"]
        placed = 0
        while placed < count:
            x, y, rad = r.uniform(x0, x1), r.uniform(y0, y1), r.uniform(rmin, rmax)
            if math.hypot(x - hx, y - hy) - rad < clear * p["b"]:
                continue
            cv.circle(x, y, rad, colours[placed % len(colours)])
            placed += 1
    return draw


def stripes(colour, width, gap, angle=0.0):
    def draw(cv, p):
        w, h = cv.width, cv.height
        c, s = math.cos(angle), math.sin(angle)
        span = int((w + h) / (width + gap)) + 2
        for i in range(-span, span):
            o = i * (width + gap)
            pts = [(-w, o), (2 * w, o), (2 * w, o + width), (-w, o + width)]
            cv.poly([(w / 2 + x * c - y * s, h / 2 + x * s + y * c) for x, y in pts], colour)
    return draw


def shelf(y, colours, board, seed):
    """A shelf of books across the picture."""
    def draw(cv, p):
        r = Rng(seed)
        x = 2.0
        i = 0
        while x < cv.width:
            bw = r.uniform(9, 16)
            bh = r.uniform(34, 50)
            cv.rect(x, y - bh, x + bw - 1, y, colours[i % len(colours)])
            cv.rect(x + 2, y - bh + 6, x + bw - 3, y - bh + 8, CREAM)
            x += bw
            i += 1
        cv.rect(0, y, cv.width, y + 7, board)
    return draw


def flower(x, y, r, petal, centre, n=5, rot=0.0):
    def draw(cv, p):
        for k in range(n):
            t = rot + 2 * math.pi * k / n
            cv.ellipse(x + r * 0.6 * math.cos(t), y + r * 0.6 * math.sin(t), r * 0.55, r * 0.35, petal, t)
        cv.circle(x, y, r * 0.32, centre)
    return draw


def leaf(x, y, length, angle, colour):
    def draw(cv, p):
        c, s = math.cos(angle), math.sin(angle)
        pts = bez((0, 0), (length * 0.3, -length * 0.3), (length * 0.8, -length * 0.2), (length, 0), 10) + \
            bez((length, 0), (length * 0.8, length * 0.2), (length * 0.3, length * 0.3), (0, 0), 10)[1:]
        cv.poly([(x + px * c - py * s, y + px * s + py * c) for px, py in pts], colour)
    return draw


def plant(x, y, colours, pot, rim, board=None):
    """A pot plant, on a wall shelf when board is given."""
    def draw(cv, p):
        if board is not None:
            cv.rect(x - 60, y + 24, x + 60, y + 30, board)
        r = Rng(int(x * 7 + y))
        for i in range(11):
            ang = -math.pi / 2 + r.uniform(-1.1, 1.1)
            leaf(x, y - 10, r.uniform(30, 48), ang, colours[i % len(colours)])(cv, p)
        cv.poly([(x - 20, y - 12), (x + 20, y - 12), (x + 15, y + 24), (x - 15, y + 24)], pot)
        cv.rect(x - 23, y - 14, x + 23, y - 6, rim)
    return draw


PORTRAITS[1].update(
    iris=TEAL,
    background=layered(clouds(WHITE, [(40, 50, 16), (236, 150, 15), (250, 275, 12)]),
                       balloons([(222, 58, 17, LAVENDER), (252, 84, 15, APRICOT), (30, 150, 14, MINT)], GREY)),
    ornaments=layered(earrings(YELLOW), necklace(YELLOW)),
)

PORTRAITS[2] = dict(
    size=(259, 351), ground=TEAL, head=(128, 150), a=48, b=62, tilt=0.04, turn=-0.1, chin=0.25, eye_h=0.14,
    mouth_w=0.28, shoulder_shift=-0.1,
    skin=BROWN, skin_sh=BROWN_SH, hair=DARK, hair_sh=BLACK, brow=BLACK, iris=CHESTNUT, lash=BLACK,
    lips=ROSE, mouth_line=BROWN_SH, teeth=True, smile=0.1, cloth=APRICOT, cloth_sh=AUBURN, neckline="round", neck_open=0.7,
    background=bokeh([MINT, SKY, CREAM, LAVENDER], 22, 3, (0, 0, 259, 351), 8, 20, 1.75),
    hair_back=curly_back(1.0), hair_front=curly_front,
    ornaments=layered(earrings(YELLOW, drop=True), headband(RED)),
)

PORTRAITS[3] = dict(
    size=(259, 351), ground=MINT, head=(126, 152), a=47, b=61, tilt=0.07, turn=0.12, chin=0.34, eye_w=0.22,
    eye_h=0.12, mouth_w=0.22, smile=0.06, shoulder_drop=0.12,
    skin=FAIR, skin_sh=FAIR_SH, hair=AUBURN, hair_sh=CHESTNUT, brow=CHESTNUT, iris=TEAL, lash=DARK,
    lips=ROSE, blush=PINK, freckles=FAIR_SH, cloth=LAVENDER, cloth_sh=PURPLE, neckline="boat", neck_open=0.9, neck_depth=0.25,
    background=layered(plant(228, 96, [TEAL, OLIVE], APRICOT, CREAM, CHESTNUT)),
    over_bust=None,
    hair_back=bob_back, hair_front=bob_front,
    ornaments=hair_clip(YELLOW, -0.62, -0.5),
)

PORTRAITS[4] = dict(
    size=(270, 359), ground=LAVENDER, head=(135, 156), a=49, b=63, turn=-0.05, eye_h=0.11, eye_slant=0.06,
    chin=0.32, mouth_w=0.22,
    skin=GOLD, skin_sh=GOLD_SH, hair=BLACK, hair_sh=DARK, brow=BLACK, iris=CHESTNUT, lash=BLACK,
    lips=ROSE, blush=PINK, cloth=NAVY, neckline="round", neck_open=0.55, neck_depth=0.3, collar_colour=WHITE,
    background=layered(shelf(70, [RED, SKY, YELLOW, TEAL, APRICOT, PURPLE, MINT], CHESTNUT, 11),
                       shelf(150, [MINT, PURPLE, GREY, RED, SKY, APRICOT, TEAL, YELLOW], CHESTNUT, 12)),
    hair_back=long_back(2.6, 1.35, 0.0), hair_front=front_cap(lambda a, b: hairline_blunt(a, b, 0.36),
                                                               side_locks(2.4, 0.0, 0.32, inside=0.92)),
)

PORTRAITS[5] = dict(
    size=(253, 354), ground=CREAM, head=(118, 150), a=46, b=60, tilt=-0.09, turn=0.15, mouth_w=0.27,
    shoulder_shift=0.15,
    skin=GOLD, skin_sh=GOLD_SH, hair=CHESTNUT, hair_sh=DARK, brow=DARK, iris=TEAL, lash=DARK,
    lips=ROSE, blush=APRICOT, teeth=True, smile=0.11, cloth=SKY, cloth_sh=NAVY, under=WHITE, neckline="v", neck_open=0.75,
    neck_depth=0.75,
    background=layered(*[flower(x, y, r, c, YELLOW, 5, x * 0.1) for x, y, r, c in
                         [(24, 40, 12, PINK), (60, 18, 9, LAVENDER), (212, 30, 13, PURPLE), (236, 78, 9, RED), (30, 110, 9, SKY),
                          (222, 150, 12, PINK), (20, 200, 11, LAVENDER), (238, 230, 10, WHITE), (150, 16, 8, AUBURN)]],
                       flower(190, 110, 8, BLONDE, APRICOT, 6, 0.2),
                       *[leaf(x, y, 16, ang, c) for x, y, ang, c in
                         [(38, 52, 0.6, MINT), (72, 30, 0.2, OLIVE), (200, 44, 2.6, MINT), (228, 95, 2.0, OLIVE), (232, 165, 2.5, MINT)]]),
    tie=YELLOW,
    hair_back=ponytail_back, hair_front=ponytail_front,
    ornaments=earrings(LGREY),
)

PORTRAITS[6] = dict(
    size=(204, 299), ground=PINK, head=(102, 128), a=38, b=49, tilt=0.05, turn=-0.12, eye_h=0.14, mouth_w=0.26,
    teeth=True, smile=0.1,
    skin=BROWN, skin_sh=BROWN_SH, hair=DARK, hair_sh=BLACK, brow=BLACK, iris=CHESTNUT, lash=BLACK,
    lips=ROSE, mouth_line=BROWN_SH, cloth=PURPLE, cloth_sh=None, neckline="round", neck_open=0.6, shoulders=2.3,
    background=layered(stripes(CREAM, 10, 14, 0.5), bokeh([APRICOT, SKY, MINT, RED, TEAL, NAVY, OLIVE, BLONDE, LGREY], 14, 5, (0, 0, 204, 120), 5, 9, 1.4)),
    hair_back=braids_back(9, 2.7, YELLOW), hair_front=braids_front(YELLOW),
    ornaments=layered(earrings(LAVENDER, drop=True), necklace(WHITE, beads=True)),
)

PORTRAITS[7] = dict(
    size=(223, 314), ground=CREAM, head=(110, 138), a=41, b=53, tilt=-0.04, turn=0.05, mouth_w=0.23, smile=0.1,
    chin=0.28,
    skin=FAIR, skin_sh=FAIR_SH, hair=CHESTNUT, hair_sh=DARK, brow=DARK, iris=SKY, lash=DARK,
    lips=ROSE, blush=PINK, cloth=WHITE, neckline="v", neck_open=0.5, cloth_stripes=NAVY,
    background=layered(frame_on_wall(150, 20, 60, 46, LAVENDER, AUBURN), plant(34, 88, [TEAL, OLIVE], AUBURN, AUBURN, CHESTNUT)),
    hair_back=bun_back, hair_front=bun_front,
    ornaments=layered(glasses(DARK), earrings(YELLOW)),
)

PORTRAITS[8] = dict(
    size=(204, 300), ground=SKY, head=(102, 132), a=38, b=49, tilt=0.08, turn=0.1, look=0.6, smile=0.07,
    shoulder_shift=-0.15,
    skin=FAIR, skin_sh=FAIR_SH, hair=AUBURN, hair_sh=CHESTNUT, brow=CHESTNUT, iris=TEAL, lash=DARK,
    lips=RED, blush=PINK, cloth=CREAM, cloth_sh=LGREY, neckline="round", neck_open=0.6,
    background=bokeh([WHITE, LAVENDER, MINT, APRICOT, NAVY, GREY, OLIVE], 16, 9, (0, 0, 204, 150), 5, 11, 1.65),
    hair_back=long_back(1.9, 1.5, 0.12, 3), hair_front=front_swept(side_locks(1.8, 0.1, 0.35, 3)),
    ornaments=layered(beret(PURPLE), scarf(YELLOW, RED), earrings(LGREY)),
)

PORTRAITS[9] = dict(
    size=(196, 315), ground=PINK, head=(95, 136), a=36, b=47, tilt=-0.03, eye_slant=0.05, chin=0.33, mouth_w=0.21,
    skin=GOLD, skin_sh=GOLD_SH, hair=DARK, hair_sh=BLACK, brow=BLACK, iris=CHESTNUT, lash=BLACK,
    lips=RED, cloth=TEAL, neckline="v", neck_open=0.6,
    background=bokeh([LAVENDER, CREAM, APRICOT, MINT], 14, 21, (0, 0, 196, 315), 6, 14, 1.5),
    hair_back=long_back(3.3, 1.6, 0.14, 5), hair_front=front_cap(hairline_middle, side_locks(3.0, 0.12, 0.4, 5)),
    ornaments=layered(flower(60, 100, 10, WHITE, YELLOW, 5, 0.3), necklace(LGREY)),
)


# Picture8 carries a palette of its own: the same layout of colours as the
# shared one, with warmer evening tones in place of some of them.
PICTURE8_LOCAL = list(SHARED)
for _index, _rgb in ((SKY, (238, 188, 160)), (LAVENDER, (204, 152, 190)), (PURPLE, (96, 40, 74)), (YELLOW, (232, 180, 44)),
                     (CREAM, (246, 236, 214)), (MINT, (172, 212, 190)), (NAVY, (64, 62, 112)), (TEAL, (40, 122, 112)),
                     (RED, (190, 52, 60)), (AUBURN, (190, 88, 50)), (OLIVE, (150, 140, 70)), (GREY, (150, 120, 130)),
                     (LGREY, (222, 204, 182))):
    PICTURE8_LOCAL[_index] = _rgb


def picture8_palette(used):
    """Places the 21 used colours evenly over the 256 entries, fills the rest
    with colours of a fixed cube, and lets six of those fillers repeat the
    filler before them."""
    assert len(used) == 21
    slots = [round(i * 255 / 20) for i in range(21)]
    palette = [None] * 256
    for slot, local in zip(slots, used):
        palette[slot] = PICTURE8_LOCAL[local]
    taken = set(palette[s] for s in slots)
    fillers = [(r * 255 // 6, g * 51, b_ * 51) for r in range(7) for g in range(6) for b_ in range(6)]
    fillers = [c for c in fillers if c not in taken]
    k = 0
    for i in range(256):
        if palette[i] is None:
            palette[i] = fillers[k]
            k += 1
    for i in (40, 80, 120, 160, 200, 240):
        assert i not in slots and i - 1 not in slots
        palette[i] = palette[i - 1]
    lut = list(range(256))
    for slot, local in zip(slots, used):
        lut[local] = slot
    return palette, lut


# ---------------------------------------------------------------------------
# The closing picture: a smiling face drawn pixel by pixel


def smiley():
    w, h = 49, 52
    img = Image.new("L", (w, h), LGREY)
    px = img.load()
    # Zero-based centre of a face 30 pixels across, spanning columns 6 to 35
    # and rows 5 to 34; its shadow lies two pixels lower right.
    cx, cy, r = 20.5, 19.5, 15.0

    def inside(x, y, ox=0.0, oy=0.0, rr=r):
        return (x - cx - ox) ** 2 + (y - cy - oy) ** 2 <= rr * rr

    for y in range(h):
        for x in range(w):
            if inside(x, y):
                px[x, y] = OLIVE if not inside(x, y, rr=r - 1.3) else YELLOW
            elif inside(x, y, 2, 2):
                px[x, y] = GREY
    for ex in (cx - 5.5, cx + 5.5):
        for y in range(h):
            for x in range(w):
                if ((x - ex) / 1.6) ** 2 + ((y - (cy - 4.5)) / 2.6) ** 2 <= 1.0:
                    px[x, y] = BLACK
    for y in range(h):
        for x in range(w):
            d = math.hypot(x - cx, y - (cy - 1.0))
            if 8.4 <= d <= 9.9 and y > cy + 2.5:
                px[x, y] = BLACK
    for y in range(h):
        px[w - 1, y] = WHITE
    for x in range(w):
        px[x, h - 1] = WHITE
    return img


# ---------------------------------------------------------------------------
# The program icon


def heart_mask(size=32):
    big = size * 8
    img = Image.new("L", (big, big), 0)
    d = ImageDraw.Draw(img)
    r = big * 0.245
    cy = big * 0.34
    d.ellipse((big * 0.03, cy - r, big * 0.03 + 2 * r, cy + r), fill=255)
    d.ellipse((big * 0.97 - 2 * r, cy - r, big * 0.97, cy + r), fill=255)
    pts = []
    for i in range(41):
        t = i / 40
        pts.append((big * 0.035 + (big * 0.5 - big * 0.035) * t, cy + r * 0.15 + (big * 0.93 - cy - r * 0.15) * (t ** 1.4)))
    pts2 = [(big - x, y) for x, y in pts[::-1]]
    d.polygon(pts + pts2 + [(big * 0.5, cy)], fill=255)
    return img.reduce(8).point(lambda v: 255 if v >= 128 else 0)


# ---------------------------------------------------------------------------
# The result picture: a cheerful grandmother, the same whoever was stopped on


class Painter:
    """Draws in true colour at three times the size; the result is reduced
    with a smooth filter, since the JPEG needs no palette."""

    K = 3

    def __init__(self, w, h, ground):
        self.w, self.h = w, h
        self.img = Image.new("RGB", (w * self.K, h * self.K), ground)
        self.d = ImageDraw.Draw(self.img)

    def _m(self, pts):
        return [(x * self.K, y * self.K) for x, y in pts]

    def poly(self, pts, c):
        self.d.polygon(self._m(pts), fill=c)

    def ellipse(self, cx, cy, rx, ry, c, rot=0.0):
        self.poly(ellipse_pts(cx, cy, rx, ry, rot, 90), c)

    def stroke(self, pts, width, c):
        self.poly(taper(pts, width, width), c)
        for x, y in (pts[0], pts[-1]):
            self.ellipse(x, y, width / 2, width / 2, c)

    def clip_begin(self, pts):
        """Everything drawn until clip_end lands only inside the polygon pts."""
        mask = Image.new("L", self.img.size, 0)
        ImageDraw.Draw(mask).polygon(self._m(pts), fill=255)
        self.saved = (self.img, self.d, mask)
        self.img = self.img.copy()
        self.d = ImageDraw.Draw(self.img)

    def clip_end(self):
        base, draw, mask = self.saved
        base.paste(self.img, mask=mask)
        self.img, self.d = base, draw

    def result(self):
        return self.img.resize((self.w, self.h), Image.LANCZOS)


GRAN = dict(
    wall=(232, 222, 204), wall_stripe=(224, 212, 192), sprig=(196, 170, 160), leaf=(176, 184, 156),
    skin=(242, 208, 186), skin_sh=(222, 178, 156), neck=(226, 190, 170), line=(120, 80, 72), cheek=(240, 176, 170),
    hair=(214, 214, 220), hair_sh=(170, 170, 182), frame=(96, 72, 84), lens=(236, 236, 240),
    cardigan=(200, 160, 172), cardigan_sh=(178, 138, 152), blouse=(244, 236, 220), pearl=(250, 248, 244),
    mouth=(150, 70, 80), tongue=(214, 118, 118), teeth=(255, 255, 250),
    clock_rim=(52, 44, 48), clock_face=(252, 250, 246),
    cup=(246, 242, 236), cup_band=(150, 164, 196), tea=(176, 120, 80), steam=(214, 206, 196),
)


def grandmother(seed, spacing=16):
    """The drawing of the result picture. The wallpaper's rosebuds sit on a
    grid of the given spacing, each turned and nudged by the seed; that is
    what the size search varies."""
    c = GRAN
    w, h = 278, 400
    pt = Painter(w, h, c["wall"])
    for x in range(-10, w + 20, 34):
        pt.poly([(x, 0), (x + 12, 0), (x + 12, h), (x, h)], c["wall_stripe"])
    r = Rng(seed)
    row = 0
    y = 4.0
    while y < 260:
        x = 4.0 + (row % 2) * spacing / 2
        while x < w:
            t = r.uniform(0, 2 * math.pi)
            bx, by = x + r.uniform(-1.5, 1.5), y + r.uniform(-1.5, 1.5)
            pt.ellipse(bx, by, 2.3, 2.1, c["sprig"], t)
            pt.ellipse(bx + 3.4 * math.cos(t), by + 3.4 * math.sin(t), 2.4, 1.1, c["leaf"], t)
            x += spacing
        y += spacing * 0.9
        row += 1
    # A wall clock, dark-rimmed, at ten past ten.
    kx, ky = 36, 44
    pt.ellipse(kx, ky, 30, 30, c["clock_rim"])
    pt.ellipse(kx, ky, 21, 21, c["clock_face"])
    for k in range(12):
        t = 2 * math.pi * k / 12
        pt.ellipse(kx + 17 * math.cos(t), ky + 17 * math.sin(t), 1.6, 1.6, c["clock_rim"])
    pt.stroke([(kx, ky), (kx - 9, ky - 6)], 2.6, c["clock_rim"])
    pt.stroke([(kx, ky), (kx + 12, ky - 8)], 2.0, c["clock_rim"])
    hx, hy = 139, 150
    # Cardigan and blouse.
    body = [(8, h + 5)] + bez((8, h), (10, 290), (40, 252), (96, 236)) + bez((182, 236), (238, 252), (268, 290), (270, h)) + [(270, h + 5)]
    pt.poly(body, c["cardigan"])
    pt.poly([(200, 250), (262, 290), (270, h), (214, h)], c["cardigan_sh"])
    pt.poly([(104, 232), (174, 232), (160, 330), (139, 345), (118, 330)], c["blouse"])
    pt.poly([(104, 232), (139, 262), (118, 282), (96, 240)], c["blouse"])
    pt.poly([(174, 232), (139, 262), (160, 282), (182, 240)], c["blouse"])
    for side in (-1, 1):
        pt.poly([(139 + side * 36, 236), (139 + side * 22, 300), (139 + side * 30, h), (139 + side * 60, h), (139 + side * 52, 250)],
                c["cardigan_sh"])
    # Knitted stitches, rows of small V shapes over the cardigan.
    pt.clip_begin(body)
    for row in range(22):
        y = 246 + row * 7
        for col in range(-1, 40):
            x = col * 7 + (row % 2) * 3.5
            if abs(x - 139) < 30 and y < 340:
                continue
            pt.stroke([(x - 2.2, y - 2), (x, y + 1.5), (x + 2.2, y - 2)], 1.1, c["cardigan_sh"])
    pt.clip_end()
    for k in range(4):
        pt.ellipse(139 + 26, 290 + 26 * k, 3.5, 3.5, c["frame"])
    # Neck.
    pt.poly([(116, 200), (162, 200), (166, 240), (139, 252), (112, 240)], c["neck"])
    # Pearls.
    for k in range(13):
        t = math.pi * (0.12 + 0.76 * k / 12)
        pt.ellipse(139 + 40 * math.cos(t), 222 + 30 * math.sin(t), 4.6, 4.6, c["pearl"])
    # Hair behind the head and the bun.
    pt.ellipse(hx, hy - 78, 36, 28, c["hair"])
    pt.ellipse(hx, hy - 78, 22, 15, c["hair_sh"])
    pt.ellipse(hx, hy - 80, 19, 12, c["hair"])
    pt.ellipse(hx, hy - 18, 76, 64, c["hair"])
    # Ears and face.
    for side in (-1, 1):
        pt.ellipse(hx + side * 64, hy + 8, 12, 18, c["skin_sh"])
        pt.ellipse(139 + side * 64, hy + 32, 5, 5, c["pearl"])
    pt.poly([(hx + x, hy + y) for x, y in face_pts(64, 72, 0.22)], c["skin"])
    # Curls framing the face.
    for k in range(11):
        t = math.pi * (1.05 + 0.9 * k / 10)
        pt.ellipse(hx + 66 * math.cos(t), hy - 14 + 58 * math.sin(t), 17, 15, c["hair"])
        pt.stroke(ellipse_pts(hx + 66 * math.cos(t), hy - 14 + 58 * math.sin(t), 8, 6, 0, 12, 0.4, 3.6), 2.2, c["hair_sh"])
    # Rosy cheeks.
    for side in (-1, 1):
        pt.ellipse(hx + side * 38, hy + 28, 15, 10, c["cheek"])
    # Round glasses over happy closed eyes.
    for side in (-1, 1):
        ex, ey = hx + side * 27, hy + 2
        pt.ellipse(ex, ey, 22, 20, c["frame"])
        pt.ellipse(ex, ey, 18.5, 16.5, c["lens"])
        pt.stroke(bez((ex - 11, ey + 4), (ex - 6, ey - 8), (ex + 6, ey - 8), (ex + 11, ey + 4), 12), 3.4, c["line"])
        pt.stroke(bez((ex + side * 20, ey + 14), (ex + side * 26, ey + 20), (ex + side * 30, ey + 18), (ex + side * 33, ey + 13), 8),
                  1.6, c["skin_sh"])
        pt.stroke(bez((ex - 14, ey - 26), (ex - 6, ey - 32), (ex + 6, ey - 32), (ex + 14, ey - 26), 10), 3.2, c["hair_sh"])
    pt.stroke([(hx - 6, hy - 2), (hx, hy - 5), (hx + 6, hy - 2)], 3.0, c["frame"])
    # A round nose and a big open smile.
    pt.ellipse(hx + 2, hy + 26, 11, 9, c["skin_sh"])
    pt.ellipse(hx, hy + 24, 9, 7.5, c["skin"])
    smile = bez((hx - 34, hy + 38), (hx - 20, hy + 44), (hx + 20, hy + 44), (hx + 34, hy + 38), 20) + \
        bez((hx + 34, hy + 38), (hx + 22, hy + 74), (hx - 22, hy + 74), (hx - 34, hy + 38), 20)[1:]
    pt.poly(smile, c["mouth"])
    pt.poly(bez((hx - 28, hy + 42), (hx - 14, hy + 48), (hx + 14, hy + 48), (hx + 28, hy + 42), 16) +
            [(hx + 24, hy + 51), (hx - 24, hy + 51)], c["teeth"])
    pt.ellipse(hx, hy + 62, 15, 7, c["tongue"])
    for side in (-1, 1):
        pt.stroke(bez((hx + side * 36, hy + 30), (hx + side * 42, hy + 36), (hx + side * 42, hy + 42), (hx + side * 37, hy + 47), 8),
                  2.2, c["skin_sh"])
    # A cup of tea held up in both hands.
    cx, cy = 139, 318
    pt.poly([(cx - 34, cy - 16), (cx + 34, cy - 16), (cx + 26, cy + 26), (cx - 26, cy + 26)], c["cup"])
    pt.ellipse(cx, cy - 16, 34, 8, c["cup"])
    pt.ellipse(cx, cy - 16, 29, 5.5, c["tea"])
    pt.poly([(cx - 32, cy - 4), (cx + 32, cy - 4), (cx + 30, cy + 4), (cx - 30, cy + 4)], c["cup_band"])
    pt.stroke(ellipse_pts(cx + 38, cy + 2, 10, 12, 0, 16, -1.6, 1.6), 4, c["cup"])
    for side in (-1, 1):
        pt.ellipse(cx + side * 36, cy + 16, 16, 13, c["skin"])
        for k in range(3):
            pt.stroke([(cx + side * (26 + 6 * k), cy + 8), (cx + side * (24 + 6 * k), cy + 22)], 1.4, c["skin_sh"])
    for dx in (-12, 6):
        pt.stroke(bez((cx + dx, cy - 28), (cx + dx - 8, cy - 40), (cx + dx + 8, cy - 48), (cx + dx, cy - 60), 14), 3.0, c["steam"])
    return muted(pt.result(), 0.85)


def muted(img, factor):
    """Draws every colour a little toward grey, for the soft look of the
    picture; the chroma planes then change gently from block to block."""
    y, cb, cr = img.convert("YCbCr").split()
    lut = [max(0, min(255, round(128 + (v - 128) * factor))) for v in range(256)]
    return Image.merge("YCbCr", (y, cb.point(lut), cr.point(lut))).convert("RGB")


def jpeg_segments(data):
    """Splits a JPEG file into (marker, payload) pairs, entropy-coded data
    attached to the scan before it as a third item."""
    assert data[:2] == b"\xff\xd8"
    out = [(0xD8, b"")]
    i = 2
    while i < len(data):
        assert data[i] == 0xFF, "marker expected at %d" % i
        marker = data[i + 1]
        if marker == 0xD9:
            out.append((0xD9, b""))
            assert i + 2 == len(data)
            break
        length = struct.unpack(">H", data[i + 2:i + 4])[0]
        payload = data[i + 4:i + 2 + length]
        i += 2 + length
        if marker == 0xDA:
            j = i
            while not (data[j] == 0xFF and data[j + 1] != 0 and not 0xD0 <= data[j + 1] <= 0xD7):
                j += 1
            out.append((marker, payload, data[i:j]))
            i = j
        else:
            out.append((marker, payload))
    return out


def jpeg_form(data):
    """The properties of the result picture that its box and decoder rely on,
    for the size search and the final check."""
    segs = jpeg_segments(data)
    markers = [s[0] for s in segs]
    dht = [s[1] for s in segs if s[0] == 0xC4]
    dc_counts = [sum(d[1:17]) for d in dht if d[0] >> 4 == 0]
    return markers, dc_counts, len(dht)


EXPECTED_MARKERS = [0xD8, 0xE0, 0xDB, 0xDB, 0xC2, 0xC4, 0xC4, 0xDA] + [0xC4, 0xDA] * 5 + [0xDA] + [0xC4, 0xDA] * 3 + [0xD9]
RESULT_SIZE = 17665


def encode_result(img):
    buf = io.BytesIO()
    img.save(buf, "JPEG", quality=70, progressive=True, subsampling=2, dpi=(97, 97))
    return buf.getvalue()


# ---------------------------------------------------------------------------
# Checks and output

# Per picture: the number of palette entries its pixels use, and the box that
# shows it (width and height in pixels).
DRAW_PICTURES = {
    1: (17, (273, 353)), 2: (16, (257, 353)), 3: (17, (257, 353)), 4: (19, (273, 361)), 5: (22, (257, 353)),
    6: (21, (209, 297)), 7: (16, (225, 313)), 8: (21, (209, 305)), 9: (15, (193, 313)),
}
RESULT_BOX = (281, 353)
CLOSING_BOX = (49, 49)
BOX_GROUND = (212, 208, 200)

RESULT_SPACING = 11.7


def find_result():
    """Searches the wallpaper's seeds, in order, for the drawing whose JPEG
    has exactly the required size and form."""
    for seed in range(1, 2000):
        img = grandmother(seed, RESULT_SPACING)
        data = encode_result(img)
        if len(data) != RESULT_SIZE:
            continue
        markers, dc_counts, dht_count = jpeg_form(data)
        if markers == EXPECTED_MARKERS and dc_counts == [8, 4] and dht_count == 10:
            return img, data
    raise SystemExit("no wallpaper seed gives the result picture's size")


def used_entries(img):
    return sorted(c for _, c in img.getcolors(256))


def contact_sheet(items, icon_rgba):
    """All pictures side by side, each clipped as its box clips it, with the
    box's background where the box is larger than the picture."""
    font = ImageFont.load_default()
    pad, caption = 12, 16
    cells = []
    for name, img, box in items:
        cell = Image.new("RGB", box, BOX_GROUND)
        cell.paste(img.crop((0, 0, min(box[0], img.width), min(box[1], img.height))), (0, 0))
        cells.append((name, cell))
    icon_cell = Image.new("RGB", (64, 64), BOX_GROUND)
    icon_cell.paste(icon_rgba.resize((64, 64), Image.NEAREST), (0, 0), icon_rgba.resize((64, 64), Image.NEAREST))
    cells.append(("Icon (x2)", icon_cell))
    per_row = 6
    rows = [cells[i:i + per_row] for i in range(0, len(cells), per_row)]
    measure = ImageDraw.Draw(Image.new("RGB", (1, 1)))
    width = max(sum(max(c.width, int(measure.textlength(n, font=font))) for n, c in row) + pad * (len(row) + 1) for row in rows)
    heights = [max(c.height for _, c in row) + caption + pad for row in rows]
    sheet = Image.new("RGB", (width, sum(heights) + pad), (250, 250, 250))
    d = ImageDraw.Draw(sheet)
    y = pad
    for row, rh in zip(rows, heights):
        x = pad
        for name, cell in row:
            sheet.paste(cell, (x, y))
            d.rectangle((x - 1, y - 1, x + cell.width, y + cell.height), outline=(120, 120, 120))
            d.text((x, y + cell.height + 4), name, fill=(40, 40, 40), font=font)
            x += max(cell.width, int(d.textlength(name, font=font))) + pad
        y += rh
    buf = io.BytesIO()
    sheet.save(buf, "PNG", optimize=True)
    return buf.getvalue()


def main():
    sheet_items = []
    for k in range(1, 10):
        img = portrait(PORTRAITS[k])
        used = used_entries(img)
        want, box = DRAW_PICTURES[k]
        if len(used) != want:
            raise SystemExit("Picture%d uses %d palette entries, not %d" % (k, len(used), want))
        if k == 8:
            palette, lut = picture8_palette(used)
            img = img.point(lut)
        else:
            palette = SHARED_PALETTE
            assert max(used) < len(SHARED)
        write(os.path.join(ASSETS, "form3_picture%d.bmp" % k), bmp_bytes(img, palette))
        sheet_items.append(("Form3 Picture%d" % k, preview_indices(img, palette), box))
    result_img, result = find_result()
    write(os.path.join(ASSETS, "form4_picture1.jpg"), result)
    sheet_items.append(("Form4 Picture1", Image.open(io.BytesIO(result)).convert("RGB"), RESULT_BOX))
    face = smiley()
    assert used_entries(face) == [BLACK, GREY, OLIVE, WHITE, LGREY, YELLOW]
    write(os.path.join(ASSETS, "form5_picture1.bmp"), bmp_bytes(face, SHARED_PALETTE))
    sheet_items.append(("Form5 Picture1", preview_indices(face, SHARED_PALETTE), CLOSING_BOX))
    heart = heart_mask()
    write(os.path.join(ASSETS, "quastrum.ico"), ico_bytes(heart, (255, 0, 0)))
    icon_rgba = Image.new("RGBA", heart.size, (255, 0, 0, 255))
    icon_rgba.putalpha(heart)
    write(os.path.join(DOCS, "contact-sheet.png"), contact_sheet(sheet_items, icon_rgba))


if __name__ == "__main__":
    main()
