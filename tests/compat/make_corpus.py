#!/usr/bin/python3
"""Makes the compatibility corpus: pictures written by the tools people use, each with the
picture Vesplin must show for it.

    make_corpus.py OUT_DIR

Writes the files and their references (PNG or PNM) into OUT_DIR and lists them in
OUT_DIR/manifest.tsv, one line per file:

    file  kind  reference-or-!message  tolerance  producer  variant

Producers: ImageMagick (convert), Pillow, icotool (icoutils) and libjpeg-turbo's cjpeg. The real
files that Debian packages ship are in tests/data/compat/ and listed here as well. References:

- bitmaps: Pillow's decoding (ImageMagick's where Pillow cannot read the file), alpha dropped;
- icons: the image the icon reader chooses for 32 x 32 (nearest size, then most bits, then
  first), decoded by Pillow and drawn on white as a 32 x 32 icon is drawn: blended by its alpha
  (PNG images, 32-bit images with alpha), or through its AND mask (white XOR colour where the
  mask is set), cut or padded to 32 x 32;
- colour and CMYK JPEGs: djpeg -dct float (libjpeg-turbo's CMYK output rule, light = stored
  value x K / 255, is the reader's Adobe CMYK rule);
- grey JPEGs: djpeg -dct float -colors 236.
"""
import os
import shutil
import struct
import subprocess
import sys

from PIL import Image, ImageDraw

HERE = os.path.dirname(os.path.abspath(__file__))
DEBIAN_DIR = os.path.join(HERE, "..", "data", "compat")
CORPUS_DIR = os.path.join(HERE, "..", "data", "corpus")

OUT = sys.argv[1]
rows = []


def run(*args, **kwargs):
    subprocess.run(args, check=True, **kwargs)


def magick():
    # Debian's own name for ImageMagick 6's convert comes first.
    for name in ("convert-im6.q16", "convert"):
        path = shutil.which(name)
        if path:
            return path
    sys.exit("make_corpus.py: ImageMagick's convert is missing (scripts/setup.sh installs it)")


CONVERT = magick()


def out(name):
    return os.path.join(OUT, name)


def add(name, kind, expect, producer, variant, tolerance=0):
    rows.append((name, kind, expect, str(tolerance), producer, variant))


# ---- source pictures ------------------------------------------------------------------------

def colour_picture(width, height):
    """Gradients in every channel, a few flat areas and sharp edges: what palettes, run lengths
    and chroma subsampling each get wrong in their own way."""
    im = Image.new("RGB", (width, height))
    px = im.load()
    for y in range(height):
        for x in range(width):
            px[x, y] = ((x * 255) // max(width - 1, 1), (y * 255) // max(height - 1, 1),
                        ((x + y) * 97) % 256)
    d = ImageDraw.Draw(im)
    d.rectangle([width // 4, height // 4, width // 2, height // 2], fill=(250, 250, 250))
    d.ellipse([width // 2, height // 3, width - 2, height - 2], fill=(20, 160, 40))
    d.line([0, height - 1, width - 1, 0], fill=(0, 0, 0))
    return im


def alpha_picture(width, height):
    im = colour_picture(width, height).convert("RGBA")
    px = im.load()
    for y in range(height):
        for x in range(width):
            r, g, b, _ = px[x, y]
            a = 0 if x < width // 5 else 255 if x > width * 4 // 5 else (x * 255) // width
            px[x, y] = (r, g, b, a)
    return im


# ---- references -------------------------------------------------------------------------------

def bitmap_reference(name):
    ref = name + ".ref.png"
    try:
        with Image.open(out(name)) as im:
            im.load()
            rgb = im.convert("RGBA").convert("RGB") if im.mode in ("RGBA", "LA", "PA") else im.convert("RGB")
            rgb.save(out(ref))
        return ref, "Pillow"
    except Exception:  # Pillow cannot read it: ImageMagick's reading, alpha off
        run(CONVERT, out(name), "-alpha", "off", "PNG24:" + out(ref))
        return ref, "ImageMagick"


def rescaled_reference(name, ref, bits, reads_as):
    """Pillow and ImageMagick bring 4-, 5- and 6-bit channels to 8 bits by their own rules
    (Pillow cuts v x 255 / max down, ImageMagick repeats the top bits or shifts); the reader
    scales them by v x 255 / max rounded to nearest, as BMP Suite's references do. Each reading
    is one-to-one, so the channel values are taken back from it and scaled by that rule."""
    im = Image.open(out(ref)).convert("RGB")
    px = im.load()
    tables = []
    for b in bits:
        top = (1 << b) - 1
        back = {reads_as(v, b): v for v in range(top + 1)}
        assert len(back) == top + 1
        tables.append({t: (v * 255 + top // 2) // top for t, v in back.items()})
    for y in range(im.height):
        for x in range(im.width):
            px[x, y] = tuple(tables[c][px[x, y][c]] for c in range(3))
    im.save(out(ref))
    return ref


PILLOW_CUTS = lambda v, b: v * 255 // ((1 << b) - 1)
IMAGEMAGICK_SHIFTS = lambda v, b: v << (8 - b)


def describe(name):
    """What the file really holds, from its own headers: writers choose depths and compression
    by the colours a picture uses, whatever they were asked for."""
    d = open(out(name), "rb").read()
    size = u32(d, 14)
    if size == 12:
        w, h, bits = u16(d, 18), u16(d, 20), u16(d, 24)
        return "%d x %d, %d-bit, OS/2 1.x header" % (w, h, bits)
    w, h, bits, comp = s32(d, 18), s32(d, 22), u16(d, 28), u32(d, 30)
    how = {0: "", 1: ", RLE8", 2: ", RLE4", 3: ", bit fields"}.get(comp, ", compression %d" % comp)
    if comp == 3:
        masks = struct.unpack_from("<4I", d, 54) if size >= 56 else struct.unpack_from("<3I", d, 54) + (0,)
        how += " %s" % "/".join("%X" % m for m in masks if m)
    return "%d x %d%s, %d-bit%s, %d-byte header" % (w, abs(h), " top-down" if h < 0 else "", bits, how, size)


def u16(b, o):
    return struct.unpack_from("<H", b, o)[0]


def u32(b, o):
    return struct.unpack_from("<I", b, o)[0]


def s32(b, o):
    return struct.unpack_from("<i", b, o)[0]


def blend(s, d, a):
    return (s * a + d * (255 - a) + 127) // 255


def icon_reference(name, side=32):
    """The reader's choice among the images, drawn on white at side x side."""
    data = open(out(name), "rb").read()
    candidates = []
    for i in range(u16(data, 4)):
        size, offset = u32(data, 6 + 16 * i + 8), u32(data, 6 + 16 * i + 12)
        img = data[offset:offset + size]
        if img[:8] == b"\x89PNG\r\n\x1a\n":
            w, h = struct.unpack_from(">II", img, 16)
            bits, png = 32, True
        else:
            w, h, bits, png = s32(img, 4), s32(img, 8) // 2, u16(img, 14), False
        if bits > 32:
            continue
        candidates.append((abs(w - side) + abs(h - side), -bits, i, w, h, bits, png, img))
    _, _, index, w, h, bits, png, img = min(candidates)

    with Image.open(out(name)) as ico:
        # Pillow keeps its entries sorted by size: find ours by where its image starts.
        offsets = [e["offset"] if isinstance(e, dict) else e.offset for e in ico.ico.entry]
        frame = ico.ico.frame(offsets.index(u32(data, 6 + 16 * index + 12))).convert("RGBA")
    assert frame.size == (w, h), (name, frame.size, w, h)
    px = frame.load()
    blended = png or (bits == 32 and any(px[x, y][3] for y in range(h) for x in range(w)))
    mask = None
    if not blended:
        # The AND mask follows the colour rows: 1 bit per pixel, rows of 4-byte multiples,
        # bottom row first.
        header = u32(img, 0)
        colours = u32(img, 32) or (1 << bits if bits <= 8 else 0)
        rowbytes = (w * bits + 31) // 32 * 4
        start = header + 4 * colours + rowbytes * h
        mrow = (w + 31) // 32 * 4
        mask = lambda x, y: (img[start + (h - 1 - y) * mrow + x // 8] >> (7 - x % 8)) & 1

    result = Image.new("RGB", (side, side), (255, 255, 255))
    rp = result.load()
    for y in range(min(h, side)):
        for x in range(min(w, side)):
            r, g, b, a = px[x, y]
            if blended:
                rp[x, y] = (blend(r, 255, a), blend(g, 255, a), blend(b, 255, a))
            elif mask(x, y):
                rp[x, y] = (255 ^ r, 255 ^ g, 255 ^ b)
            else:
                rp[x, y] = (r, g, b)
    ref = name + ".ref.png"
    result.save(out(ref))
    return ref


def jpeg_reference(name, grey=False):
    ref = name + (".ref.pgm" if grey else ".ref.ppm")
    args = ["djpeg", "-dct", "float"] + (["-colors", "236"] if grey else []) + ["-pnm", out(name)]
    with open(out(ref), "wb") as f:
        run(*args, stdout=f)
    return ref


# ---- producers --------------------------------------------------------------------------------

def imagemagick_bitmaps():
    colour_picture(37, 23).save(out("src37.png"))
    alpha_picture(37, 23).save(out("src37a.png"))
    variants = [
        ("BMP3", ["src37.png", "BMP3:"]),
        ("BMP2, 200 colours", ["src37.png", "-colors", "200", "-type", "Palette", "BMP2:"]),
        ("BMP2", ["src37.png", "BMP2:"]),
        ("BMP3, 2 colours", ["src37.png", "-colors", "2", "-type", "Palette", "BMP3:"]),
        ("BMP3, 16 colours", ["src37.png", "-colors", "16", "-type", "Palette", "BMP3:"]),
        ("BMP3, 200 colours, no compression", ["src37.png", "-colors", "200", "-type", "Palette", "-compress", "None", "BMP3:"]),
        ("BMP3, 200 colours (RLE by default)", ["src37.png", "-colors", "200", "-type", "Palette", "BMP3:"]),
        ("BMP3, 60 colours, RLE", ["src37.png", "-colors", "60", "-type", "Palette", "-compress", "RLE", "BMP3:"]),
        ("BMP4", ["src37.png", "-define", "bmp:format=bmp4", "BMP:"]),
        ("BMP", ["src37.png", "BMP:"]),
        ("BMP, 60 colours, RLE", ["src37.png", "-colors", "60", "-type", "Palette", "-compress", "RLE", "BMP:"]),
        ("BMP with alpha", ["src37a.png", "BMP:"]),
        ("BMP4 with alpha", ["src37a.png", "-define", "bmp:format=bmp4", "BMP:"]),
        ("BMP3 with alpha (alpha dropped)", ["src37a.png", "BMP3:"]),
        ("BMP3 with alpha, bmp3:alpha=true", ["src37a.png", "-define", "bmp3:alpha=true", "BMP3:"]),
        ("BMP, opaque with an alpha channel", ["src37.png", "-alpha", "on", "BMP:"]),
    ]
    # 16-bit pixels: the channel widths, for taking the reference's values back to the stored
    # ones (rescaled_reference).
    sixteen = [
        ("BMP, subtype RGB555", ["src37.png", "-define", "bmp:subtype=RGB555", "BMP:"], (5, 5, 5)),
        ("BMP, subtype RGB565", ["src37.png", "-define", "bmp:subtype=RGB565", "BMP:"], (5, 6, 5)),
        ("BMP with alpha, subtype ARGB4444", ["src37a.png", "-define", "bmp:subtype=ARGB4444", "BMP:"],
         (4, 4, 4)),
        ("BMP with alpha, subtype ARGB1555", ["src37a.png", "-define", "bmp:subtype=ARGB1555", "BMP:"],
         (5, 5, 5)),
    ]
    for i, (variant, args, *bits) in enumerate(variants + sixteen):
        name = "im_%02d.bmp" % i
        run(CONVERT, out(args[0]), *args[1:-1], args[-1] + out(name))
        ref, by = bitmap_reference(name)
        if bits:
            rescaled_reference(name, ref, bits[0], PILLOW_CUTS if by == "Pillow" else IMAGEMAGICK_SHIFTS)
            by += ", channels rescaled to round to nearest"
        add(name, "bmp", ref, "ImageMagick", "%s: %s (reference %s)" % (variant, describe(name), by))
    # Narrow pictures: every width from 1 to 9, in each palette depth and in RLE8, where the
    # padding of a row is widest against its pixels.
    for width in range(1, 10):
        colour_picture(width, 5).save(out("src_w.png"))
        for depth, colours, extra in (("1-bit", "2", []), ("4-bit", "16", []), ("8-bit", "200", ["-compress", "None"]),
                                      ("RLE8", "60", ["-compress", "RLE"]), ("24-bit", None, [])):
            name = "im_w%d_%s.bmp" % (width, depth.replace("-", ""))
            palette = ["-colors", colours, "-type", "Palette"] if colours else []
            run(CONVERT, out("src_w.png"), *palette, *extra, "BMP3:" + out(name))
            ref, by = bitmap_reference(name)
            asked = "BMP3" + (", %s colours" % colours if colours else "") + (", RLE" if extra == ["-compress", "RLE"] else "")
            add(name, "bmp", ref, "ImageMagick", "%s: %s (reference %s)" % (asked, describe(name), by))


def pillow_bitmaps():
    src = colour_picture(37, 23)
    variants = [
        ("1-bit", src.convert("1")),
        ("8-bit grey palette", src.convert("L")),
        ("8-bit palette", src.convert("P", palette=Image.ADAPTIVE, colors=100)),
        ("24-bit", src),
        ("32-bit with alpha", alpha_picture(37, 23)),
    ]
    for i, (variant, im) in enumerate(variants):
        name = "pil_%02d.bmp" % i
        im.save(out(name))
        ref, by = bitmap_reference(name)
        add(name, "bmp", ref, "Pillow", "%s: %s (reference %s)" % (variant, describe(name), by))


def pillow_icons():
    base = alpha_picture(48, 48)
    variants = [
        ("sizes 16, 32, 48 (PNG entries)", {"sizes": [(16, 16), (32, 32), (48, 48)]}),
        ("size 16 only", {"sizes": [(16, 16)]}),
        ("sizes 24 and 48", {"sizes": [(24, 24), (48, 48)]}),
        ("sizes 16, 32, 48 (bitmap entries)", {"sizes": [(16, 16), (32, 32), (48, 48)], "bitmap_format": "bmp"}),
        ("size 64 only (bitmap entry)", {"sizes": [(64, 64)], "bitmap_format": "bmp"}),
    ]
    for i, (variant, options) in enumerate(variants):
        name = "pil_%02d.ico" % i
        im = base.resize((64, 64)) if (64, 64) in options["sizes"] else base
        im.save(out(name), **options)
        add(name, "ico", icon_reference(name), "Pillow", variant)
    # An opaque picture without alpha: bitmap entries drawn through an empty mask.
    name = "pil_opaque.ico"
    colour_picture(32, 32).save(out(name), sizes=[(32, 32)], bitmap_format="bmp")
    add(name, "ico", icon_reference(name), "Pillow", "opaque RGB, 32 (bitmap entry)")


def icotool_icons():
    sizes = [16, 24, 32, 48, 256]
    for s in sizes:
        alpha_picture(s, s).save(out("src%d.png" % s))
        colour_picture(s, s).quantize(colors=16).save(out("src%d_16.png" % s))
        colour_picture(s, s).quantize(colors=200).save(out("src%d_256.png" % s))
    # 15 colours and a transparent index: icotool writes 4 bits with an AND mask.
    im = alpha_picture(32, 32)
    masked = im.convert("RGB").quantize(colors=15)
    palette = masked.getpalette()[:45]
    masked.putpalette(palette + [0] * (45 - len(palette)) + [255, 0, 255])
    px, alpha = masked.load(), im.getchannel("A").load()
    for y in range(32):
        for x in range(32):
            if alpha[x, y] < 128:
                px[x, y] = 15
    masked.save(out("src32_mask.png"), transparency=15)
    variants = [
        ("32 at 4 bits with transparent pixels", ["src32_mask.png"], []),
        ("16, 32, 48 at 32 bits", ["src16.png", "src32.png", "src48.png"], []),
        ("32 at 4, 8 and 32 bits", ["src32_16.png", "src32_256.png", "src32.png"], []),
        ("16 and 48 at 8 bits", ["src16_256.png", "src48_256.png"], []),
        ("24 at 4 bits only", ["src24_16.png"], []),
        ("16, 32 and a 256 PNG-compressed entry", ["src16.png", "src32.png"], ["-r", "src256.png"]),
        ("256 PNG-compressed only", [], ["-r", "src256.png"]),
        ("32 PNG-compressed, 48 at 32 bits", ["src48.png"], ["-r", "src32.png"]),
    ]
    for i, (variant, plain, raw) in enumerate(variants):
        name = "icotool_%02d.ico" % i
        args = ["icotool", "-c", "-o", out(name)]
        args += [out(p) for p in plain]
        args += [out(a) if a.endswith(".png") else a for a in raw]
        run(*args)
        add(name, "ico", icon_reference(name), "icotool", variant)


def jpegs():
    src = colour_picture(61, 43)
    src.save(out("src61.ppm"))
    src.convert("L").save(out("src61.pgm"))
    pillow = [
        ("baseline 4:2:0, quality 75", {}),
        ("4:4:4", {"subsampling": 0}),
        ("4:2:2", {"subsampling": 1}),
        ("4:2:0", {"subsampling": 2}),
        ("progressive", {"progressive": True}),
        ("optimised Huffman tables", {"optimize": True}),
        ("quality 100, 4:4:4", {"quality": 100, "subsampling": 0}),
        ("quality 5", {"quality": 5}),
    ]
    for i, (variant, options) in enumerate(pillow):
        name = "pil_%02d.jpg" % i
        src.save(out(name), **options)
        add(name, "jpg", jpeg_reference(name), "Pillow", variant)
    name = "pil_grey.jpg"
    src.convert("L").save(out(name))
    add(name, "jpg", jpeg_reference(name, grey=True), "Pillow", "greyscale")
    name = "pil_grey_progressive.jpg"
    src.convert("L").save(out(name), progressive=True)
    add(name, "jpg", jpeg_reference(name, grey=True), "Pillow", "greyscale, progressive")
    name = "pil_cmyk.jpg"
    src.convert("CMYK").save(out(name))
    add(name, "jpg", jpeg_reference(name), "Pillow", "CMYK (Adobe marker, inverted as Photoshop writes it)")
    name = "pil_cmyk_progressive.jpg"
    src.convert("CMYK").save(out(name), progressive=True)
    add(name, "jpg", jpeg_reference(name), "Pillow", "CMYK, progressive")

    cjpeg = [
        ("arithmetic coding", ["-arithmetic"]),
        ("arithmetic coding, progressive", ["-arithmetic", "-progressive"]),
        ("progressive (default script)", ["-progressive"]),
        ("restart markers every row", ["-restart", "1"]),
        ("restart markers every 3 blocks", ["-restart", "3B"]),
        ("smoothing 50", ["-smooth", "50"]),
        ("4:4:0 (1x2 luma sampling)", ["-sample", "1x2"]),
        ("4:1:1 (4x1 luma sampling)", ["-sample", "4x1"]),
        ("4:4:4", ["-sample", "1x1"]),
        ("optimised Huffman tables", ["-optimize"]),
        ("integer DCT, quality 90", ["-dct", "int", "-quality", "90"]),
        ("float DCT", ["-dct", "float"]),
        ("RGB colour space (no YCbCr conversion)", ["-rgb"]),
    ]
    script = out("scans.txt")
    with open(script, "w") as f:
        # A scan script of its own: DC first, then luma AC in two bands, then chroma.
        f.write("0 1 2: 0 0 0 1;\n0: 1 9 0 2;\n0: 10 63 0 2;\n1: 1 63 0 1;\n2: 1 63 0 1;\n"
                "0: 1 63 2 1;\n0: 1 63 1 0;\n0 1 2: 0 0 1 0;\n")
    cjpeg.append(("progressive, own scan script", ["-scans", script]))
    for i, (variant, options) in enumerate(cjpeg):
        name = "cjpeg_%02d.jpg" % i
        run("cjpeg", *options, "-outfile", out(name), out("src61.ppm"))
        add(name, "jpg", jpeg_reference(name), "cjpeg", variant)
    for i, (variant, options) in enumerate([("greyscale", []), ("greyscale, arithmetic", ["-arithmetic"]),
                                            ("greyscale, progressive", ["-progressive"])]):
        name = "cjpeg_grey_%02d.jpg" % i
        run("cjpeg", *options, "-outfile", out(name), out("src61.pgm"))
        add(name, "jpg", jpeg_reference(name, grey=True), "cjpeg", variant)


def debian_files():
    """Real files shipped by Debian packages, copied into tests/data/compat/."""
    listing = os.path.join(DEBIAN_DIR, "files.tsv")
    for line in open(listing):
        if not line.strip() or line.startswith("#"):
            continue
        file, package = line.rstrip("\n").split("\t")[:2]
        name = "debian_" + file
        shutil.copyfile(os.path.join(DEBIAN_DIR, file), out(name))
        if file.lower().endswith(".ico"):
            add(name, "ico", icon_reference(name), "Debian", "%s (%s)" % (file, package))
        else:
            ref, by = bitmap_reference(name)
            add(name, "bmp", ref, "Debian", "%s (%s): %s (reference %s)" % (file, package, describe(name), by))


def refusals():
    """Variants that none of the producers above writes but that other writers do, which the
    loading rules refuse: each with the message it must give."""
    not_valid = "!Bitmap image is not valid"
    for file, variant, expect in [
        ("bmpsuite/q/rgb24jpeg.bmp", "JPEG inside a bitmap (BI_JPEG, for printers)", not_valid),
        ("bmpsuite/q/rgb24png.bmp", "PNG inside a bitmap (BI_PNG, for printers)", not_valid),
        ("bmpsuite/q/rgb24rle24.bmp", "OS/2 2.x RLE24", not_valid),
        ("bmpsuite/q/pal1huffmsb.bmp", "OS/2 2.x Huffman 1D", not_valid),
        ("bmpsuite/q/rgba64.bmp", "64 bits per pixel", not_valid),
        ("bmpsuite/b/rletopdown.bmp", "RLE8 with a top-down (negative) height", not_valid),
        ("libjpeg-turbo/monkey12.jpg", "12-bit samples", "!JPEG error #15"),
    ]:
        name = "refused_" + os.path.basename(file)
        shutil.copyfile(os.path.join(CORPUS_DIR, file), out(name))
        add(name, os.path.splitext(name)[1][1:], expect, "other writers", variant)


def main():
    os.makedirs(OUT, exist_ok=True)
    imagemagick_bitmaps()
    pillow_bitmaps()
    pillow_icons()
    icotool_icons()
    jpegs()
    debian_files()
    refusals()
    with open(out("manifest.tsv"), "w") as f:
        for row in rows:
            f.write("\t".join(row) + "\n")
    print("make_corpus.py: %d files in %s" % (len(rows), OUT))


main()
