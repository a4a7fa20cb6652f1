#!/usr/bin/env python3
"""Writes cut and damaged copies of the real files, for the fuzz replay to load.

    make_variants.py OUT_DIR CORPUS_DIR TESTDATA_DIR

A reader must answer a file cut anywhere, or with bytes overwritten, with a picture or one of
our failures. The copies go to OUT_DIR/<target>/, one folder per fuzz target that reads them:

  load  every corpus file (BMP Suite, libjpeg-turbo's images, the metafiles) cut at lengths
        that end inside each format's headers (0, 1, 6, 14, 54, 100 bytes), at a third, a half
        and one byte short, and whole; the first byte names the extension, as the load target
        reads it
  bmp   every BMP Suite file cut in half
  emf   every corpus metafile and those of our test drawing cut at 0, 50 and 101 bytes, a third,
        a half and 4 bytes short, and copies with 8 bytes set to 0xFF at spread-out places

The copies are made afresh on every run (the folder is emptied first), so they follow the
corpus.
"""
import pathlib
import shutil
import sys

# The load target's extensions, in the order fuzz_load.cpp picks them by the first byte.
LOAD_EXTENSIONS = ["bmp", "ico", "emf", "wmf", "jpg", "jpeg"]


def corpus_files(folder):
    """The picture files under `folder`, without the reference renderings beside them."""
    return sorted(p for p in folder.rglob("*")
                  if p.is_file() and p.parent.name != "reference"
                  and p.suffix[1:].lower() in LOAD_EXTENSIONS)


def write(folder, name, data):
    folder.mkdir(parents=True, exist_ok=True)
    (folder / name).write_bytes(data)


def load_variants(out, corpus):
    for path in [f for d in ("bmpsuite", "libjpeg-turbo", "metafiles") for f in corpus_files(corpus / d)]:
        whole = path.read_bytes()
        kind = bytes([LOAD_EXTENSIONS.index(path.suffix[1:].lower())])
        name = "-".join(path.relative_to(corpus).parts)
        lengths = {0, 1, 6, 14, 54, 100, len(whole) // 3, len(whole) // 2, len(whole) - 1, len(whole)}
        for length in sorted(n for n in lengths if 0 <= n <= len(whole)):
            write(out / "load", f"{name}.cut{length}", kind + whole[:length])


def bmp_variants(out, corpus):
    for path in corpus_files(corpus / "bmpsuite"):
        whole = path.read_bytes()
        name = "-".join(path.relative_to(corpus / "bmpsuite").parts)
        write(out / "bmp", f"{name}.half", whole[:len(whole) // 2])


def metafile_variants(out, corpus, testdata):
    files = corpus_files(corpus / "metafiles") + corpus_files(testdata / "metafile_drawings")
    for path in files:
        whole = path.read_bytes()
        cuts = {0, 50, 101, len(whole) // 3, len(whole) // 2, len(whole) - 4}
        for cut in sorted(n for n in cuts if 0 <= n <= len(whole)):
            write(out / "emf", f"{path.name}.cut{cut}", whole[:cut])
        # Damage: a run of 8 bytes set to 0xFF, one place per copy, about 23 places per file.
        at = 120
        while at + 8 < len(whole):
            copy = bytearray(whole)
            copy[at:at + 8] = b"\xff" * 8
            write(out / "emf", f"{path.name}.damaged{at}", bytes(copy))
            at += len(whole) // 23 + 1


def main():
    out, corpus, testdata = (pathlib.Path(a) for a in sys.argv[1:4])
    shutil.rmtree(out, ignore_errors=True)
    load_variants(out, corpus)
    bmp_variants(out, corpus)
    metafile_variants(out, corpus, testdata)


if __name__ == "__main__":
    main()
