#!/usr/bin/env python3
"""Writes the real-world metafiles of this folder from material that Debian's packages ship,
through the programs Debian ships (see ../README.md, "metafiles/").

Maintainers only; installs nothing. Needs the Debian 12 packages gnuplot-nox and gnuplot-doc,
fig2dev and xfig-libs, pstoedit (with libEMF), inkscape, libreoffice-draw, -calc, -impress,
-math, python3-uno and libreoffice-dev-doc; for freehep, openjdk-17-jdk-headless, xvfb,
libfreehep-graphicsio-emf-java (with libfreehep-graphicsio-java, -graphics2d-, -graphicsbase-,
-io- and -util-java, which it does not pull in), libbatik-java and the packages of its drawings
(weston, vim-common, libwacom-common). Run from anywhere:
    python3 tests/data/corpus/metafiles/make_files.py [PRODUCER...]
PRODUCER is one of gnuplot, fig2dev, pstoedit, inkscape, libreoffice, sdk, freehep (all by
default).
The references are made afterwards by tools/gdi_render/render_folder.sh (the system's player
under Wine) and, where Wine fails a file, by lo_reference.py.

  gnuplot   gnuplot's demo scripts through its emf terminal: each demo's first plots, the
            terminal's options varied (colour or monochrome, fonts, line widths)
  fig2dev   xfig's clip-art library and examples through fig2dev -L emf
  pstoedit  pstoedit's example PostScript, and xfig drawings as EPS, through pstoedit -f emf
            (libEMF), some with text as polygons
  inkscape  Inkscape's example drawings exported as EMF and WMF
  libreoffice  Draw shapes, Calc charts, Math formulas and Impress slides exported as EMF and
            WMF by LibreOffice (lo_export.py, through its scripting interface)
  sdk       the placeable WMFs of LibreOffice's SDK examples, copied as they are
  freehep   SVG drawings that Debian's packages ship, drawn by Batik onto FreeHEP's EMF writer
            (its Java2D Graphics2D, SvgToEmf.java)
"""
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
GNUPLOT_DEMOS = "/usr/share/doc/gnuplot/examples"
XFIG_LIBS = "/usr/share/xfig/Libraries"
PSTOEDIT_EXAMPLES = "/usr/share/doc/pstoedit/examples"
INKSCAPE_EXAMPLES = "/usr/share/inkscape/examples"
SDK_WMFS = "/usr/lib/libreoffice/sdk/examples/basic/forms_and_controls"


def run(args, cwd=None, timeout=120, env=None):
    return subprocess.run(args, cwd=cwd, timeout=timeout, env=env, stdout=subprocess.DEVNULL,
                          stderr=subprocess.DEVNULL).returncode


def size_px(path):
    """The picture's size in pixels at 96 per inch, as the program computes it."""
    with open(path, "rb") as f:
        data = f.read(200)
    if struct.unpack_from("<I", data, 0)[0] == 0x9AC6CDD7:
        left, top, right, bottom, inch = struct.unpack_from("<4hH", data, 6)
        return (abs(right - left) * 96 + inch // 2) // inch, (abs(bottom - top) * 96 + inch // 2) // inch
    fl, ft, fr, fb = struct.unpack_from("<4i", data, 24)
    return (abs(fr - fl) * 96 + 1270) // 2540, (abs(fb - ft) * 96 + 1270) // 2540


def keep(tmp_path, name):
    """Moves a written file into this folder, if it is a picture of reasonable size."""
    if not os.path.exists(tmp_path) or os.path.getsize(tmp_path) < 200:
        return False
    w, h = size_px(tmp_path)
    if not (16 <= w <= 1400 and 16 <= h <= 1400) or os.path.getsize(tmp_path) > 120_000:
        print(f"  dropped {name}: {w} x {h}, {os.path.getsize(tmp_path)} bytes")
        return False
    shutil.move(tmp_path, os.path.join(HERE, name))
    print(f"  {name}: {w} x {h}")
    return True


# gnuplot: demo, how many of its plots, terminal options.
GNUPLOT = [
    ("simple", 3, "color enhanced font 'Arial,12'"),
    ("surface1", 2, "color enhanced font 'Arial,10'"),
    ("surface2", 1, "monochrome font 'Times New Roman,12'"),
    ("pm3d", 2, "color font 'Arial,11'"),
    ("histograms", 2, "color enhanced font 'Arial,10'"),
    ("fillcrvs", 2, "color font 'Courier New,12'"),
    ("polar", 2, "color linewidth 2 font 'Arial,12'"),
    ("contours", 1, "monochrome dashlength 2 font 'Arial,12'"),
    ("errorbars", 1, "color font 'Times New Roman,14'"),
    ("hidden", 1, "color font 'Arial,10'"),
    ("key", 2, "color noenhanced font 'Arial,12'"),
    ("multiplt", 1, "color font 'Arial,9'"),
    ("heatmaps", 2, "color font 'Arial,10'"),
    ("candlesticks", 1, "monochrome font 'Arial,12'"),
    ("world", 2, "color font 'Arial,10'"),
    ("fillstyle", 2, "color font 'Arial,12'"),
    ("dashtypes", 1, "color linewidth 1.5 font 'Arial,12'"),
    ("arrowstyle", 1, "color font 'Arial,12'"),
    ("boxplot", 1, "color font 'Arial,12'"),
    ("circles", 2, "color font 'Arial,12'"),
    ("textrotate", 1, "color enhanced font 'Times New Roman,12'"),
    ("enhancedtext", 1, "color enhanced font 'Times New Roman,12'"),
    ("vector", 1, "color font 'Arial,10'"),
    ("finance", 1, "color font 'Arial,9'"),
    ("polargrid", 1, "color font 'Arial,10'"),
    ("fillbetween", 1, "color font 'Arial,12'"),
]


def make_gnuplot(tmp):
    work = os.path.join(tmp, "gnuplot")
    shutil.copytree(GNUPLOT_DEMOS, work)
    for demo, count, options in GNUPLOT:
        src = os.path.join(work, demo + ".dem")
        if not os.path.exists(src):
            continue
        script = open(src, encoding="latin-1").read()
        # Every pause starts the next picture; the terminal stays the emf one.
        script = re.sub(r"(?m)^\s*pause\b.*$", "_n = _n + 1; set output sprintf('out_%02d.emf', _n)", script)
        script = re.sub(r"(?m)^\s*(set\s+term(inal)?\b.*)$", "", script)
        head = f"_n = 1\nset terminal emf {options} size 640,480\nset output 'out_01.emf'\n"
        with open(os.path.join(work, "run.gp"), "w", encoding="latin-1") as f:
            f.write(head + script + "\nunset output\n")
        for old in os.listdir(work):
            if old.startswith("out_"):
                os.remove(os.path.join(work, old))
        run(["gnuplot", "run.gp"], cwd=work, timeout=60)
        for i in range(1, count + 1):
            keep(os.path.join(work, f"out_{i:02d}.emf"), f"gnuplot_{demo}_{i}.emf")


FIG2DEV = [
    "Examples/aircraft.fig", "Examples/antennas.fig", "Examples/balance.fig", "Examples/betty.fig",
    "Examples/cassette.fig", "Examples/flowchart.fig", "Examples/greek.fig", "Examples/house.fig",
    "Examples/patterns.fig", "Examples/arithmetic.fig", "Examples/8-bit.fig", "Examples/recycle.fig",
    "Examples/experiment.fig", "Examples/ctrlbox_sch.fig", "Examples/clipart.fig", "Examples/gold.fig",
    "Examples/illusion.fig", "Examples/watch.fig", "Examples/symbols.fig", "Examples/musicnotes.fig",
    "Examples/isometric_drawing.fig", "Examples/pictures.fig", "Examples/3dhouse.fig",
    "Logic/ic_74HC244.fig", "Flags/Europe/european_union.fig", "Maps/Europe/western_europe.fig",
    "UML/Sequences.fig", "Furniture/grand_piano.fig", "Computers/laptop2.fig", "DSP/filterbank.fig",
    "Music/modern/treble_staff.fig", "Charts/log_2.fig", "Buildings/twostory.fig",
]


def fig_scale(path):
    """The magnification that keeps the drawing within about 800 pixels."""
    w, h = size_px(path)
    return min(1.0, 800.0 / max(w, h, 1))


def make_fig2dev(tmp):
    for rel in FIG2DEV:
        src = os.path.join(XFIG_LIBS, rel)
        if not os.path.exists(src):
            print(f"  missing {rel}")
            continue
        base = os.path.splitext(os.path.basename(rel))[0].replace("-", "_").lower()
        out = os.path.join(tmp, base + ".emf")
        if run(["fig2dev", "-L", "emf", src, out]) != 0:
            continue
        scale = fig_scale(out)
        if scale < 1.0:
            run(["fig2dev", "-L", "emf", "-m", f"{scale:.3f}", src, out])
        keep(out, f"fig2dev_{base}.emf")


# With -OO: without it, libEMF on Linux writes a frame some 4 to 20 times the drawing's size.
PSTOEDIT = [
    ("cliptst2.ps", ""), ("closepathtest.ps", ""), ("colrtest.ps", ""), ("eofill.ps", ""),
    ("eschertr.ps", ""), ("figtext.ps", ""), ("illusion.ps", ""), ("imagetest_1.ps", ""),
    ("letters.ps", ""), ("pathtest.ps", ""), ("spiral.ps", ""), ("textmat.ps", ""),
    ("woglim.ps", ""), ("oneimg.ps", ""), ("imagetest_2.ps", ""), ("largetextspace.ps", ""),
    ("letters.ps", "-dt"), ("figtext.ps", "-dt"), ("textmat.ps", "-m"), ("letters.ps", "-nf"),
]
PSTOEDIT_FIGS = ["Examples/balance.fig", "Examples/house.fig", "Examples/greek.fig", "Examples/flowchart.fig",
                 "Examples/patterns.fig", "Examples/watch.fig", "Maps/Europe/central_europe.fig"]


def make_pstoedit(tmp):
    for ps, option in PSTOEDIT:
        src = os.path.join(PSTOEDIT_EXAMPLES, ps)
        if not os.path.exists(src):
            continue
        base = os.path.splitext(ps)[0] + option.replace("-", "_")
        out = os.path.join(tmp, base + ".emf")
        if option == "-dt":
            args = ["-dt", "-f", "emf:-OO"]
        else:
            args = ["-f", f"emf:-OO {option}".strip()]
        run(["pstoedit", "-page", "1"] + args + [src, out])
        keep(out, f"pstoedit_{base}.emf")
    for rel in PSTOEDIT_FIGS:
        src = os.path.join(XFIG_LIBS, rel)
        base = os.path.splitext(os.path.basename(rel))[0].replace("-", "_").lower()
        eps = os.path.join(tmp, base + ".eps")
        if run(["fig2dev", "-L", "eps", src, eps]) != 0:
            continue
        out = os.path.join(tmp, base + "_eps.emf")
        run(["pstoedit", "-f", "emf:-OO", eps, out])
        keep(out, f"pstoedit_fig_{base}.emf")


INKSCAPE = [
    ("gradient.svg", "emf wmf"), ("markers.svg", "emf wmf"), ("text-on-path.svg", "emf wmf"),
    ("i18n.svg", "emf wmf"), ("flowsample.svg", "emf"), ("glass.svg", "emf wmf"),
    ("tesselation-P3.svg", "emf wmf"), ("art-nouveau-P3.svg", "emf"), ("eastern-motive-P4G.svg", "emf wmf"),
    ("live-path-effects-gears.svg", "emf wmf"), ("live-path-effects-curvestitch.svg", "emf"),
    ("tiger.svgz", "emf wmf"), ("car.svgz", "emf"), ("stars.svgz", "emf wmf"), ("l-systems.svgz", "emf"),
    ("tref.svg", "emf"), ("flow-go.svg", "emf"), ("data_uri.svg", "emf"), ("blend_modes.svg", "emf"),
]

INKSCAPE_PREFERENCES = """<?xml version="1.0" encoding="UTF-8" standalone="no"?>
<inkscape version="1">
  <group id="extensions" org.inkscape.output.emf.textToPath="false"
         org.inkscape.output.wmf.textToPath="false" />
</inkscape>
"""


def make_inkscape(tmp):
    profile = os.path.join(tmp, "inkscape-profile")
    os.makedirs(profile, exist_ok=True)
    with open(os.path.join(profile, "preferences.xml"), "w", encoding="utf-8") as f:
        f.write(INKSCAPE_PREFERENCES)
    env = dict(os.environ, INKSCAPE_PROFILE_DIR=profile)
    for svg, kinds in INKSCAPE:
        src = os.path.join(INKSCAPE_EXAMPLES, svg)
        if not os.path.exists(src):
            continue
        base = re.sub(r"[^a-z0-9]+", "_", os.path.splitext(svg)[0].lower())
        for ext in kinds.split():
            out = os.path.join(tmp, f"{base}.{ext}")
            run(["inkscape", f"--export-type={ext}", f"--export-filename={out}", src], env=env, timeout=300)
            keep(out, f"inkscape_{base}.{ext}")


def make_libreoffice(tmp):
    out = os.path.join(tmp, "libreoffice")
    os.makedirs(out)
    run(["/usr/bin/python3", os.path.join(HERE, "lo_export.py"), out], timeout=3600)
    for name in sorted(os.listdir(out)):
        keep(os.path.join(out, name), name)


def make_sdk(tmp):
    for name in sorted(os.listdir(SDK_WMFS)):
        if name.endswith(".wmf"):
            shutil.copy(os.path.join(SDK_WMFS, name), os.path.join(HERE, f"lo_sdk_{name}"))
            print(f"  lo_sdk_{name}")


# FreeHEP: source drawing, name. Drawings with gradients are left out: FreeHEP writes each
# gradient as a bitmap, which makes them larger than the corpus keeps.
FREEHEP = [
    (f"{INKSCAPE_EXAMPLES}/animated-clock.svg", "animated_clock"),
    (f"{INKSCAPE_EXAMPLES}/art-nouveau-P3.svg", "art_nouveau_p3"),
    (f"{INKSCAPE_EXAMPLES}/data_uri.svg", "data_uri"),
    (f"{INKSCAPE_EXAMPLES}/svgfont.svg", "svgfont"),
    ("/usr/share/inkscape/branding/tux.svg", "tux"),
    ("/usr/share/icons/hicolor/scalable/apps/gvim.svg", "gvim"),
    ("/usr/share/weston/wayland.svg", "wayland"),
    ("/usr/share/libwacom/layouts/bamboo-16fg-m-pt.svg", "wacom_bamboo"),
]
FREEHEP_JARS = ["batik-all", "xml-apis", "xml-apis-ext", "xmlgraphics-commons", "freehep-graphicsio-emf",
                "freehep-graphicsio", "freehep-graphics2d", "freehep-graphicsbase", "freehep-io", "freehep-util"]


def make_freehep(tmp):
    classes = os.path.join(tmp, "freehep")
    os.makedirs(classes)
    classpath = ":".join(f"/usr/share/java/{jar}.jar" for jar in FREEHEP_JARS)
    run(["javac", "-cp", classpath, "-d", classes, os.path.join(HERE, "SvgToEmf.java")])
    for src, name in FREEHEP:
        out = os.path.join(tmp, f"{name}.emf")
        # FreeHEP's header takes the screen's size and resolution, so it needs a display.
        run(["xvfb-run", "-a", "java", "-cp", f"{classpath}:{classes}", "SvgToEmf", src, out])
        keep(out, f"freehep_{name}.emf")


def main():
    producers = sys.argv[1:] or ["gnuplot", "fig2dev", "pstoedit", "inkscape", "libreoffice", "sdk", "freehep"]
    with tempfile.TemporaryDirectory() as tmp:
        for p in producers:
            print(p)
            globals()["make_" + p](tmp)


if __name__ == "__main__":
    main()
