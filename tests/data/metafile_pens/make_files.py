#!/usr/bin/env python3
"""Writes the hand-made metafiles of this folder (see README.md): dashed one-pixel pens on each
kind of line and shape, and box outlines in each graphics mode, in both formats."""
import struct

RED, BLUE, GREEN = 0x0000FF, 0xFF0000, 0x008000  # COLORREF: 0x00BBGGRR
PS_DASH, PS_DOT, PS_DASHDOT, PS_DASHDOTDOT, PS_ALTERNATE = 1, 2, 3, 4, 8
STYLES = {"dash": PS_DASH, "dot": PS_DOT, "dashdot": PS_DASHDOT, "dashdotdot": PS_DASHDOTDOT,
          "alternate": PS_ALTERNATE}
NULL_BRUSH = 0x80000005


class Emf:
    """An enhanced metafile whose logical units are its output pixels: a frame of W × H pixels
    in hundredths of a millimetre on a 960-pixel, 254-mm device (96 pixels per inch)."""

    def __init__(self, width, height):
        self.width, self.height = width, height
        self.records = []

    def rec(self, kind, payload=b""):
        self.records.append(struct.pack("<II", kind, 8 + len(payload)) + payload)
        return self

    def pen(self, slot, style, width, color):  # EMR_CREATEPEN: LOGPEN
        return self.rec(38, struct.pack("<IIiiI", slot, style, width, 0, color))

    def ext_pen(self, slot, style, width, color):  # EMR_EXTCREATEPEN: no bitmap, no entries
        return self.rec(95, struct.pack("<5I6I", slot, 0, 0, 0, 0, style, width, 0, color, 0, 0))

    def brush(self, slot, color):  # EMR_CREATEBRUSHINDIRECT: BS_SOLID
        return self.rec(39, struct.pack("<4I", slot, 0, color, 0))

    def select(self, slot):
        return self.rec(37, struct.pack("<I", slot))

    def move(self, x, y):
        return self.rec(27, struct.pack("<ii", x, y))

    def line(self, x, y):
        return self.rec(54, struct.pack("<ii", x, y))

    def _points16(self, kind, pts):
        xs, ys = [p[0] for p in pts], [p[1] for p in pts]
        body = struct.pack("<4iI", min(xs), min(ys), max(xs), max(ys), len(pts))
        return self.rec(kind, body + b"".join(struct.pack("<hh", *p) for p in pts))

    def polyline(self, pts):
        return self._points16(87, pts)

    def polyline_to(self, pts):
        return self._points16(89, pts)

    def bezier(self, pts):
        return self._points16(85, pts)

    def polypolyline(self, figures):
        pts = [p for f in figures for p in f]
        xs, ys = [p[0] for p in pts], [p[1] for p in pts]
        body = struct.pack("<4iII", min(xs), min(ys), max(xs), max(ys), len(figures), len(pts))
        body += b"".join(struct.pack("<I", len(f)) for f in figures)
        return self.rec(90, body + b"".join(struct.pack("<hh", *p) for p in pts))

    def rectangle(self, l, t, r, b):
        return self.rec(43, struct.pack("<4i", l, t, r, b))

    def ellipse(self, l, t, r, b):
        return self.rec(42, struct.pack("<4i", l, t, r, b))

    def round_rect(self, l, t, r, b, cw, ch):
        return self.rec(44, struct.pack("<6i", l, t, r, b, cw, ch))

    def arc(self, kind, box, start, end):  # EMR_ARC, EMR_CHORD, EMR_PIE
        record = {"arc": 45, "chord": 46, "pie": 47}[kind]
        return self.rec(record, struct.pack("<8i", *box, *start, *end))

    def angle_arc(self, x, y, radius, start, sweep):  # EMR_ANGLEARC: degrees as floats
        return self.rec(41, struct.pack("<iiIff", x, y, radius, start, sweep))

    def build(self):
        body = b"".join(self.records) + struct.pack("<5I", 14, 20, 0, 16, 20)
        frame = (0, 0, self.width * 2540 // 96, self.height * 2540 // 96)
        size = 88 + len(body)
        head = struct.pack("<II4i4iIIIIHHIII4i", 1, 88, 0, 0, self.width - 1, self.height - 1,
                           *frame, 0x464D4520, 0x10000, size, len(self.records) + 2, 16, 0, 0,
                           0, 0, 960, 960, 254, 254)
        return head + body


class Wmf:
    """A placeable metafile at 96 units per inch whose logical units are its output pixels."""

    def __init__(self, width, height):
        self.width, self.height = width, height
        self.records = []
        self.objects = 0
        self.rec(0x020B, struct.pack("<hh", 0, 0))  # META_SETWINDOWORG (y, x)
        self.rec(0x020C, struct.pack("<hh", height, width))  # META_SETWINDOWEXT (y, x)

    def rec(self, function, payload=b""):
        self.records.append(struct.pack("<IH", 3 + len(payload) // 2, function) + payload)
        return self

    def pen(self, style, width, color):  # META_CREATEPENINDIRECT; takes the lowest free slot
        self.objects += 1
        return self.rec(0x02FA, struct.pack("<HhhI", style, width, 0, color))

    def brush(self, style, color):  # META_CREATEBRUSHINDIRECT
        self.objects += 1
        return self.rec(0x02FC, struct.pack("<HIH", style, color, 0))

    def select(self, slot):
        return self.rec(0x012D, struct.pack("<H", slot))

    def move(self, x, y):
        return self.rec(0x0214, struct.pack("<hh", y, x))

    def line(self, x, y):
        return self.rec(0x0213, struct.pack("<hh", y, x))

    def polyline(self, pts):
        return self.rec(0x0325, struct.pack("<h", len(pts)) + b"".join(struct.pack("<hh", *p) for p in pts))

    def rectangle(self, l, t, r, b):
        return self.rec(0x041B, struct.pack("<4h", b, r, t, l))

    def ellipse(self, l, t, r, b):
        return self.rec(0x0418, struct.pack("<4h", b, r, t, l))

    def round_rect(self, l, t, r, b, cw, ch):
        return self.rec(0x061C, struct.pack("<6h", ch, cw, b, r, t, l))

    def arc(self, kind, box, start, end):  # META_ARC, META_CHORD, META_PIE: fields last to first
        function = {"arc": 0x0817, "chord": 0x0830, "pie": 0x081A}[kind]
        return self.rec(function, struct.pack("<8h", *reversed((*box, *start, *end))))

    def build(self):
        body = b"".join(self.records) + struct.pack("<IH", 3, 0)
        head = bytearray(struct.pack("<IH4hHI", 0x9AC6CDD7, 0, 0, 0, self.width, self.height, 96, 0))
        s = 0
        for i in range(0, 20, 2):
            s ^= struct.unpack_from("<H", head, i)[0]
        head += struct.pack("<H", s)
        longest = max(len(r) for r in self.records) // 2
        std = struct.pack("<HHHIHIH", 1, 9, 0x300, (18 + len(body)) // 2, max(self.objects, 1), longest, 0)
        return bytes(head) + std + body


def dashed_shapes(mf, emf):
    """Every kind of line and shape once, each on its own so that no two touch."""
    # Separate LINETO records continuing one another, then one from a new MOVETO.
    mf.move(4, 4).line(60, 4).line(60, 30).line(30, 44)
    mf.move(4, 10).line(4, 60)
    # Lines in each direction from one point, each its own MOVETO and LINETO.
    for dx, dy in ((24, 7), (7, 24), (-7, 24), (-24, 7), (-24, -7), (-7, -24), (7, -24), (24, -7)):
        mf.move(100, 34).line(100 + dx, 34 + dy)
    # A polyline of several segments, straight and slanted.
    mf.polyline([(140, 4), (196, 4), (196, 40), (150, 60), (140, 20)])
    # Two figures of one record (a polyline record is one figure in the other format).
    if emf:
        mf.polypolyline([[(10, 70), (60, 70), (60, 90)], [(10, 80), (50, 100)]])
        mf.move(70, 70).polyline_to([(110, 70), (110, 100), (80, 110)])
    else:
        mf.polyline([(10, 70), (60, 70), (60, 90)]).polyline([(10, 80), (50, 100)])
    # Boxes given top-left first and bottom-right first.
    mf.rectangle(130, 70, 170, 100).rectangle(220, 100, 180, 70)
    mf.rectangle(10, 120, 47, 151).rectangle(97, 151, 60, 120)
    mf.ellipse(110, 120, 160, 160).ellipse(170, 120, 215, 150)
    mf.round_rect(10, 165, 70, 200, 16, 12).round_rect(150, 200, 90, 165, 20, 20)
    if emf:
        mf.bezier([(160, 170), (170, 140), (230, 220), (232, 170)])
        mf.bezier([(10, 215), (40, 185), (60, 245), (90, 215), (120, 200), (150, 240), (200, 215)])


def dash_files():
    files = {}
    for name, style in STYLES.items():
        for kind in ("pen0", "pen1", "cosmetic"):
            mf = Emf(240, 264)
            if kind == "cosmetic":
                mf.ext_pen(1, style, 1, RED)  # PS_COSMETIC
            else:
                mf.pen(1, style, 0 if kind == "pen0" else 1, RED)
            mf.select(1).select(NULL_BRUSH)
            dashed_shapes(mf, True)
            files[f"dash_{name}_{kind}.emf"] = mf.build()
        mf = Wmf(240, 264)
        mf.pen(style, 0, RED).brush(1, 0).select(0).select(1)  # BS_NULL brush
        dashed_shapes(mf, False)
        files[f"dash_{name}_pen0.wmf"] = mf.build()
    return files


def box_shapes(mf, emf, select_pen, select_brush):
    """Boxes under each pen: solid one-pixel, three pixels wide, dashed; outlined and filled,
    and filled without an outline."""
    y = 4
    for pen in ("thin", "wide", "dash", "none"):
        select_pen(pen)
        for filled in (False, True):
            select_brush(filled or pen == "none")
            x = 4 if not filled else 124
            mf.rectangle(x, y, x + 20, y + 14)
            mf.rectangle(x + 47, y + 14, x + 27, y)  # bottom-right first
            mf.round_rect(x + 54, y, x + 78, y + 14, 8, 6)
            mf.round_rect(x + 108, y + 14, x + 84, y, 10, 10)
        y += 22


def box_files():
    files = {}
    # The enhanced format records no graphics mode: its player draws in the advanced one.
    mf = Emf(240, 96)
    mf.pen(1, 0, 0, BLUE).pen(2, 0, 3, BLUE).pen(3, PS_DASH, 0, BLUE).pen(4, 5, 0, 0).brush(5, GREEN)
    slots = {"thin": 1, "wide": 2, "dash": 3, "none": 4}
    box_shapes(mf, True, lambda p: mf.select(slots[p]), lambda f: mf.select(5 if f else NULL_BRUSH))
    files["box.emf"] = mf.build()
    mf = Wmf(240, 96)
    # Slots 0 to 5: four pens, a solid brush, a hollow one.
    mf.pen(0, 0, BLUE).pen(0, 3, BLUE).pen(PS_DASH, 0, BLUE).pen(5, 0, 0).brush(0, GREEN).brush(1, 0)
    slots = {"thin": 0, "wide": 1, "dash": 2, "none": 3}
    box_shapes(mf, False, lambda p: mf.select(slots[p]), lambda f: mf.select(4 if f else 5))
    files["box.wmf"] = mf.build()
    return files


# Boxes of each shape (even and odd sides, wide, tall, round) with radials through corners,
# across the box and outside it, so that arcs start and end in every quarter.
ARCS = [((10, 10, 70, 60), (70, 10), (10, 10)), ((90, 10, 150, 50), (90, 50), (150, 30)),
        ((170, 10, 230, 70), (200, 0), (200, 80)), ((10, 80, 45, 130), (0, 105), (45, 80)),
        ((60, 80, 140, 110), (140, 95), (100, 110)), ((160, 80, 221, 141), (230, 150), (150, 150))]


def arc_shapes(mf):
    """Each arc as an arc, a chord and a pie, in three bands 150 pixels apart."""
    for band, kind in enumerate(("arc", "chord", "pie")):
        dy = 150 * band
        for (l, t, r, b), (xs, ys), (xe, ye) in ARCS:
            mf.arc(kind, (l, t + dy, r, b + dy), (xs, ys + dy), (xe, ye + dy))


def arc_files():
    files = {}
    for name, style, width in (("thin", 0, 0), ("dash", PS_DASH, 0), ("wide", 0, 3)):
        mf = Emf(240, 450)
        mf.pen(1, style, width, RED).brush(2, GREEN).select(1).select(2)
        arc_shapes(mf)
        files[f"arcs_{name}.emf"] = mf.build()
        mf = Wmf(240, 450)
        mf.pen(style, width, RED).brush(0, GREEN).select(0).select(1)
        arc_shapes(mf)
        files[f"arcs_{name}.wmf"] = mf.build()
    return files


# Angle arcs: centre, radius, start and sweep in degrees; each from a current position up and
# left of it. Sweeps of a part of a turn either way, a whole turn and two.
ANGLE_ARCS = [(40, 40, 25, 30, 120), (120, 40, 25, 200, -150), (200, 40, 25, 45, 360), (40, 120, 25, 10, 720),
              (120, 120, 30, -30, -100), (200, 120, 20, 90, 90), (60, 175, 15, 270, 45), (160, 175, 20, 300, -300)]


def angle_arc_files():
    files = {}
    for name, style in (("thin", 0), ("dash", PS_DASH)):
        mf = Emf(240, 200)
        mf.pen(1, style, 0, RED).select(1).select(NULL_BRUSH)
        for x, y, radius, start, sweep in ANGLE_ARCS:
            mf.move(x - 30, y - 30).angle_arc(x, y, radius, start, sweep)
        files[f"angle_arcs_{name}.emf"] = mf.build()
    return files


def flipped(mf):
    """A Windows metafile whose window turns the picture upside down (MM_ANISOTROPIC, the window's
    origin at its bottom edge and its height negative)."""
    mf.rec(0x0103, struct.pack("<h", 8))  # META_SETMAPMODE
    mf.rec(0x020C, struct.pack("<hh", -mf.height, mf.width))  # META_SETWINDOWEXT (y, x)
    return mf.rec(0x020B, struct.pack("<hh", mf.height, 0))  # META_SETWINDOWORG (y, x)


def flipped_files():
    """The arcs and the boxes again, drawn upside down: a box loses the column and row at its
    logical right and bottom, wherever those land."""
    mf = flipped(Wmf(240, 450))
    mf.pen(0, 0, RED).brush(0, GREEN).select(0).select(1)
    arc_shapes(mf)
    files = {"arcs_flipped.wmf": mf.build()}
    mf = flipped(Wmf(240, 96))
    mf.pen(0, 0, BLUE).pen(0, 3, BLUE).pen(PS_DASH, 0, BLUE).pen(5, 0, 0).brush(0, GREEN).brush(1, 0)
    slots = {"thin": 0, "wide": 1, "dash": 2, "none": 3}
    box_shapes(mf, False, lambda p: mf.select(slots[p]), lambda f: mf.select(4 if f else 5))
    files["box_flipped.wmf"] = mf.build()
    return files


if __name__ == "__main__":
    all_files = {**dash_files(), **box_files(), **arc_files(), **angle_arc_files(), **flipped_files()}
    for name, data in all_files.items():
        with open(name, "wb") as f:
            f.write(data)
