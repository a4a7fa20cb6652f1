#!/usr/bin/env python3
"""Writes the small hand-made metafiles of this folder (see README.md)."""
import struct


def emf(records=b"", length_delta=0, length=None, frame=(0, 0, 1270, 1270)):
    eof = struct.pack("<5I", 14, 20, 0, 16, 20)
    head = struct.pack("<II4i4iIIIIHHIII4i", 1, 88, 0, 0, 47, 47, *frame, 0x464D4520, 0x10000,
                       0, 3, 4, 0, 0, 0, 0, 960, 960, 254, 254)
    data = bytearray(head + records + eof)
    struct.pack_into("<I", data, 48, length if length is not None else len(data) + length_delta)
    return bytes(data)


def wmf(inch=96, checksum_xor=0, key=0x9AC6CDD7):
    head = bytearray(struct.pack("<IH4hHI", key, 0, 0, 0, 48, 48, inch, 0))
    s = 0
    for i in range(0, 20, 2):
        s ^= struct.unpack_from("<H", head, i)[0]
    head += struct.pack("<H", s ^ checksum_xor)
    std = struct.pack("<HHHIHIH", 1, 9, 0x300, 12, 0, 3, 0)
    return bytes(head) + std + struct.pack("<IH", 3, 0)


# A blue rectangle: a solid brush in slot 1, selected, RECTANGLE(8, 8, 40, 40).
blue_rect = (struct.pack("<6I", 39, 24, 1, 0, 0xFF0000, 0) + struct.pack("<3I", 37, 12, 1)
             + struct.pack("<2I4i", 43, 24, 8, 8, 40, 40))

files = {
    "emf_named_wmf.wmf": emf(blue_rect),
    "emf_length_past_end.emf": emf(length_delta=64),
    "emf_length_below_header.emf": emf(length=40),
    "emf_too_short.emf": emf()[:60],
    "wmf_bad_checksum.wmf": wmf(checksum_xor=0x0100),
    "wmf_no_placeable_key.wmf": wmf(key=0x00090001),
    "wmf_zero_units_per_inch.wmf": wmf(inch=0),
    "empty.wmf": b"",
}
for name, data in files.items():
    with open(name, "wb") as f:
        f.write(data)
