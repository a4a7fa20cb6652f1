#!/usr/bin/env python3
"""Writes the hand-made enhanced metafiles of this folder (see README.md): run it here.

Every file is written record by record below, with the format's facts beside each field
([MS-EMF]); nothing else is needed. The references in reference/ are the system's player under
Wine (tools/gdi_render/render_folder.sh . reference).
"""
import math
import struct

EMF_SIGNATURE = 0x464D4520

# Record types ([MS-EMF] 2.1.1 RecordType).
EMR_HEADER = 1
EMR_POLYBEZIER = 2
EMR_POLYGON = 3
EMR_POLYBEZIERTO = 5
EMR_EOF = 14
EMR_SETWINDOWEXTEX = 9
EMR_SETWINDOWORGEX = 10
EMR_SETVIEWPORTEXTEX = 11
EMR_SETVIEWPORTORGEX = 12
EMR_SETMAPMODE = 17
EMR_SETBKMODE = 18
EMR_SETPOLYFILLMODE = 19
EMR_SETTEXTCOLOR = 24
EMR_SETBKCOLOR = 25
EMR_MOVETOEX = 27
EMR_SAVEDC = 33
EMR_RESTOREDC = 34
EMR_SELECTOBJECT = 37
EMR_CREATEPEN = 38
EMR_CREATEBRUSHINDIRECT = 39
EMR_DELETEOBJECT = 40
EMR_ELLIPSE = 42
EMR_LINETO = 54
EMR_BEGINPATH = 59
EMR_ENDPATH = 60
EMR_CLOSEFIGURE = 61
EMR_FILLPATH = 62
EMR_STROKEANDFILLPATH = 63
EMR_SELECTCLIPPATH = 67
EMR_COMMENT = 70
EMR_STROKEPATH = 64
EMR_BITBLT = 76
EMR_STRETCHBLT = 77
EMR_POLYBEZIERTO16 = 88
EMR_POLYGON16 = 86

NULL_PEN = 0x80000008
BLACK_BRUSH = 0x80000004
RGN_AND, RGN_COPY = 1, 5
SRCCOPY = 0x00CC0020
PATCOPY = 0x00F00021
MM_ANISOTROPIC = 8


def rgb(r, g, b):
    return r | g << 8 | b << 16


class Emf:
    """An enhanced metafile on a reference device of `device` pixels and `mm` millimetres,
    with the micrometre size of the header's second extension when `um` is given."""

    def __init__(self, frame, device, mm, um=None, bounds=None):
        self.frame, self.device, self.mm, self.um = frame, device, mm, um
        self.bounds = bounds
        self.records = []

    def record(self, kind, params=b""):
        params += b"\0" * (-len(params) % 4)
        self.records.append(struct.pack("<II", kind, 8 + len(params)) + params)
        return self

    def pen(self, slot, style, width, colour):
        return self.record(EMR_CREATEPEN, struct.pack("<IIiiI", slot, style, width, 0, colour))

    def brush(self, slot, colour, style=0, hatch=0):
        return self.record(EMR_CREATEBRUSHINDIRECT, struct.pack("<IIII", slot, style, colour, hatch))

    def select(self, slot):
        return self.record(EMR_SELECTOBJECT, struct.pack("<I", slot))

    def delete(self, slot):
        return self.record(EMR_DELETEOBJECT, struct.pack("<I", slot))

    def polygon(self, points):
        return self.record(EMR_POLYGON, struct.pack("<4iI", 0, 0, -1, -1, len(points)) +
                           b"".join(struct.pack("<ii", x, y) for x, y in points))

    def polygon16(self, points):
        return self.record(EMR_POLYGON16, struct.pack("<4iI", 0, 0, -1, -1, len(points)) +
                           b"".join(struct.pack("<hh", x, y) for x, y in points))

    def beziers(self, kind, points):
        if kind == EMR_POLYBEZIERTO16:
            body = b"".join(struct.pack("<hh", x, y) for x, y in points)
        else:
            body = b"".join(struct.pack("<ii", x, y) for x, y in points)
        return self.record(kind, struct.pack("<4iI", 0, 0, -1, -1, len(points)) + body)

    def ellipse(self, l, t, r, b):
        return self.record(EMR_ELLIPSE, struct.pack("<4i", l, t, r, b))

    def move_to(self, x, y):
        return self.record(EMR_MOVETOEX, struct.pack("<ii", x, y))

    def line_to(self, x, y):
        return self.record(EMR_LINETO, struct.pack("<ii", x, y))

    def u32(self, kind, value):
        return self.record(kind, struct.pack("<I", value))

    def pair(self, kind, x, y):
        return self.record(kind, struct.pack("<ii", x, y))

    def bitblt(self, x, y, width, height, pixels, bits_per_pixel=32, rop=SRCCOPY, background=0xFFFFFF,
               alpha=None, top_down=False, bitfields=False, source_transform=(1, 0, 0, 1, 0, 0),
               source_size=None, box=None):
        """EMR_BITBLT of a bottom-up BI_RGB bitmap given as rows of (r, g, b), top row first,
        copied at one device pixel per bitmap pixel; up to 8 bits per pixel it takes a colour
        table of the colours it uses, in their order of appearance."""
        table = []
        if bits_per_pixel <= 8:
            for row in pixels:
                for c in row:
                    if c not in table:
                        table.append(c)
        stride = (width * bits_per_pixel + 31) // 32 * 4
        bits = b""
        for j, row in enumerate(pixels if top_down else reversed(pixels)):
            if bits_per_pixel == 32:
                a = alpha[j if top_down else len(pixels) - 1 - j] if alpha else [0] * width
                line = b"".join(struct.pack("<BBBB", b, g, r, a[i]) for i, (r, g, b) in enumerate(row))
            elif bits_per_pixel == 24:
                line = b"".join(struct.pack("<BBB", b, g, r) for r, g, b in row)
            else:
                value = 0
                for c in row:
                    value = value << bits_per_pixel | table.index(c)
                value <<= stride * 8 - width * bits_per_pixel
                line = value.to_bytes(stride, "big")
            bits += line + b"\0" * (stride - len(line))
        info = struct.pack("<IiiHHIIiiII", 40, width, -height if top_down else height, 1, bits_per_pixel,
                           3 if bitfields else 0, 0, 0, 0, len(table), 0)
        if bitfields:
            info += struct.pack("<III", 0xFF0000, 0xFF00, 0xFF)
        info += b"".join(struct.pack("<BBBB", b, g, r, 0) for r, g, b in table)
        cx, cy = box or (width, height)  # the destination's size, and a BITBLT source's
        head = struct.pack("<4i4iIii6fII", x, y, x + cx - 1, y + cy - 1, x, y, cx, cy,
                           rop, 0, 0, *source_transform, background, 0)
        # EMR_STRETCHBLT adds the source's width and height after the bitmap's place.
        tail = struct.pack("<ii", *source_size) if source_size else b""
        offbmi = 8 + len(head) + 16 + len(tail)
        head += struct.pack("<IIII", offbmi, len(info), offbmi + len(info), len(bits)) + tail
        return self.record(EMR_STRETCHBLT if source_size else EMR_BITBLT, head + info + bits)

    def patblt(self, x, y, width, height, rop=PATCOPY, background=0xFFFFFF):
        """EMR_BITBLT with no bitmap: the current brush through a pattern operation."""
        return self.record(EMR_BITBLT, struct.pack("<4i4iIii6fIIIIII", x, y, x + width - 1, y + height - 1, x, y,
                                                   width, height, rop, 0, 0, 1, 0, 0, 1, 0, 0, background,
                                                   0, 0, 0, 0, 0))

    def comment(self, data):
        return self.record(EMR_COMMENT, struct.pack("<I", len(data)) + data)

    def build(self):
        extensions = self.um is not None
        size = 108 if extensions else 88
        fl, ft, fr, fb = self.frame
        dev_w, dev_h = self.device
        # The bounds, in the reference device's inclusive pixels: the frame by its millimetres.
        bounds = self.bounds or (math.floor(fl * dev_w / (self.mm[0] * 100)), math.floor(ft * dev_h / (self.mm[1] * 100)),
                                 math.ceil(fr * dev_w / (self.mm[0] * 100)), math.ceil(fb * dev_h / (self.mm[1] * 100)))
        head = struct.pack("<II4i4iIIIIHHIIIiiii", EMR_HEADER, size, *bounds, *self.frame, EMF_SIGNATURE,
                           0x10000, 0, len(self.records) + 2, 8, 0, 0, 0, 0, dev_w, dev_h, *self.mm)
        if extensions:
            head += struct.pack("<IIIii", 0, 0, 0, *self.um)  # no pixel format, no OpenGL
        data = bytearray(head + b"".join(self.records) + struct.pack("<5I", EMR_EOF, 20, 0, 16, 20))
        struct.pack_into("<I", data, 48, len(data))
        return bytes(data)


# Reference devices as screens report them: the millimetres are the micrometres rounded, up in
# one direction and down in the other.
WIDE = dict(device=(1366, 768), mm=(482, 271), um=(481894, 271340))
FULL_HD = dict(device=(1920, 1080), mm=(508, 286), um=(508400, 285750))

# 400 × 300 pixels at 96 per inch, in hundredths of a millimetre.
FRAME_W, FRAME_H = 10583, 7938


def device_box(frame, device, mm):
    """The frame in the reference device's pixels, by its millimetres."""
    fl, ft, fr, fb = frame
    return (fl * device[0] / (mm[0] * 100), ft * device[1] / (mm[1] * 100),
            fr * device[0] / (mm[0] * 100), fb * device[1] / (mm[1] * 100))


def checkerboard(left, top, offset, dev):
    """A frame of FRAME_W × FRAME_H at (left, top), its device box covered by 16-pixel squares
    of two colours laid from whole device pixels, so that any shift or stretch of the mapping
    moves their edges. The squares reach one square past the box, which the player cuts."""
    frame = (left, top, left + FRAME_W, top + FRAME_H)
    emf = Emf(frame, **dev)
    x0, y0, x1, y1 = device_box(frame, dev["device"], dev["mm"])
    cell = 16
    gx0, gy0 = (math.floor(x0) // cell - 1) * cell + offset, (math.floor(y0) // cell - 1) * cell + offset
    gx1, gy1 = math.ceil(x1) + cell, math.ceil(y1) + cell
    emf.select(NULL_PEN)
    emf.brush(1, rgb(250, 220, 60)).select(1)
    emf.polygon([(gx0, gy0), (gx1, gy0), (gx1, gy1), (gx0, gy1)])
    emf.brush(2, rgb(40, 80, 190)).select(2)
    for j, y in enumerate(range(gy0, gy1, cell)):
        for i, x in enumerate(range(gx0, gx1, cell)):
            if (i + j) % 2:
                emf.polygon([(x, y), (x + cell, y), (x + cell, y + cell), (x, y + cell)])
    return emf.build()


def office_clip_art(frame, dev, shapes):
    """Clip art as office programs write it: logical units of 0.01 mm in MM_ANISOTROPIC, the
    window on the frame and the viewport on the frame's device pixels, far from the origin."""
    emf = Emf(frame, **dev)
    fl, ft, fr, fb = frame
    x0, y0, x1, y1 = device_box(frame, dev["device"], dev["mm"])
    emf.record(EMR_SAVEDC)
    emf.u32(EMR_SETMAPMODE, MM_ANISOTROPIC)
    emf.pair(EMR_SETWINDOWORGEX, fl, ft).pair(EMR_SETWINDOWEXTEX, fr - fl, fb - ft)
    emf.pair(EMR_SETVIEWPORTORGEX, round(x0), round(y0))
    emf.pair(EMR_SETVIEWPORTEXTEX, round(x1 - x0), round(y1 - y0))
    shapes(emf, fl, ft, fr - fl, fb - ft)
    emf.record(EMR_RESTOREDC, struct.pack("<i", -1))
    return emf.build()


def sun(emf, fl, ft, w, h):
    """A sky box, a sun (an ellipse with a black outline), hills (a bezier path, filled and
    stroked) and a house (polygons with a thick dark outline)."""
    def at(u, v):
        return fl + round(u * w), ft + round(v * h)

    emf.select(NULL_PEN)
    emf.brush(1, rgb(150, 200, 240)).select(1)
    emf.polygon([at(0, 0), at(1, 0), at(1, 1), at(0, 1)])
    emf.pen(2, 0, 0, rgb(0, 0, 0)).select(2)
    emf.brush(3, rgb(250, 200, 30)).select(3)
    emf.ellipse(*at(0.55, 0.08), *at(0.9, 0.37))
    emf.brush(4, rgb(60, 150, 60)).select(4)
    emf.record(EMR_BEGINPATH)
    emf.move_to(*at(0, 0.7))
    emf.beziers(EMR_POLYBEZIERTO, [at(0.25, 0.45), at(0.5, 0.55), at(0.6, 0.65),
                                   at(0.75, 0.8), at(0.9, 0.5), at(1, 0.6)])
    emf.line_to(*at(1, 1))
    emf.line_to(*at(0, 1))
    emf.record(EMR_CLOSEFIGURE).record(EMR_ENDPATH)
    emf.record(EMR_STROKEANDFILLPATH, struct.pack("<4i", 0, 0, -1, -1))
    emf.pen(5, 0, round(w / 60), rgb(90, 40, 20)).select(5)
    emf.brush(6, rgb(200, 70, 50)).select(6)
    emf.polygon([at(0.12, 0.62), at(0.3, 0.45), at(0.48, 0.62), at(0.48, 0.92), at(0.12, 0.92)])
    emf.brush(7, rgb(250, 250, 240)).select(7)
    emf.polygon([at(0.22, 0.7), at(0.3, 0.7), at(0.3, 0.92), at(0.22, 0.92)])


def badge(emf, fl, ft, w, h):
    """A ring of wedges around a disc, with a thin black outline, and a star in even-odd fill."""
    def at(u, v):
        return fl + round(u * w), ft + round(v * h)

    emf.pen(1, 0, 0, rgb(0, 0, 0)).select(1)
    colours = [rgb(220, 40, 40), rgb(240, 160, 20), rgb(40, 160, 70), rgb(30, 90, 200)]
    for k in range(12):
        a0, a1 = 2 * math.pi * k / 12, 2 * math.pi * (k + 1) / 12
        emf.brush(2, colours[k % 4]).select(2)
        emf.polygon([at(0.5, 0.5), at(0.5 + 0.45 * math.cos(a0), 0.5 + 0.45 * math.sin(a0)),
                     at(0.5 + 0.45 * math.cos(a1), 0.5 + 0.45 * math.sin(a1))])
        emf.select(BLACK_BRUSH).delete(2)
    emf.brush(3, rgb(255, 255, 255)).select(3)
    emf.ellipse(*at(0.25, 0.25), *at(0.75, 0.75))
    emf.u32(EMR_SETPOLYFILLMODE, 1)  # ALTERNATE
    emf.brush(4, rgb(120, 40, 160)).select(4)
    emf.polygon([at(0.5 + 0.22 * math.sin(4 * math.pi * k / 5), 0.5 - 0.22 * math.cos(4 * math.pi * k / 5))
                 for k in range(5)])


# ---- The 32 × 9 icon: each record family on its own, then all together ----

ICON_FRAME = (0, 0, 847, 238)  # 32 × 9 pixels at 96 per inch
ICON_DEVICE = dict(device=(1920, 1080), mm=(508, 286), um=(508400, 285750))


def icon(draw):
    # The icon's own device pixels: 0.01 mm × 1920 / 50800.
    emf = Emf(ICON_FRAME, **ICON_DEVICE, bounds=(0, 0, 31, 8))
    draw(emf)
    return emf.build()


def icon_shapes_path(emf):
    """Two rounded shapes as a bezier path: a capsule and a drop."""
    emf.record(EMR_BEGINPATH)
    emf.move_to(3, 1)
    emf.beziers(EMR_POLYBEZIERTO16, [(0, 1), (0, 8), (3, 8), (8, 8), (8, 8), (13, 8),
                                     (16, 8), (16, 1), (13, 1), (8, 1), (8, 1), (3, 1)])
    emf.record(EMR_CLOSEFIGURE)
    emf.move_to(24, 0)
    emf.beziers(EMR_POLYBEZIERTO16, [(30, 6), (28, 9), (24, 9), (20, 9), (18, 6), (24, 0)])
    emf.record(EMR_CLOSEFIGURE).record(EMR_ENDPATH)


def icon_bitmap():
    """A grey capsule and drop with a red dot, on white: 24 × 9 pixels."""
    grey, red, white = (128, 128, 128), (230, 30, 30), (255, 255, 255)
    rows = []
    for y in range(9):
        row = []
        for x in range(24):
            inside = 1 <= y <= 7 and 1 <= x <= 14 or (x - 19) ** 2 + (y - 5) ** 2 <= 12
            dot = (x - 19) ** 2 + (y - 5) ** 2 <= 2
            row.append(red if dot else grey if inside else white)
        rows.append(row)
    return rows


def emfplus_comment():
    """An EMF+ header record and an EmfPlusFillRects in a red solid colour, inside EMR_COMMENT:
    a dual file's EMF+ half, which the GDI player passes over."""
    header = struct.pack("<HHIIIIII", 0x4001, 1, 28, 16, 0xDBC01002, 1, 96, 96)  # EmfPlusHeader, dual
    fill = struct.pack("<HHII", 0x400A, 0xC000, 28, 16) + struct.pack("<II", 0xFFFF0000, 1) + struct.pack("<hhhh", 0, 0, 32, 9)
    end = struct.pack("<HHII", 0x4002, 0, 12, 0)
    return b"EMF+" + header + fill + end


def icon_emfplus(emf):
    emf.comment(emfplus_comment())
    emf.select(NULL_PEN).select(BLACK_BRUSH)
    emf.polygon16([(1, 1), (15, 1), (15, 8), (1, 8)])


def icon_clip_path(emf):
    icon_shapes_path(emf)
    emf.record(EMR_SELECTCLIPPATH, struct.pack("<I", RGN_COPY))
    emf.select(NULL_PEN).select(BLACK_BRUSH)
    emf.polygon16([(0, 0), (33, 0), (33, 10), (0, 10)])


def icon_bezier_fill(emf):
    icon_shapes_path(emf)
    emf.select(NULL_PEN).select(BLACK_BRUSH)
    emf.record(EMR_FILLPATH, struct.pack("<4i", 0, 0, -1, -1))


def icon_bitblt(emf):
    emf.bitblt(4, 0, 24, 9, icon_bitmap())


def icon_bitblt_depths(emf):
    emf.bitblt(4, 0, 24, 9, icon_bitmap(), bits_per_pixel=24)


def icon_bitblt_palette(emf):
    emf.bitblt(4, 0, 24, 9, icon_bitmap(), bits_per_pixel=8)


def icon_bitblt_mono(emf):
    grey_only = [[(128, 128, 128) if c != (255, 255, 255) else c for c in row] for row in icon_bitmap()]
    emf.bitblt(4, 0, 24, 9, grey_only, bits_per_pixel=1)


def icon_bitblt_alpha(emf):
    """Black shapes and a red dot as premultiplied pixels with their coverage as alpha, the
    rest transparent black, top-down and with bit masks, as rasterized icons are stored."""
    rows = icon_bitmap()
    alpha = [[0 if c == (255, 255, 255) else 255 for c in row] for row in rows]
    black = [[(0, 0, 0) if c != (230, 30, 30) else c for c in row] for row in rows]
    emf.bitblt(4, 0, 24, 9, black, alpha=alpha, top_down=True, bitfields=True)


def icon_source_moved(emf):
    """A 16 × 6 source rectangle moved by the source transform 6 across and 2 down, inside the
    bitmap."""
    emf.bitblt(4, 0, 24, 9, icon_bitmap(), source_transform=(1, 0, 0, 1, 6, 2), box=(16, 6))


def icon_source_halved(emf):
    """The source rectangle halved by the source transform: its top-left quarter fills the box."""
    emf.bitblt(4, 0, 24, 9, icon_bitmap(), source_transform=(0.5, 0, 0, 0.5, 0, 0))


def icon_source_doubled(emf):
    """EMR_STRETCHBLT of a 12 × 4 source rectangle that the source transform doubles onto a
    24 × 8 box: one bitmap pixel to one device pixel."""
    emf.bitblt(4, 0, 24, 9, icon_bitmap(), source_transform=(2, 0, 0, 2, 0, 0), source_size=(12, 4),
               box=(24, 8))


def path_still_open(emf, use):
    """A box recorded into a path, used while the path bracket is open (which the player must
    refuse, keeping the path), then after it is closed in red."""
    emf.record(EMR_BEGINPATH)
    emf.polygon16([(1, 1), (15, 1), (15, 8), (1, 8)])
    emf.pen(1, 0, 0, rgb(0, 0, 0)).select(1)
    emf.select(BLACK_BRUSH)
    use(emf)
    emf.record(EMR_ENDPATH)
    emf.pen(2, 0, 0, rgb(230, 30, 30)).select(2)
    emf.brush(3, rgb(230, 30, 30)).select(3)
    use(emf)


def icon_open_path_fill(emf):
    path_still_open(emf, lambda e: e.record(EMR_FILLPATH, struct.pack("<4i", 0, 0, -1, -1)))


def icon_open_path_stroke(emf):
    path_still_open(emf, lambda e: e.record(EMR_STROKEPATH, struct.pack("<4i", 0, 0, -1, -1)))
    emf.move_to(20, 2)
    emf.line_to(30, 2)  # the path is used up: this line is drawn on its own
    path_still_open(emf, lambda e: e.record(EMR_STROKEANDFILLPATH, struct.pack("<4i", 0, 0, -1, -1)))


def icon_open_path_clip(emf):
    """The clip path selected while the bracket is open is refused: the black box then covers
    the whole picture; selected after it is closed, it cuts the second box."""
    emf.record(EMR_BEGINPATH)
    emf.polygon16([(1, 1), (15, 1), (15, 8), (1, 8)])
    emf.record(EMR_SELECTCLIPPATH, struct.pack("<I", RGN_COPY))
    emf.record(EMR_ENDPATH)
    emf.select(NULL_PEN).select(BLACK_BRUSH)
    emf.polygon16([(0, 0), (33, 0), (33, 10), (0, 10)])
    emf.record(EMR_SELECTCLIPPATH, struct.pack("<I", RGN_COPY))
    emf.brush(1, rgb(230, 30, 30)).select(1)
    emf.polygon16([(0, 0), (33, 0), (33, 10), (0, 10)])


def icon_patblt_clip(emf):
    emf.record(EMR_SAVEDC)
    icon_shapes_path(emf)
    emf.record(EMR_SELECTCLIPPATH, struct.pack("<I", RGN_AND))
    emf.brush(1, rgb(128, 128, 128)).select(1)
    emf.patblt(0, 0, 32, 9)
    emf.record(EMR_RESTOREDC, struct.pack("<i", -1))


def icon_all(emf):
    emf.comment(emfplus_comment())
    emf.record(EMR_SAVEDC)
    icon_shapes_path(emf)
    emf.record(EMR_SELECTCLIPPATH, struct.pack("<I", RGN_COPY))
    emf.bitblt(4, 0, 24, 9, icon_bitmap())
    emf.record(EMR_RESTOREDC, struct.pack("<i", -1))
    icon_shapes_path(emf)
    emf.select(NULL_PEN).select(BLACK_BRUSH)
    emf.record(EMR_FILLPATH, struct.pack("<4i", 0, 0, -1, -1))


FOUR_METRES = 400000

files = {
    "frame_origin_wide.emf": checkerboard(0, 0, 0, WIDE),
    "frame_origin_full_hd.emf": checkerboard(0, 0, 0, FULL_HD),
    "frame_50px_wide.emf": checkerboard(1323, 1323, 5, WIDE),
    "frame_50px_full_hd.emf": checkerboard(1323, 1323, 5, FULL_HD),
    "frame_4m_wide.emf": checkerboard(FOUR_METRES, FOUR_METRES, 3, WIDE),
    "frame_4m_full_hd.emf": checkerboard(FOUR_METRES, FOUR_METRES, 3, FULL_HD),
    "office_sun_far.emf": office_clip_art((423300, 423300, 423300 + 2963, 423300 + 3572), WIDE, sun),
    "office_badge_far.emf": office_clip_art((-251000, 318000, -251000 + 4233, 318000 + 3175), FULL_HD, badge),
    "icon_emfplus.emf": icon(icon_emfplus),
    "icon_clip_path.emf": icon(icon_clip_path),
    "icon_bezier_fill.emf": icon(icon_bezier_fill),
    "icon_bitblt.emf": icon(icon_bitblt),
    "icon_bitblt_24.emf": icon(icon_bitblt_depths),
    "icon_bitblt_8.emf": icon(icon_bitblt_palette),
    "icon_bitblt_1.emf": icon(icon_bitblt_mono),
    "icon_bitblt_alpha.emf": icon(icon_bitblt_alpha),
    "icon_patblt_clip.emf": icon(icon_patblt_clip),
    "icon_source_moved.emf": icon(icon_source_moved),
    "icon_source_halved.emf": icon(icon_source_halved),
    "icon_source_doubled.emf": icon(icon_source_doubled),
    "icon_open_path_fill.emf": icon(icon_open_path_fill),
    "icon_open_path_stroke.emf": icon(icon_open_path_stroke),
    "icon_open_path_clip.emf": icon(icon_open_path_clip),
    "icon_all.emf": icon(icon_all),
}
for name, data in files.items():
    with open(name, "wb") as f:
        f.write(data)
