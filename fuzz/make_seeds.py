#!/usr/bin/env python3
"""Writes small, valid pictures for the parts of the readers that the picture corpora do not
use, as seeds for the fuzz targets: enhanced and placeable metafiles built record by record
(fuzz/seeds/emf, fuzz/seeds/wmf), JPEG files in CMYK and YCCK, with too many scans or a frame
too large (fuzz/seeds/jpeg), OS/2 bitmaps with run lengths (fuzz/seeds/bmp), and a copy of each
for the load target, its first byte picking the extension (fuzz/seeds/load).

    /usr/bin/python3 fuzz/make_seeds.py

The JPEG files need cjpeg, jpegtran and a C compiler with libjpeg (Debian's libjpeg-turbo-progs
and libjpeg-dev). The output is the same on every run.
"""
import os
import shutil
import struct
import subprocess
import tempfile
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
SEEDS = os.path.join(HERE, "seeds")

# ---------------------------------------------------------------- device-independent bitmaps


def stride(width, bits):
    return (width * bits + 31) // 32 * 4


def info_header(width, height, bits, compression=0, colors_used=0, image_size=0):
    """BITMAPINFOHEADER, 40 bytes."""
    return struct.pack("<IiiHHIIiiII", 40, width, height, 1, bits, compression, image_size,
                       2835, 2835, colors_used, 0)


def core_header(width, height, bits):
    """BITMAPCOREHEADER, 12 bytes."""
    return struct.pack("<IHHHH", 12, width, height, 1, bits)


def rgbquads(colors):
    return b"".join(struct.pack("<4B", b, g, r, 0) for r, g, b in colors)


def rgbtriples(colors):
    return b"".join(struct.pack("<3B", b, g, r) for r, g, b in colors)


def rows(width, height, bits, pixel):
    """Plain rows, bottom-up, of pixel(x, y) values packed at `bits` per pixel."""
    out = bytearray()
    for y in reversed(range(height)):
        row = bytearray()
        if bits >= 8:
            for x in range(width):
                v = pixel(x, y)
                row += v.to_bytes(bits // 8, "little")
        else:
            acc, n = 0, 0
            for x in range(width):
                acc = (acc << bits) | pixel(x, y)
                n += bits
                if n == 8:
                    row.append(acc)
                    acc, n = 0, 0
            if n:
                row.append(acc << (8 - n))
        row += bytes(stride(width, bits) - len(row))
        out += row
    return bytes(out)


GREYS = [(i * 17, i * 17, i * 17) for i in range(16)]
PALETTE8 = [((i * 37) & 255, (i * 91) & 255, (i * 53) & 255) for i in range(256)]


def dib24(width=8, height=8):
    return info_header(width, height, 24), rows(
        width, height, 24, lambda x, y: (x * 30) | (y * 30) << 8 | ((x ^ y) * 20) << 16)


def dib32_alpha(width=8, height=8):
    """32 bits with alpha: some colours above their alpha, as producers that do not
    premultiply write them."""
    return info_header(width, height, 32), rows(
        width, height, 32, lambda x, y: 0x80 | 0xC0 << 8 | 0xFF << 16 | (x * 32) << 24)


def dib8(width=8, height=8, count=256):
    return (info_header(width, height, 8, colors_used=count) + rgbquads(PALETTE8[:count]),
            rows(width, height, 8, lambda x, y: (x + 8 * y) % count))


def dib1(width=8, height=8, table=True, core=False):
    pixel = lambda x, y: (x + y) & 1  # noqa: E731
    if core:
        return core_header(width, height, 1) + rgbtriples([(0, 0, 0), (255, 255, 255)]), rows(
            width, height, 1, pixel)
    colors = rgbquads([(200, 0, 0), (0, 0, 200)]) if table else b""
    return info_header(width, height, 1, colors_used=2 if table else 0) + colors, rows(
        width, height, 1, pixel)


def dib_pal_indices(width=8, height=8, count=16):
    """DIB_PAL_COLORS: 16-bit indices into the selected palette; the last ones point past the
    end of any palette here."""
    table = b"".join(struct.pack("<H", i if i < count - 2 else 900 + i) for i in range(count))
    return info_header(width, height, 4, colors_used=count) + table, rows(
        width, height, 4, lambda x, y: (x + y) % count)


def rle8(width=8, height=8):
    """BI_RLE8: runs, an absolute run, a delta and the end of a line and of the bitmap."""
    data = bytes([4, 1, 0, 4, 3, 4, 5, 6, 0, 0,         # row 0: a run, then an absolute run
                  8, 7, 0, 0,                          # row 1
                  0, 2, 2, 1, 3, 9, 0, 0,              # a delta of (2, 1), a run
                  0, 1])
    return info_header(width, height, 8, compression=1, colors_used=16,
                       image_size=len(data)) + rgbquads(GREYS), data


def rle4(width=8, height=8):
    data = bytes([8, 0x12, 0, 0, 0, 4, 0x34, 0x56, 0, 0, 0, 2, 1, 2, 4, 0x78, 0, 1])
    return info_header(width, height, 4, compression=2, colors_used=16,
                       image_size=len(data)) + rgbquads(GREYS), data


def png_bytes(width=4, height=4):
    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(
            ">I", zlib.crc32(kind + body) & 0xFFFFFFFF)
    raw = b"".join(b"\0" + bytes(v for x in range(width) for v in (x * 60, y * 60, 128))
                   for y in range(height))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))


# ---------------------------------------------------------------- enhanced metafiles

EMF_SIZE = 100  # pixels each way: frame 0..2646 hundredths of a millimetre at 96 per inch


# EMF record types ([MS-EMF] 2.1.1 RecordType) that the seeds write.
EMR_POLYLINE = 4
EMR_SETWINDOWEXTEX = 9
EMR_SETVIEWPORTEXTEX = 11
EMR_EOF = 14
EMR_SETPIXELV = 15
EMR_SETMAPMODE = 17
EMR_OFFSETCLIPRGN = 26
EMR_MOVETOEX = 27
EMR_EXCLUDECLIPRECT = 29
EMR_SCALEVIEWPORTEXTEX = 31
EMR_SCALEWINDOWEXTEX = 32
EMR_SAVEDC = 33
EMR_RESTOREDC = 34
EMR_SETWORLDTRANSFORM = 35
EMR_MODIFYWORLDTRANSFORM = 36
EMR_SELECTOBJECT = 37
EMR_CREATEPEN = 38
EMR_CREATEBRUSHINDIRECT = 39
EMR_DELETEOBJECT = 40
EMR_ANGLEARC = 41
EMR_ELLIPSE = 42
EMR_RECTANGLE = 43
EMR_SELECTPALETTE = 48
EMR_CREATEPALETTE = 49
EMR_SETPALETTEENTRIES = 50
EMR_REALIZEPALETTE = 52
EMR_LINETO = 54
EMR_POLYDRAW = 56
EMR_BEGINPATH = 59
EMR_ENDPATH = 60
EMR_FILLPATH = 62
EMR_STROKEPATH = 64
EMR_SELECTCLIPPATH = 67
EMR_FILLRGN = 71
EMR_FRAMERGN = 72
EMR_INVERTRGN = 73
EMR_PAINTRGN = 74
EMR_EXTSELECTCLIPRGN = 75
EMR_BITBLT = 76
EMR_STRETCHBLT = 77
EMR_MASKBLT = 78
EMR_PLGBLT = 79
EMR_SETDIBITSTODEVICE = 80
EMR_STRETCHDIBITS = 81
EMR_EXTCREATEFONTINDIRECTW = 82
EMR_EXTTEXTOUTA = 83
EMR_POLYDRAW16 = 92
EMR_CREATEMONOBRUSH = 93
EMR_CREATEDIBPATTERNBRUSHPT = 94
EMR_EXTCREATEPEN = 95
EMR_POLYTEXTOUTA = 96
EMR_SMALLTEXTOUT = 108
EMR_ALPHABLEND = 114
EMR_TRANSPARENTBLT = 116


def emr(kind, payload=b""):
    payload += bytes(-len(payload) % 4)
    return struct.pack("<II", kind, 8 + len(payload)) + payload


def emf(*records, handles=16):
    body = b"".join(records) + emr(EMR_EOF, struct.pack("<III", 0, 16, 20))
    count = len(records) + 2
    head = struct.pack("<II4i4iIIIIHHIII2i2i", 1, 88, 0, 0, EMF_SIZE - 1, EMF_SIZE - 1,
                       0, 0, 2646, 2646, 0x464D4520, 0x10000, 88 + len(body), count, handles, 0,
                       0, 0, 0, 960, 960, 254, 254)
    return head + body


def rect(l, t, r, b):
    return struct.pack("<4i", l, t, r, b)


def xform(m11=1.0, m12=0.0, m21=0.0, m22=1.0, dx=0.0, dy=0.0):
    return struct.pack("<6f", m11, m12, m21, m22, dx, dy)


def colorref(r, g, b):
    return struct.pack("<4B", r, g, b, 0)


STOCK = 0x80000000


def select(index):
    return emr(EMR_SELECTOBJECT, struct.pack("<I", index))


def delete(index):
    return emr(EMR_DELETEOBJECT, struct.pack("<I", index))


def brush(index, color=(0, 128, 255), style=0, hatch=0):
    return emr(EMR_CREATEBRUSHINDIRECT, struct.pack("<II", index, style) + colorref(*color) + struct.pack("<I", hatch))


def pen(index, color=(0, 0, 0), width=1, style=0):
    return emr(EMR_CREATEPEN, struct.pack("<IIii", index, style, width, 0) + colorref(*color))


def rectangle(l, t, r, b):
    return emr(EMR_RECTANGLE, rect(l, t, r, b))


def save():
    return emr(EMR_SAVEDC)


def restore(level=-1):
    return emr(EMR_RESTOREDC, struct.pack("<i", level))


def rop3(code):
    """The raster operation codes as Windows defines them, by their index byte."""
    return {0x00: 0x00000042, 0xFF: 0x00FF0062, 0xAA: 0x00AA0029, 0x55: 0x00550009,
            0xEE: 0x00EE0086, 0x88: 0x008800C6, 0x66: 0x00660046, 0x5A: 0x005A0049,
            0x33: 0x00330008, 0xCC: 0x00CC0020, 0xF0: 0x00F00021}[code]


ALL_ROPS = [0xCC, 0x33, 0x00, 0xFF, 0xAA, 0x55, 0xEE, 0x88, 0x66, 0x5A, 0xF0]


def bitblt(dest, rop, dib=None, src=(0, 0), kind=EMR_BITBLT, src_size=None, usage=0, transform=None):
    """BITBLT (76), STRETCHBLT (77), ALPHABLEND (114), TRANSPARENTBLT (116)."""
    x, y, cx, cy = dest
    fixed = 100 if kind == EMR_BITBLT else 108
    info, bits = dib if dib else (b"", b"")
    params = (rect(x, y, x + cx, y + cy) + struct.pack("<4iI2i", x, y, cx, cy, rop, *src)
              + (transform or xform()) + struct.pack("<II", 0, usage)
              + struct.pack("<4I", fixed if info else 0, len(info), fixed + len(info) if info else 0,
                            len(bits)))
    if kind != EMR_BITBLT:
        w, h = src_size or (cx, cy)
        params += struct.pack("<2i", w, h)
    return emr(kind, params + info + bits)


def bitmap_and_mask(at, dib, mask):
    """The offsets and sizes of a blit's source bitmap and mask placed from byte `at` of the
    record on (zeros for one that is absent), and the bytes that follow the fixed part."""
    info, bits = dib if dib else (b"", b"")
    minfo, mbits = mask if mask else (b"", b"")
    offs = [at, len(info), at + len(info), len(bits)] if info else [0, 0, 0, 0]
    at += len(info) + len(bits)
    moffs = [at, len(minfo), at + len(minfo), len(mbits)] if minfo else [0, 0, 0, 0]
    return offs, moffs, info + bits + minfo + mbits


def maskblt(dest, rop4, dib=None, mask=None, src=(0, 0), mask_at=(0, 0), usage=0):
    x, y, cx, cy = dest
    offs, moffs, payload = bitmap_and_mask(128, dib, mask)
    params = (rect(x, y, x + cx, y + cy) + struct.pack("<4iI2i", x, y, cx, cy, rop4, *src) + xform()
              + struct.pack("<II4I", 0, usage, *offs) + struct.pack("<2iI4I", *mask_at, 0, *moffs))
    return emr(EMR_MASKBLT, params + payload)


def plgblt(corners, src, dib=None, mask=None, mask_at=(0, 0)):
    offs, moffs, payload = bitmap_and_mask(140, dib, mask)
    xs = [p[0] for p in corners]
    ys = [p[1] for p in corners]
    params = (rect(min(xs), min(ys), max(xs), max(ys)) + b"".join(struct.pack("<2i", *p) for p in corners)
              + struct.pack("<4i", *src) + xform() + struct.pack("<II4I", 0, 0, *offs)
              + struct.pack("<2iI4I", *mask_at, 0, *moffs))
    return emr(EMR_PLGBLT, params + payload)


def setdibits(dest, src, dib, start, scans, usage=0):
    info, bits = dib
    x, y = dest
    sx, sy, cx, cy = src
    params = (rect(x, y, x + cx, y + cy) + struct.pack("<6i", x, y, sx, sy, cx, cy)
              + struct.pack("<4I", 76, len(info), 76 + len(info), len(bits))
              + struct.pack("<3I", usage, start, scans))
    return emr(EMR_SETDIBITSTODEVICE, params + info + bits)


def stretchdibits(dest, src, dib, rop=0x00CC0020, usage=0):
    info, bits = dib
    x, y, cx, cy = dest
    sx, sy, scx, scy = src
    params = (rect(x, y, x + cx, y + cy) + struct.pack("<6i", x, y, sx, sy, scx, scy)
              + struct.pack("<4I", 80, len(info), 80 + len(info), len(bits))
              + struct.pack("<II2i", usage, rop, cx, cy))
    return emr(EMR_STRETCHDIBITS, params + info + bits)


def palette(index, colors):
    return emr(EMR_CREATEPALETTE, struct.pack("<IHH", index, 0x300, len(colors))
               + b"".join(struct.pack("<4B", r, g, b, 0) for r, g, b in colors))


def region_data(rects):
    l = min(r[0] for r in rects)
    t = min(r[1] for r in rects)
    r_ = max(r[2] for r in rects)
    b = max(r[3] for r in rects)
    return (struct.pack("<4I", 32, 1, len(rects), 16 * len(rects)) + rect(l, t, r_, b)
            + b"".join(rect(*each) for each in rects))


def clip_region(mode, rects=None):
    data = region_data(rects) if rects else b""
    return emr(EMR_EXTSELECTCLIPRGN, struct.pack("<II", len(data), mode) + data)


def font(index, charset, height=-14, face="Arial", escapement=0, weight=400):
    name = face.encode("utf-16-le")[:62]
    name += bytes(64 - len(name))
    return emr(EMR_EXTCREATEFONTINDIRECTW, struct.pack("<I5i8B", index, height, 0, escapement, escapement, weight,
                               0, 0, 0, charset, 0, 0, 0, 0) + name)


def exttextouta(at, text, dx=True, options=0, kind=EMR_EXTTEXTOUTA, box=None):
    """EXTTEXTOUTA (83) or W (84) with one advance per byte (or per UTF-16 unit)."""
    raw = text if kind == EMR_EXTTEXTOUTA else text.encode("utf-16-le")
    chars = len(raw) if kind == EMR_EXTTEXTOUTA else len(raw) // 2
    fixed = 76
    string_at = fixed
    padded = raw + bytes(-len(raw) % 4)
    dx_at = string_at + len(padded) if dx else 0
    advances = struct.pack(f"<{chars}i", *([7] * chars)) if dx else b""
    params = (rect(0, 0, EMF_SIZE, EMF_SIZE) + struct.pack("<Iff", 1, 1.0, 1.0)
              + struct.pack("<2iIII", *at, chars, string_at, options) + rect(*(box or (0, 0, 0, 0)))
              + struct.pack("<I", dx_at))
    return emr(kind, params + padded + advances)


def smalltextout(at, raw, options=0x200 | 0x100):
    return emr(EMR_SMALLTEXTOUT, struct.pack("<2iIII2f", *at, len(raw), options, 1, 1.0, 1.0) + raw)


def polytextouta(texts):
    fixed = 8 + 16 + 12 + 4 + 40 * len(texts)
    tail = b""
    items = b""
    for at, raw in texts:
        string_at = fixed + len(tail)
        tail += raw + bytes(-len(raw) % 4)
        items += struct.pack("<2iIII", *at, len(raw), string_at, 0x100) + struct.pack("<I", 0)
    # With ETO_NO_RECT each EMRTEXT has no rectangle: 24 bytes, not 40; the count check uses
    # 40, so the items are padded to that size at the end.
    params = rect(0, 0, EMF_SIZE, EMF_SIZE) + struct.pack("<Iff", 1, 1.0, 1.0) + struct.pack("<I", len(texts))
    return emr(EMR_POLYTEXTOUTA, params + items + bytes(16 * len(texts)) + tail)


def poly(kind, points, small=False):
    fmt = "<2h" if small else "<2i"
    return emr(kind, rect(0, 0, EMF_SIZE, EMF_SIZE) + struct.pack("<I", len(points))
               + b"".join(struct.pack(fmt, *p) for p in points))


def polydraw(points, types, small=False):
    fmt = "<2h" if small else "<2i"
    return emr(EMR_POLYDRAW16 if small else EMR_POLYDRAW, rect(0, 0, EMF_SIZE, EMF_SIZE) + struct.pack("<I", len(points))
               + b"".join(struct.pack(fmt, *p) for p in points) + bytes(types))


def angle_arc(centre, radius, start, sweep):
    return emr(EMR_ANGLEARC, struct.pack("<2iIff", *centre, radius, start, sweep))


def moveto(x, y):
    return emr(EMR_MOVETOEX, struct.pack("<2i", x, y))


def lineto(x, y):
    return emr(EMR_LINETO, struct.pack("<2i", x, y))


def extcreatepen(index, style, width, brush_style=0, color=(0, 0, 0), hatch=0, dashes=(), dib=None,
                 claimed=None):
    info, bits = dib if dib else (b"", b"")
    fixed = 8 + 4 + 16 + 24 + 4 * len(dashes)
    offs = [fixed, len(info), fixed + len(info), len(bits)] if info else [0, 0, 0, 0]
    count = len(dashes) if claimed is None else claimed
    return emr(EMR_EXTCREATEPEN, struct.pack("<I4I", index, *offs) + struct.pack("<III", style, width, brush_style)
               + colorref(*color) + struct.pack("<II", hatch, count)
               + b"".join(struct.pack("<I", d) for d in dashes) + info + bits)


def pattern_brush(index, dib, usage=0, kind=EMR_CREATEDIBPATTERNBRUSHPT):
    info, bits = dib
    offsets = struct.pack("<4I", 32, len(info), 32 + len(info), len(bits))
    return emr(kind, struct.pack("<II", index, usage) + offsets + info + bits)


def diagonal():
    """A few shapes that show what the current pen, brush, transform and clip do."""
    return (rectangle(10, 10, 60, 50) + emr(EMR_ELLIPSE, rect(30, 30, 90, 80))
            + poly(EMR_POLYLINE, [(0, 0), (99, 99), (0, 99)]))


def emf_files():
    files = {}
    src = dib24()
    mono_mask = dib1(table=True)
    small_mask = dib1(4, 4, table=True)
    core_mask = dib1(core=True)

    # MASKBLT: each raster operation as foreground and as background, masks with a table, with
    # a 12-byte header, smaller than the source (it repeats), none at all, and no source.
    rec = []
    for i, fore in enumerate(ALL_ROPS):
        back = ALL_ROPS[(i + 3) % len(ALL_ROPS)]
        rop4 = ((rop3(back) << 8) & 0xFF000000) | rop3(fore)
        mask = [mono_mask, small_mask, core_mask][i % 3]
        rec.append(maskblt((5 + 8 * i, 5, 8, 8), rop4, src, mask, mask_at=(i % 4, 1)))
    rec.append(maskblt((5, 40, 16, 16), 0xCCCC0020, src, None))
    rec.append(maskblt((30, 40, 16, 16), 0xCCF00021, None, None))
    rec.append(maskblt((50, 40, 8, 8), 0x66CC0020, src, dib1(table=False)))
    files["emr_maskblt.emf"] = emf(brush(1), select(1), *rec)

    # PLGBLT: a sheared and a rotated target, with and without a mask, and without a source.
    files["emr_plgblt.emf"] = emf(
        plgblt([(10, 10), (40, 20), (5, 50)], (0, 0, 8, 8), src, mono_mask, (1, 1)),
        plgblt([(60, 10), (90, 10), (60, 40)], (2, 2, 6, 6), src),
        plgblt([(60, 60), (90, 90), (40, 80)], (0, 0, 8, 8), src, small_mask),
        plgblt([(0, 0), (10, 0), (0, 10)], (0, 0, 8, 8)))

    # SETDIBITSTODEVICE: all lines, fewer scan lines than the height, a top-down bitmap and a
    # 12-byte header (whose height is not cut); also through the palette.
    top_down_info, top_down_bits = info_header(8, -8, 24), dib24()[1]
    core = core_header(8, 8, 8) + rgbtriples(PALETTE8), rows(8, 8, 8, lambda x, y: x * y)
    files["emr_setdibitstodevice.emf"] = emf(
        setdibits((10, 10), (0, 0, 8, 8), src, 0, 8),
        setdibits((30, 10), (0, 0, 8, 4), (src[0], src[1][:4 * stride(8, 24)]), 0, 4),
        setdibits((50, 10), (0, 0, 8, 8), (top_down_info, top_down_bits), 0, 3),
        setdibits((70, 10), (0, 0, 8, 8), core, 0, 8),
        palette(1, PALETTE8[:20]), emr(EMR_SELECTPALETTE, struct.pack("<I", 1)),
        setdibits((10, 50), (0, 0, 8, 8), dib_pal_indices(), 0, 8, usage=1))

    # Blits with a source bitmap under every raster operation, pattern blits (no source)
    # under every one with a hatched brush, stretches, alpha blends with and without the
    # bitmap's alpha and with a constant alpha, transparent blits.
    rec = [brush(1, style=2, hatch=3), select(1)]
    for i, code in enumerate(ALL_ROPS):
        rec.append(bitblt((2 + 9 * i, 2, 8, 8), rop3(code), src))
        rec.append(bitblt((2 + 9 * i, 12, 8, 8), rop3(code)))
        rec.append(bitblt((2 + 9 * i, 22, 9, 9), rop3(code), dib8(), kind=EMR_STRETCHBLT, src_size=(6, 6)))
        rec.append(stretchdibits((2 + 9 * i, 32, 8, 8), (0, 0, 8, 8), dib1(), rop3(code)))
    rec.append(bitblt((2, 42, 16, 16), 0x01FF0000, dib32_alpha(), kind=EMR_ALPHABLEND, transform=xform(2, 0, 0, 2)))
    rec.append(bitblt((20, 42, 16, 16), 0x00800000, dib32_alpha(), kind=EMR_ALPHABLEND))
    rec.append(bitblt((40, 42, 16, 16), 0x01400000, dib32_alpha(), kind=EMR_ALPHABLEND, src_size=(4, 4)))
    rec.append(bitblt((60, 42, 16, 16), 0x00FF0000, src, kind=EMR_ALPHABLEND))
    rec.append(bitblt((2, 62, 16, 16), 37 | 91 << 8 | 53 << 16, dib8(), kind=EMR_TRANSPARENTBLT))
    rec.append(bitblt((20, 62, 16, 16), 0x00000000, dib1(), kind=EMR_TRANSPARENTBLT))
    rec.append(bitblt((40, 62, 16, 16), rop3(0xCC), src, src=(20, 20)))  # the source lies outside
    files["emr_blit_raster_ops.emf"] = emf(*rec)

    # Bitmaps of every kind a metafile holds: DIB_PAL_COLORS tables (default palette, then a
    # selected one), 1-bit without a table, a 12-byte header, run lengths, 16 and 32 bits with
    # masks, embedded PNG and JPEG streams, a short colour table, and bitmaps that cannot be
    # read (in pattern brushes, which keep playing).
    bf16 = (struct.pack("<IiiHHIIiiII", 40, 8, 8, 1, 16, 3, 0, 0, 0, 0, 0)
            + struct.pack("<3I", 0xF800, 0x07E0, 0x001F),
            rows(8, 8, 16, lambda x, y: x * 0x0841 + y * 0x1000))
    png = png_bytes()
    png_dib = struct.pack("<IiiHHIIiiII", 40, 4, 4, 1, 0, 5, len(png), 0, 0, 0, 0), png
    jpg_dib = struct.pack("<IiiHHIIiiII", 40, 4, 4, 1, 0, 4, 4, 0, 0, 0, 0), b"\xff\xd8\xff\xd9"
    bad_depth = struct.pack("<IiiHHIIiiII", 40, 8, 8, 1, 7, 0, 0, 0, 0, 0, 0), bytes(64)
    short_table = (info_header(8, 8, 8, colors_used=256) + rgbquads(PALETTE8[:4]),
                   rows(8, 8, 8, lambda x, y: x % 4))
    kinds = [dib_pal_indices(), dib1(table=False), dib1(core=True), rle8(), rle4(), bf16, dib32_alpha(),
             png_dib, jpg_dib, short_table]
    rec = []
    for i, d in enumerate(kinds):
        rec.append(stretchdibits((2 + 10 * (i % 9), 2 + 10 * (i // 9), 9, 9), (0, 0, 4, 4), d,
                                 usage=1 if i == 0 else 0))
    rec += [palette(3, [(255, 0, 0), (0, 255, 0), (0, 0, 255)] * 5), emr(EMR_SELECTPALETTE, struct.pack("<I", 3)),
            stretchdibits((2, 30, 20, 20), (0, 0, 8, 8), dib_pal_indices(), usage=1),
            bitblt((30, 30, 8, 8), rop3(0xCC), dib_pal_indices(), usage=1),
            pattern_brush(4, bad_depth), select(4), rectangle(40, 40, 60, 60),
            pattern_brush(5, dib_pal_indices(), usage=1), select(5), rectangle(60, 40, 80, 60),
            pattern_brush(6, dib1(), kind=EMR_CREATEMONOBRUSH), select(6), rectangle(60, 60, 80, 80),
            pattern_brush(7, (b"\x28", b"")), select(7), rectangle(80, 60, 99, 80),
            pattern_brush(8, (info_header(200000, 200000, 24), bytes(64))),
            pattern_brush(9, (rle8()[0], bytes([2, 1, 0, 2, 30, 0, 0, 1]))),  # a delta past the edge
            stretchdibits((2, 70, 20, 20), (0, 0, 8, 8), bad_depth)]
    files["emr_dib_kinds.emf"] = emf(*rec)

    # Palettes: created, changed in range, past their end and in a slot that holds no
    # palette, selected (also the stock one and a brush's slot), realised, deleted.
    files["emr_palettes.emf"] = emf(
        palette(1, PALETTE8[:8]), brush(2),
        emr(EMR_SETPALETTEENTRIES, struct.pack("<III", 1, 2, 3) + b"".join(struct.pack("<4B", 9, 9, 9, 0) for _ in range(3))),
        emr(EMR_SETPALETTEENTRIES, struct.pack("<III", 1, 6, 4) + bytes(16)),
        emr(EMR_SETPALETTEENTRIES, struct.pack("<III", 2, 0, 1) + bytes(4)),
        emr(EMR_SETPALETTEENTRIES, struct.pack("<III", 9, 0, 1) + bytes(4)),
        emr(EMR_SELECTPALETTE, struct.pack("<I", 1)), emr(EMR_REALIZEPALETTE),
        stretchdibits((10, 10, 30, 30), (0, 0, 8, 8), dib_pal_indices(), usage=1),
        emr(EMR_SELECTPALETTE, struct.pack("<I", 2)), emr(EMR_SELECTPALETTE, struct.pack("<I", STOCK | 15)), select(STOCK | 15),
        stretchdibits((50, 10, 30, 30), (0, 0, 8, 8), dib_pal_indices(), usage=1),
        delete(1), emr(EMR_SELECTPALETTE, struct.pack("<I", 1)),
        emr(EMR_SETPALETTEENTRIES, struct.pack("<III", 1, 0, 100) + bytes(8)))  # more entries than bytes: the last record

    # World transforms: set, then each way of modifying (identity, left, right, set, an
    # unknown mode), a transform that mirrors, and one with a number that is not finite.
    rot = xform(0.8, 0.6, -0.6, 0.8, 20, -10)
    files["emr_world_transform.emf"] = emf(
        emr(EMR_SETMAPMODE, struct.pack("<I", 8)), emr(EMR_SETWINDOWEXTEX, struct.pack("<2i", 100, 100)),
        emr(EMR_SETVIEWPORTEXTEX, struct.pack("<2i", 100, 100)),
        emr(EMR_SCALEVIEWPORTEXTEX, struct.pack("<4i", 3, 2, 1, 2)), diagonal(), emr(EMR_SCALEVIEWPORTEXTEX, struct.pack("<4i", 1, 0, 1, 1)),
        emr(EMR_SCALEWINDOWEXTEX, struct.pack("<4i", 2, 1, 2, 1)), diagonal(), emr(EMR_SETMAPMODE, struct.pack("<I", 1)),
        emr(EMR_SETWORLDTRANSFORM, rot), diagonal(),
        emr(EMR_MODIFYWORLDTRANSFORM, xform(1, 0, 0.3, 1) + struct.pack("<I", 2)), diagonal(),
        emr(EMR_MODIFYWORLDTRANSFORM, xform(0.5, 0, 0, 0.5, 10, 10) + struct.pack("<I", 3)), diagonal(),
        emr(EMR_MODIFYWORLDTRANSFORM, xform(-1, 0, 0, 1, 99, 0) + struct.pack("<I", 4)), diagonal(),
        font(1, 0, escapement=450), select(1), exttextouta((20, 20), b"Turned", kind=EMR_EXTTEXTOUTA),
        emr(EMR_MODIFYWORLDTRANSFORM, xform() + struct.pack("<I", 9)),
        emr(EMR_MODIFYWORLDTRANSFORM, xform() + struct.pack("<I", 1)), diagonal(),
        emr(EMR_SETWORLDTRANSFORM, struct.pack("<6I", 0x7FC00000, 0, 0, 0x3F800000, 0, 0)))

    # Extended pens: dash arrays, more dashes than Windows takes, a null brush, pattern
    # brushes with a bitmap (colours and palette indices) and one that cannot be read,
    # cosmetic and geometric, every end cap and join; and a dash count past the record.
    PS_GEOMETRIC, PS_USERSTYLE = 0x10000, 7
    rec = []
    pens = [
        extcreatepen(1, PS_GEOMETRIC | PS_USERSTYLE, 3, dashes=(6, 2, 1, 2)),
        extcreatepen(2, PS_GEOMETRIC | PS_USERSTYLE | 0x200 | 0x2000, 5, dashes=(1, 1, 4)),
        extcreatepen(3, PS_USERSTYLE, 1, dashes=(2, 3)),
        extcreatepen(4, PS_GEOMETRIC | PS_USERSTYLE, 2, dashes=tuple(range(1, 18))),
        extcreatepen(5, PS_GEOMETRIC, 4, brush_style=1),
        extcreatepen(6, PS_GEOMETRIC | 0x100 | 0x1000, 6, brush_style=3, dib=dib1()),
        extcreatepen(7, PS_GEOMETRIC, 6, brush_style=5, hatch=1, dib=dib_pal_indices()),
        extcreatepen(8, PS_GEOMETRIC, 6, brush_style=6, dib=(b"\x28\0\0\0", b"")),
        extcreatepen(9, PS_GEOMETRIC | 1, 2, brush_style=2, hatch=4, color=(200, 0, 0)),
    ]
    for i, p in enumerate(pens):
        rec += [p, select(i + 1), moveto(5, 5 + 10 * i), lineto(95, 10 + 10 * i),
                poly(EMR_POLYLINE, [(10, 90), (50, 60 + i), (90, 90)])]
    rec.append(extcreatepen(10, PS_USERSTYLE, 1, dashes=(1,), claimed=1000))
    files["emr_extcreatepen.emf"] = emf(*rec)

    # Regions: filled, framed, inverted and painted with several rectangles, with a stored
    # brush, a stock brush, and a slot that holds none; clips combined in every mode, an
    # unknown mode, no region in copy and in other modes, moved, and selected from paths.
    rects = [(10, 10, 40, 30), (20, 30, 60, 50), (50, 60, 90, 90)]
    data = region_data(rects)
    rec = [brush(1, (255, 0, 0)), pen(2, (0, 0, 255), 2)]
    rec.append(emr(EMR_FILLRGN, rect(0, 0, 99, 99) + struct.pack("<II", len(data), 1) + data))
    rec.append(emr(EMR_FILLRGN, rect(0, 0, 99, 99) + struct.pack("<II", len(data), STOCK | 4) + data))
    rec.append(emr(EMR_FILLRGN, rect(0, 0, 99, 99) + struct.pack("<II", len(data), 2) + data))
    rec.append(emr(EMR_FRAMERGN, rect(0, 0, 99, 99) + struct.pack("<II2i", len(data), 1, 3, 2) + data))
    rec.append(emr(EMR_FRAMERGN, rect(0, 0, 99, 99) + struct.pack("<II2i", len(data), STOCK | 2, 1, 1) + data))
    many = region_data([(x, y, x + 2, y + 2) for x in range(0, 90, 6) for y in range(0, 90, 6)])
    rec.append(emr(EMR_FRAMERGN, rect(0, 0, 99, 99) + struct.pack("<II2i", len(many), 1, 1, 1) + many))
    huge = region_data([(x % 99, x // 99 % 99, x % 99 + 1, x // 99 % 99 + 1) for x in range(0, 1025 * 9, 9)])
    rec.append(emr(EMR_FRAMERGN, rect(0, 0, 99, 99) + struct.pack("<II2i", len(huge), 1, 1, 1) + huge))
    rec.append(emr(EMR_INVERTRGN, rect(0, 0, 99, 99) + struct.pack("<I", len(data)) + data))
    rec.append(emr(EMR_PAINTRGN, rect(0, 0, 99, 99) + struct.pack("<I", len(data)) + data))
    for mode in (5, 1, 2, 3, 4, 7):
        rec += [clip_region(mode, [(5 * mode, 0, 5 * mode + 40, 99), (0, 40, 99, 60)]), diagonal()]
    rec += [clip_region(1), clip_region(5), save(), clip_region(5, rects), emr(EMR_OFFSETCLIPRGN, struct.pack("<2i", 5, 5)),
            diagonal(), restore(), emr(EMR_EXCLUDECLIPRECT, rect(20, 20, 40, 40)), diagonal(),
            emr(EMR_BEGINPATH), emr(EMR_ELLIPSE, rect(10, 10, 90, 90)), emr(EMR_ENDPATH)]
    for mode in (1, 2, 3, 4, 5):
        rec += [save(), emr(EMR_BEGINPATH), emr(EMR_RECTANGLE, rect(10 * mode, 10, 10 * mode + 40, 60)), emr(EMR_ENDPATH),
                emr(EMR_SELECTCLIPPATH, struct.pack("<I", mode)), diagonal(), restore()]
    rec.append(emr(EMR_FILLRGN, rect(0, 0, 99, 99) + struct.pack("<II", 40, 1) + struct.pack("<4I", 16, 1, 1, 16)
                   + rect(0, 0, 9, 9) + rect(0, 0, 9, 9)))  # header size below 32: the last record
    files["emr_regions_and_clips.emf"] = emf(*rec)

    # ANGLEARC: both directions, a full turn and more, from a current position, in a path,
    # with angles that are not finite; POLYDRAW and POLYDRAW16 with moves, lines, Béziers,
    # closed figures and a Bézier cut short at the end.
    PT_CLOSE, PT_LINE, PT_BEZ, PT_MOVE = 1, 2, 4, 6
    pts = [(10, 10), (40, 10), (40, 40), (10, 40), (60, 60), (70, 50), (80, 70), (90, 60), (95, 95),
           (50, 95), (60, 90)]
    types = [PT_MOVE, PT_LINE, PT_LINE, PT_LINE | PT_CLOSE, PT_MOVE, PT_BEZ, PT_BEZ, PT_BEZ | PT_CLOSE,
             PT_LINE, PT_BEZ, PT_BEZ]
    files["emr_anglearc_polydraw.emf"] = emf(
        pen(1, (0, 0, 0), 2), select(1), moveto(5, 50),
        angle_arc((50, 50), 30, 0.0, 90.0), angle_arc((50, 50), 20, 45.0, -270.0),
        angle_arc((50, 50), 10, 0.0, 7200.0), emr(EMR_BEGINPATH), angle_arc((30, 70), 15, 10.0, 180.0), emr(EMR_ENDPATH), emr(EMR_STROKEPATH),
        emr(EMR_ANGLEARC, struct.pack("<2iIII", 50, 50, 10, 0x7FC00000, 0)),
        emr(EMR_ANGLEARC, struct.pack("<2iIII", 50, 50, 10, 0, 0x7F800000)),
        polydraw(pts, types), polydraw([(x // 2, y // 2) for x, y in pts], types, small=True),
        emr(EMR_BEGINPATH), polydraw(pts[:4], types[:4]), emr(EMR_ENDPATH), emr(EMR_FILLPATH))

    # Stock objects: every brush, pen, font and the palette, the DC pen and brush, and numbers
    # with none; text in the stock fonts; pixels on and off the picture.
    rec = []
    for n in list(range(0, 21)) + [31, 0x7FFFFFFF]:
        at = 4 * min(n, 20)
        rec += [select(STOCK | n), rectangle(at, at, at + 20, at + 20)]
        if 10 <= n <= 17:
            rec.append(exttextouta((5, 4 * n), b"Stock", dx=False))
    rec += [emr(EMR_SETPIXELV, struct.pack("<2i", 50, 50) + colorref(255, 0, 0)),
            emr(EMR_SETPIXELV, struct.pack("<2i", -5, 50) + colorref(255, 0, 0)),
            emr(EMR_SETPIXELV, struct.pack("<2i", 500, 500) + colorref(255, 0, 0)),
            select(9), emr(EMR_DELETEOBJECT, struct.pack("<I", STOCK | 4))]
    files["emr_stock_objects.emf"] = emf(*rec)

    # Text in every character set read through iconv, with bytes above 127: double-byte
    # characters, a byte with no character, a lead byte at the end; with and without advances,
    # through EXTTEXTOUTA, POLYTEXTOUTA and SMALLTEXTOUT.
    rec = []
    for i, (charset, text) in enumerate(CHARSET_TEXTS):
        y = 5 + 9 * i
        rec += [font(i + 1, charset, face="Sans"), select(i + 1),
                exttextouta((2, y), text),
                exttextouta((50, y), text, dx=False, options=0x4, box=(50, y, 99, y + 8)),
                smalltextout((2, y), text[:6]), polytextouta([((60, y), text[:4]), ((80, y), text[-3:])])]
    # The Symbol font's codes: Greek letters, signs, and a byte it has no glyph for.
    symbol = len(CHARSET_TEXTS) + 1
    rec += [font(symbol, 2, face="Symbol"), select(symbol), exttextouta((2, 95), b"abgW\xa5\xc5\xd6\x7f\xff")]
    files["emr_text_charsets.emf"] = emf(*rec, handles=symbol + 1)
    return files


# Bytes of text in each character set read through iconv: valid characters (double-byte where
# the page has them), a byte sequence the page has no character for, and a lead byte last.
CHARSET_TEXTS = [
    (128, "Aあ漢字".encode("cp932") + b"\x85\x40" + b"\xa0\xff" + b"\x82"),   # SHIFTJIS
    (129, "B한글".encode("cp949") + b"\xc9\xa1\xff" + b"\xb0"),               # HANGUL
    (130, b"C" + b"\x88\x61\x8c\x61" + b"\xd9\x31\xff" + b"\x88"),           # JOHAB
    (134, "D中文".encode("gbk") + b"\xa2\xa0\xff" + b"\xd6"),                  # GB2312
    (136, "E中文".encode("cp950") + b"\xa3\xe1\xff" + b"\xa4"),                # CHINESEBIG5
    (177, "Fשלום".encode("cp1255") + b"\xc8\xca\xd9\xff"),                      # HEBREW
    (178, "Gسلام".encode("cp1256") + b"\x81\x8d\xff"),                          # ARABIC
    (163, b"HViet" + b"\xcc\xd2\xde\xec\xf2\xd2"),                  # VIETNAMESE
    (222, "Iไทย".encode("cp874") + b"\xdb\xdc\xfc\xff"),                        # THAI
    # The pages kept as tables of their own, and the symbol set (bytes as they are).
    (238, "Jłódź".encode("cp1250")), (204, "Kмир".encode("cp1251")), (161, "Lκόσμος".encode("cp1253")),
    (162, "Mğış".encode("cp1254")), (186, "Nąčė".encode("cp1257")), (2, b"O\xa7\xe0\xf0"),
]

# ---------------------------------------------------------------- placeable metafiles


# WMF record functions ([MS-WMF] 2.1.1.1 RecordType) that the seeds write.
META_EOF = 0x0000
META_REALIZEPALETTE = 0x0035
META_SETPALENTRIES = 0x0037
META_CREATEPALETTE = 0x00F7
META_INVERTREGION = 0x012A
META_PAINTREGION = 0x012B
META_SELECTCLIPREGION = 0x012C
META_SELECTOBJECT = 0x012D
META_DIBCREATEPATTERNBRUSH = 0x0142
META_SETWINDOWEXT = 0x020C
META_OFFSETCLIPRGN = 0x0220
META_FILLREGION = 0x0228
META_SELECTPALETTE = 0x0234
META_CREATEFONTINDIRECT = 0x02FB
META_CREATEBRUSHINDIRECT = 0x02FC
META_SCALEWINDOWEXT = 0x0410
META_EXCLUDECLIPRECT = 0x0415
META_INTERSECTCLIPRECT = 0x0416
META_ELLIPSE = 0x0418
META_RECTANGLE = 0x041B
META_FRAMEREGION = 0x0429
META_TEXTOUT = 0x0521
META_PATBLT = 0x061D
META_CREATEREGION = 0x06FF
META_DIBBITBLT = 0x0940
META_EXTTEXTOUT = 0x0A32
META_DIBSTRETCHBLT = 0x0B41
META_SETDIBTODEV = 0x0D33
META_STRETCHDIB = 0x0F43


def meta(function, payload=b""):
    payload += bytes(len(payload) % 2)
    return struct.pack("<IH", 3 + len(payload) // 2, function) + payload


def wmf(*records, box=(0, 0, 100, 100), inch=96):
    body = b"".join(records) + meta(META_EOF)
    head = bytearray(struct.pack("<IH4hHI", 0x9AC6CDD7, 0, *box, inch, 0))
    s = 0
    for i in range(0, 20, 2):
        s ^= struct.unpack_from("<H", head, i)[0]
    head += struct.pack("<H", s)
    words = (18 + len(body)) // 2
    std = struct.pack("<HHHIHIH", 1, 9, 0x300, words, 16, 64, 0)
    return bytes(head) + std + body


def wbrush(color=(0, 128, 0), style=0, hatch=0):
    return meta(META_CREATEBRUSHINDIRECT, struct.pack("<H", style) + colorref(*color) + struct.pack("<H", hatch))


def wselect(index):
    return meta(META_SELECTOBJECT, struct.pack("<H", index))


def wrect(l, t, r, b):
    return meta(META_RECTANGLE, struct.pack("<4h", b, r, t, l))


def wpalette(colors, start=0x300):
    return meta(META_CREATEPALETTE, struct.pack("<HH", start, len(colors))
                + b"".join(struct.pack("<4B", r, g, b, 0) for r, g, b in colors))


def packed(dib):
    return dib[0] + dib[1]


def wregion(scans, bounds=(0, 0, 100, 100)):
    body = b""
    for top, bottom, pairs in scans:
        body += struct.pack("<3H", 2 * len(pairs), top, bottom)
        body += b"".join(struct.pack("<2h", l, r) for l, r in pairs)
        body += struct.pack("<H", 2 * len(pairs))
    size = 22 + len(body)
    return meta(META_CREATEREGION, struct.pack("<HhIhhh4h", 0, 6, 0, size, len(scans), 4, *bounds) + body)


def wfont(charset, height=-14, face=b"Sans"):
    return meta(META_CREATEFONTINDIRECT, struct.pack("<5h8B", height, 0, 0, 0, 400, 0, 0, 0, charset, 0, 0, 0, 0)
                + face + b"\0")


def wmf_files():
    files = {}
    src = dib24()

    # Palettes: created (and one whose entries run past the record), selected, changed (with
    # the default palette in use first), realised; bitmaps and pattern brushes through it.
    files["meta_palettes.wmf"] = wmf(
        meta(META_SETPALENTRIES, struct.pack("<HH", 0, 1) + bytes(4)),
        wpalette(PALETTE8[:12]), meta(META_SELECTPALETTE, struct.pack("<H", 0)), meta(META_REALIZEPALETTE),
        meta(META_SETPALENTRIES, struct.pack("<HH", 2, 3) + struct.pack("<4B", 250, 250, 0, 0) * 3),
        meta(META_SETPALENTRIES, struct.pack("<HH", 10, 5) + bytes(20)),
        meta(META_STRETCHDIB, struct.pack("<IH8h", rop3(0xCC), 1, 8, 8, 0, 0, 40, 40, 5, 5)
             + packed(dib_pal_indices())),
        meta(META_DIBCREATEPATTERNBRUSH, struct.pack("<HH", 5, 1) + packed(dib_pal_indices())), wselect(1), wrect(50, 50, 95, 95),
        wbrush(), meta(META_SELECTPALETTE, struct.pack("<H", 2)),
        meta(META_CREATEPALETTE, struct.pack("<HH", 0x300, 200) + bytes(8)), meta(META_SELECTPALETTE, struct.pack("<H", 3)),
        meta(META_STRETCHDIB, struct.pack("<IH8h", rop3(0xCC), 1, 8, 8, 0, 0, 40, 40, 50, 5)
             + packed(dib_pal_indices())),
        meta(META_SETPALENTRIES, struct.pack("<HH", 0, 50) + bytes(8)))  # more entries than bytes: the last record

    # SETDIBTODEV: colours, palette indices, a 12-byte header.
    files["meta_setdibtodev.wmf"] = wmf(
        meta(META_SETDIBTODEV, struct.pack("<9h", 0, 8, 0, 0, 0, 8, 8, 10, 10) + packed(src)),
        meta(META_SETDIBTODEV, struct.pack("<9h", 0, 4, 0, 2, 2, 4, 4, 10, 30) + packed(src)),
        meta(META_SETDIBTODEV, struct.pack("<9h", 1, 8, 0, 0, 0, 8, 8, 10, 50) + packed(dib_pal_indices())),
        meta(META_SETDIBTODEV, struct.pack("<9h", 0, 8, 0, 0, 0, 8, 8, 50, 50) + packed(dib1(core=True))))

    # SCALEWINDOWEXT: grown, shrunk, mirrored and with a zero denominator, drawing after each.
    shapes = wrect(10, 10, 60, 60) + meta(META_ELLIPSE, struct.pack("<4h", 90, 90, 40, 40))
    files["meta_scalewindowext.wmf"] = wmf(
        meta(META_SETWINDOWEXT, struct.pack("<2h", 100, 100)), shapes,
        meta(META_SCALEWINDOWEXT, struct.pack("<4h", 1, 2, 1, 2)), shapes,
        meta(META_SCALEWINDOWEXT, struct.pack("<4h", 3, 1, 4, 1)), shapes,
        meta(META_SCALEWINDOWEXT, struct.pack("<4h", 1, -1, 1, 1)), shapes,
        meta(META_SCALEWINDOWEXT, struct.pack("<4h", 0, 1, 1, 1)), meta(META_SCALEWINDOWEXT, struct.pack("<4h", 1, 1, 0, 1)), shapes)

    # Regions with scan lines: painted, inverted, filled, framed, selected as the clip (by
    # SELECTCLIPREGION and SELECTOBJECT); one without scans (its bounds), a damaged one, and
    # records naming slots that hold no region or no brush.
    scans = [(10, 20, [(10, 30), (50, 70)]), (20, 40, [(20, 80)]), (60, 90, [(5, 15), (40, 60), (80, 95)])]
    files["meta_regions.wmf"] = wmf(
        wbrush((200, 0, 0)),                                     # 0
        wregion(scans),                                          # 1
        wregion([], bounds=(30, 30, 70, 70)),                    # 2
        meta(META_CREATEREGION, struct.pack("<HhIhh", 0, 6, 0, 40, 5)),     # 3: damaged
        wbrush((0, 0, 200), style=2, hatch=2),                   # 4
        wselect(4),
        meta(META_PAINTREGION, struct.pack("<H", 1)), meta(META_INVERTREGION, struct.pack("<H", 2)),
        meta(META_FILLREGION, struct.pack("<HH", 1, 0)), meta(META_FRAMEREGION, struct.pack("<4H", 1, 0, 3, 2)),
        meta(META_FRAMEREGION, struct.pack("<4H", 2, 4, 1, 1)),
        meta(META_PAINTREGION, struct.pack("<H", 0)), meta(META_PAINTREGION, struct.pack("<H", 40)),
        meta(META_FILLREGION, struct.pack("<HH", 1, 1)), meta(META_FILLREGION, struct.pack("<HH", 1, 40)),
        meta(META_PAINTREGION, struct.pack("<H", 3)),
        meta(META_SELECTCLIPREGION, struct.pack("<H", 1)), wrect(0, 0, 100, 100),
        meta(META_SELECTCLIPREGION, struct.pack("<H", 0)), wselect(2), wrect(0, 0, 100, 100),
        meta(META_OFFSETCLIPRGN, struct.pack("<2h", 5, 5)), wrect(0, 0, 100, 100),
        meta(META_EXCLUDECLIPRECT, struct.pack("<4h", 60, 60, 40, 40)), meta(META_INTERSECTCLIPRECT, struct.pack("<4h", 90, 90, 10, 10)),
        wrect(0, 0, 100, 100))

    # Blits: without a source bitmap (pattern operations, plain and stretching) under every
    # raster operation, and with one; PATBLT likewise.
    rec = [wbrush((0, 100, 200), style=2, hatch=5), wselect(0)]
    for i, code in enumerate(ALL_ROPS):
        x = 2 + 9 * i
        rec += [meta(META_DIBBITBLT, struct.pack("<I7h", rop3(code), 0, 0, 0, 8, 8, 2, x)),
                meta(META_DIBSTRETCHBLT, struct.pack("<I9h", rop3(code), 4, 4, 0, 0, 0, 8, 8, 12, x)),
                meta(META_DIBBITBLT, struct.pack("<I6h", rop3(code), 0, 0, 8, 8, 22, x) + packed(src)),
                meta(META_DIBSTRETCHBLT, struct.pack("<I8h", rop3(code), 6, 6, 1, 1, 9, 9, 32, x) + packed(dib8())),
                meta(META_PATBLT, struct.pack("<I4h", rop3(code), 8, 8, 42, x))]
    files["meta_blits.wmf"] = wmf(*rec)

    # Text in every character set read through iconv: TEXTOUT and EXTTEXTOUT with advances,
    # clipped and opaque.
    rec = []
    for i, (charset, text) in enumerate(CHARSET_TEXTS):
        y = 5 + 9 * i
        pad = bytes(len(text) % 2)
        rec += [wfont(charset), wselect(i),
                meta(META_TEXTOUT, struct.pack("<h", len(text)) + text + pad + struct.pack("<2h", y, 2)),
                meta(META_EXTTEXTOUT, struct.pack("<2hhH4h", y, 50, len(text), 6, 50, y, 99, y + 8) + text + pad
                     + struct.pack(f"<{len(text)}h", *([6] * len(text))))]
    files["meta_text_charsets.wmf"] = wmf(*rec)
    return files


# ---------------------------------------------------------------- JPEG

# Writes CMYK JPEG files through libjpeg: as YCCK or plain CMYK, with or without Adobe's
# marker (without it, 0 means no ink; with it, Photoshop's inverted CMYK).
JPEG_WRITER = r"""
#include <stdio.h>
#include <stdlib.h>
#include <jpeglib.h>
int main(int argc, char** argv) {
    if (argc != 4) return 2;
    struct jpeg_compress_struct c;
    struct jpeg_error_mgr e;
    c.err = jpeg_std_error(&e);
    jpeg_create_compress(&c);
    FILE* f = fopen(argv[1], "wb");
    if (!f) return 1;
    jpeg_stdio_dest(&c, f);
    c.image_width = 24;
    c.image_height = 16;
    c.input_components = 4;
    c.in_color_space = JCS_CMYK;
    jpeg_set_defaults(&c);
    jpeg_set_colorspace(&c, atoi(argv[2]) ? JCS_YCCK : JCS_CMYK);
    c.write_Adobe_marker = atoi(argv[3]);
    jpeg_set_quality(&c, 90, TRUE);
    jpeg_start_compress(&c, TRUE);
    JSAMPLE row[24 * 4];
    while (c.next_scanline < c.image_height) {
        for (int x = 0; x < 24; ++x) {
            row[4 * x] = (JSAMPLE)(x * 10);
            row[4 * x + 1] = (JSAMPLE)(c.next_scanline * 15);
            row[4 * x + 2] = (JSAMPLE)(255 - x * 10);
            row[4 * x + 3] = (JSAMPLE)(x < 12 ? 0 : 100);
        }
        JSAMPROW p = row;
        jpeg_write_scanlines(&c, &p, 1);
    }
    jpeg_finish_compress(&c);
    fclose(f);
    jpeg_destroy_compress(&c);
    return 0;
}
"""


def ppm(width, height):
    pixels = bytes(v for y in range(height) for x in range(width) for v in (x * 9 % 256, y * 13 % 256, 128))
    return b"P6\n%d %d\n255\n" % (width, height) + pixels


def segments(data):
    """The JPEG's markers before its first scan, and its scans, as (start, end) pairs."""
    at = 2
    out = []
    while at < len(data):
        assert data[at] == 0xFF
        marker = data[at + 1]
        if marker == 0xD9:
            break
        length = struct.unpack(">H", data[at + 2:at + 4])[0]
        end = at + 2 + length
        if marker == 0xDA:  # entropy-coded data until the next marker that is not RST or stuffing
            while not (data[end] == 0xFF and data[end + 1] not in (0x00, *range(0xD0, 0xD8))):
                end += 1
        out.append((marker, at, end))
        at = end
    return out


def jpeg_files():
    files = {}
    with tempfile.TemporaryDirectory() as tmp:
        source = os.path.join(tmp, "writer.c")
        writer = os.path.join(tmp, "writer")
        with open(source, "w") as f:
            f.write(JPEG_WRITER)
        subprocess.run(["cc", "-O1", "-o", writer, source, "-ljpeg"], check=True)
        kinds = (("ycck_adobe.jpg", 1, 1), ("cmyk_adobe.jpg", 0, 1), ("cmyk_plain.jpg", 0, 0))
        for name, ycck, adobe in kinds:
            out = os.path.join(tmp, name)
            subprocess.run([writer, out, str(ycck), str(adobe)], check=True)
            files[name] = open(out, "rb").read()

        picture = os.path.join(tmp, "in.ppm")
        with open(picture, "wb") as f:
            f.write(ppm(16, 16))
        progressive = subprocess.run(["cjpeg", "-progressive", "-quality", "80", picture],
                                     check=True, capture_output=True).stdout
        files["progressive.jpg"] = progressive
        grey = subprocess.run(["cjpeg", "-grayscale", "-quality", "80", picture], check=True,
                              capture_output=True).stdout
        files["grey.jpg"] = grey

    # More scans than the reader takes: the progressive file's last scan repeated (libjpeg
    # only warns of a scan that adds nothing).
    parts = segments(progressive)
    _, start, end = [p for p in parts if p[0] == 0xDA][-1]
    files["progressive_too_many_scans.jpg"] = progressive[:end] + progressive[start:end] * 510 + b"\xff\xd9"

    # A frame of 60000 × 60000 pixels: beyond the largest picture, refused before decoding.
    big = bytearray(grey)
    for marker, start, _ in segments(grey):
        if marker in (0xC0, 0xC1, 0xC2):
            struct.pack_into(">HH", big, start + 5, 60000, 60000)
    files["frame_too_large.jpg"] = bytes(big)
    return files


# ---------------------------------------------------------------- OS/2 bitmaps


def os2_bmp(compression, bits, data, width=8, height=8):
    """An OS/2 2.x bitmap: a 64-byte header whose compression numbers are OS/2's own."""
    header = struct.pack("<IiiHHIIiiII", 64, width, height, 1, bits, compression, len(data), 0, 0, 0, 0)
    header += bytes(64 - len(header))
    table = rgbquads(GREYS[: 1 << bits] if bits <= 4 else PALETTE8)
    offset = 14 + len(header) + len(table)
    return b"BM" + struct.pack("<IHHI", offset + len(data), 0, 0, offset) + header + table + data


def bmp_files():
    return {
        "os2v2_rle8.bmp": os2_bmp(1, 8, rle8()[1]),
        "os2v2_rle4.bmp": os2_bmp(2, 4, rle4()[1]),
        "os2v2_rle4_cut.bmp": os2_bmp(2, 4, rle4()[1][:7]),
    }


# ---------------------------------------------------------------- output

# The load target's first byte: an index into its table of extensions.
LOAD_EXTENSION = {".bmp": 0, ".emf": 2, ".wmf": 3, ".jpg": 4}


def write(folder, files):
    path = os.path.join(SEEDS, folder)
    if os.path.isdir(path):
        shutil.rmtree(path)
    os.makedirs(path)
    for name, data in files.items():
        with open(os.path.join(path, name), "wb") as f:
            f.write(data)


def main():
    groups = {"emf": emf_files(), "wmf": wmf_files(), "jpeg": jpeg_files(), "bmp": bmp_files()}
    for folder, files in groups.items():
        write(folder, files)
    load = os.path.join(SEEDS, "load")
    for old in os.listdir(load):
        if old.startswith("made_"):
            os.remove(os.path.join(load, old))
    for files in groups.values():
        for name, data in files.items():
            prefix = LOAD_EXTENSION[os.path.splitext(name)[1]]
            with open(os.path.join(load, "made_" + name + ".seed"), "wb") as f:
                f.write(bytes([prefix]) + data)


if __name__ == "__main__":
    main()
