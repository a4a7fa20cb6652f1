#!/usr/bin/python3
"""LibreOffice's rendering of metafiles at their own size, for corpus files whose reference
cannot be the system's player under Wine (see README.md):
    /usr/bin/python3 tools/gdi_render/lo_reference.py OUT_DIR FILE...
writes OUT_DIR/NAME_EXT.lo.png per file. Each metafile is embedded as the only picture of a flat
drawing whose page has exactly the metafile's size, exported as PNG at 96 pixels per inch (as
tests/data/metafile_drawings/make_files.py does). Needs soffice."""
import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
# The page-sized embedding is the one our own drawings' references use.
sys.path.insert(0, os.path.join(HERE, "..", "..", "tests", "data", "metafile_drawings"))
import make_files as drawings  # noqa: E402


def main():
    out = os.path.abspath(sys.argv[1])
    os.makedirs(out, exist_ok=True)
    with tempfile.TemporaryDirectory() as tmp:
        for path in sys.argv[2:]:
            base, ext = os.path.splitext(os.path.basename(path))
            stem = f"{base}_{ext[1:].lower()}"
            with open(path, "rb") as f:
                data = f.read()
            page = os.path.join(tmp, stem + ".fodg")
            with open(page, "w", encoding="utf-8") as f:
                f.write(drawings.wrapper(data))
            subprocess.run(["soffice", f"-env:UserInstallation=file://{tmp}/profile", "--headless",
                            "--convert-to", "png", "--outdir", tmp, page],
                           check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            shutil.move(os.path.join(tmp, stem + ".png"), os.path.join(out, stem + ".lo.png"))
            print(stem + ".lo.png")


if __name__ == "__main__":
    main()
