#!/usr/bin/env python3
"""Writes the metafiles of this folder and their reference renderings (see README.md).

Needs LibreOffice (soffice) and Inkscape on the PATH; installs nothing. Run from anywhere:
    python3 tests/data/metafile_drawings/make_files.py

  inkscape --export-type=emf|wmf drawing.svg      -> inkscape_drawing.emf, .wmf
      (with Inkscape's metafile option "Convert texts to paths" off, so text stays text;
      its other options at their defaults)
  soffice --headless --convert-to emf|wmf drawing.fodg -> libreoffice_drawing.emf, .wmf
  each metafile, rendered by LibreOffice           -> reference/NAME_EXT.lo.png
  each metafile, rendered by Inkscape              -> reference/NAME_EXT.inkscape.png

LibreOffice opening a metafile on its own puts it on an A4 page. To get its rendering at the
metafile's own size, the metafile is embedded as the only picture of a flat drawing whose page
is exactly the metafile's size (its frame for an EMF, its bounding box over units per inch for
a placeable WMF), with a white page, and that drawing is exported as PNG at 96 pixels per inch.
"""
import base64
import os
import shutil
import struct
import subprocess
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))


INKSCAPE_PREFERENCES = """<?xml version="1.0" encoding="UTF-8" standalone="no"?>
<inkscape version="1">
  <group id="extensions" org.inkscape.output.emf.textToPath="false"
         org.inkscape.output.wmf.textToPath="false" />
</inkscape>
"""


def run(*args, env=None):
    subprocess.run(args, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=env)


def size_in_inches(data):
    """The picture's width and height in inches, from its header."""
    if struct.unpack_from("<I", data, 0)[0] == 0x9AC6CDD7:  # placeable WMF
        left, top, right, bottom, inch = struct.unpack_from("<4hH", data, 6)
        return (right - left) / inch, (bottom - top) / inch
    left, top, right, bottom = struct.unpack_from("<4i", data, 24)  # EMF frame, 0.01 mm
    return (right - left) / 2540.0, (bottom - top) / 2540.0


def wrapper(data):
    """A flat drawing holding the metafile as its only picture, on a page of its size."""
    w, h = size_in_inches(data)
    return f"""<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0"
 xmlns:draw="urn:oasis:names:tc:opendocument:xmlns:drawing:1.0"
 xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0"
 xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0"
 office:version="1.3" office:mimetype="application/vnd.oasis.opendocument.graphics">
 <office:styles/>
 <office:automatic-styles>
  <style:page-layout style:name="Page">
   <style:page-layout-properties fo:margin-top="0in" fo:margin-bottom="0in" fo:margin-left="0in"
    fo:margin-right="0in" fo:page-width="{w:.5f}in" fo:page-height="{h:.5f}in"/>
  </style:page-layout>
  <style:style style:name="white" style:family="drawing-page">
   <style:drawing-page-properties draw:fill="solid" draw:fill-color="#ffffff"/>
  </style:style>
  <style:style style:name="plain" style:family="graphic">
   <style:graphic-properties draw:stroke="none" draw:fill="none"/>
  </style:style>
 </office:automatic-styles>
 <office:master-styles>
  <style:master-page style:name="Default" style:page-layout-name="Page" draw:style-name="white"/>
 </office:master-styles>
 <office:body><office:drawing>
  <draw:page draw:name="page" draw:master-page-name="Default" draw:style-name="white">
   <draw:frame draw:style-name="plain" svg:x="0in" svg:y="0in" svg:width="{w:.5f}in" svg:height="{h:.5f}in">
    <draw:image><office:binary-data>{base64.b64encode(data).decode()}</office:binary-data></draw:image>
   </draw:frame>
  </draw:page>
 </office:drawing></office:body>
</office:document>
"""


def main():
    os.makedirs(os.path.join(HERE, "reference"), exist_ok=True)
    with tempfile.TemporaryDirectory() as tmp:
        # A profile of its own, so that the user's Inkscape settings play no part.
        profile = os.path.join(tmp, "inkscape-profile")
        os.makedirs(profile)
        with open(os.path.join(profile, "preferences.xml"), "w", encoding="utf-8") as f:
            f.write(INKSCAPE_PREFERENCES)
        inkscape_env = dict(os.environ, INKSCAPE_PROFILE_DIR=profile)
        made = []
        for ext in ("emf", "wmf"):
            out = os.path.join(HERE, f"inkscape_drawing.{ext}")
            run("inkscape", f"--export-type={ext}", f"--export-filename={out}",
                os.path.join(HERE, "drawing.svg"), env=inkscape_env)
            made.append(out)
            run("soffice", "--headless", "--convert-to", ext, "--outdir", tmp,
                os.path.join(HERE, "drawing.fodg"))
            out = os.path.join(HERE, f"libreoffice_drawing.{ext}")
            shutil.move(os.path.join(tmp, f"drawing.{ext}"), out)
            made.append(out)
        for path in made:
            base, ext = os.path.splitext(os.path.basename(path))
            stem = f"{base}_{ext[1:]}"
            with open(path, "rb") as f:
                data = f.read()
            page = os.path.join(tmp, stem + ".fodg")
            with open(page, "w", encoding="utf-8") as f:
                f.write(wrapper(data))
            run("soffice", "--headless", "--convert-to", "png", "--outdir", tmp, page)
            shutil.move(os.path.join(tmp, stem + ".png"),
                        os.path.join(HERE, "reference", stem + ".lo.png"))
            run("inkscape", "--export-type=png", "--export-dpi=96", "--export-background=#ffffff",
                "--export-background-opacity=1",
                f"--export-filename={os.path.join(HERE, 'reference', stem + '.inkscape.png')}", path,
                env=inkscape_env)


if __name__ == "__main__":
    main()
