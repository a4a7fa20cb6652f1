#!/usr/bin/env python3
"""Writes the icon files of this folder. Run it here: python3 make_icons.py"""
import struct
import zlib


def dib(w, h, bits, colour, transparent, table=()):
    """A bitmap image for an icon: header (height doubled), table, colour rows, AND mask rows."""
    out = struct.pack('<IiiHHIIiiII', 40, w, 2 * h, 1, bits, 0, 0, 0, 0, 0, 0)
    if bits <= 8:
        entries = list(table) + [0] * ((1 << bits) - len(table))
        out += b''.join(struct.pack('<I', e) for e in entries)
    for y in reversed(range(h)):
        if bits == 32:
            row = b''.join(struct.pack('<I', colour(x, y)) for x in range(w))
        elif bits == 24:
            row = b''.join(struct.pack('<I', colour(x, y))[:3] for x in range(w))
        elif bits == 8:
            row = bytes(colour(x, y) for x in range(w))
        else:  # 4
            nib = [colour(x, y) for x in range(w)] + [0]
            row = bytes(nib[i] << 4 | nib[i + 1] for i in range(0, w, 2))
        out += row + b'\0' * (-len(row) % 4)
    for y in reversed(range(h)):
        bits_row = bytearray((w + 31) // 32 * 4)
        for x in range(w):
            if transparent(x, y):
                bits_row[x // 8] |= 0x80 >> (x % 8)
        out += bytes(bits_row)
    return out


def png(w, h, rgba):
    """A PNG of 8-bit RGBA pixels."""
    def chunk(kind, data):
        return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data))
    raw = b''.join(b'\0' + b''.join(bytes(rgba(x, y)) for x in range(w)) for y in range(h))
    return (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', w, h, 8, 6, 0, 0, 0)) +
            chunk(b'IDAT', zlib.compress(raw)) + chunk(b'IEND', b''))


def icon(images):
    out = struct.pack('<HHH', 0, 1, len(images))
    at = 6 + 16 * len(images)
    for w, h, data in images:
        out += struct.pack('<BBBBHHII', w % 256, h % 256, 0, 0, 1, 32, len(data), at)
        at += len(data)
    return out + b''.join(d for _, _, d in images)


def disc(x, y, c, r):
    return (x - c) ** 2 + (y - c) ** 2 > r * r


# 16 x 16, 4 bits: a red disc, transparent around it.
with open('mask16x16x4.ico', 'wb') as f:
    f.write(icon([(16, 16, dib(16, 16, 4, lambda x, y: 0 if disc(x, y, 7.5, 7) else 1,
                               lambda x, y: disc(x, y, 7.5, 7), (0x000000, 0xFF0000)))]))

# 32 x 32, 32 bits: blue whose alpha falls from 255 at the left to 0 at the right.
with open('alpha32x32x32.ico', 'wb') as f:
    f.write(icon([(32, 32, dib(32, 32, 32, lambda x, y: (255 - 8 * x) << 24 | 0x0000FF,
                               lambda x, y: False))]))

# Three images: 16 x 16 at 8 bits (grey), 32 x 32 at 24 bits (green), 48 x 48 PNG (magenta);
# the 32 x 32 one is drawn.
with open('three32chosen.ico', 'wb') as f:
    f.write(icon([
        (16, 16, dib(16, 16, 8, lambda x, y: 1, lambda x, y: False, (0, 0x808080))),
        (32, 32, dib(32, 32, 24, lambda x, y: 0x00FF00, lambda x, y: False)),
        (48, 48, png(48, 48, lambda x, y: (255, 0, 255, 255))),
    ]))

# One 32 x 32 PNG: opaque yellow square in the top-left 8 x 8, fully transparent elsewhere.
with open('png32x32.ico', 'wb') as f:
    f.write(icon([(32, 32, png(32, 32, lambda x, y: (255, 255, 0, 255) if x < 8 and y < 8 else (0, 0, 255, 0)))]))
