#!/usr/bin/python3
"""LibreOffice's metafiles for the corpus: Draw shapes, Calc charts, Math formulas and Impress
slides, exported as EMF and WMF through LibreOffice's scripting interface (its graphic export
filter, as Export from the File menu does with a selection or a page). Called by make_files.py;
needs Debian's python3-uno and libreoffice-draw, -calc, -impress and -math.
    /usr/bin/python3 lo_export.py OUT_DIR
"""
import os
import subprocess
import sys
import tempfile
import time

import uno
from com.sun.star.awt import Point, Size
from com.sun.star.beans import PropertyValue

INKSCAPE_EXAMPLES = "/usr/share/inkscape/examples"


def prop(name, value):
    p = PropertyValue()
    p.Name, p.Value = name, value
    return p


class Office:
    def __init__(self, profile):
        self.proc = subprocess.Popen(
            ["soffice", "--headless", "--invisible", "--norestore", "--nologo",
             f"-env:UserInstallation=file://{profile}", "--accept=pipe,name=corpus_export;urp;"],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        local = uno.getComponentContext()
        resolver = local.ServiceManager.createInstanceWithContext("com.sun.star.bridge.UnoUrlResolver", local)
        for _ in range(120):
            try:
                self.ctx = resolver.resolve("uno:pipe,name=corpus_export;urp;StarOffice.ComponentContext")
                break
            except Exception:
                time.sleep(1)
        self.smgr = self.ctx.ServiceManager
        self.desktop = self.smgr.createInstanceWithContext("com.sun.star.frame.Desktop", self.ctx)

    def new(self, kind):
        return self.desktop.loadComponentFromURL(f"private:factory/{kind}", "_blank", 0, (prop("Hidden", True),))

    def load(self, path):
        return self.desktop.loadComponentFromURL(uno.systemPathToFileUrl(path), "_blank", 0,
                                                 (prop("Hidden", True), prop("ReadOnly", True)))

    def export(self, source, path):
        f = self.smgr.createInstanceWithContext("com.sun.star.drawing.GraphicExportFilter", self.ctx)
        f.setSourceDocument(source)
        media = "image/x-emf" if path.endswith(".emf") else "image/x-wmf"
        f.filter((prop("URL", uno.systemPathToFileUrl(path)), prop("MediaType", media)))
        print("  " + os.path.basename(path), flush=True)

    def close(self):
        try:
            self.desktop.terminate()
        except Exception:
            pass
        self.proc.wait(timeout=60)


def shape(doc, page, kind, x, y, w, h, **props):
    s = doc.createInstance(f"com.sun.star.drawing.{kind}")
    page.add(s)
    s.Position = Point(x, y)
    s.Size = Size(w, h)
    for k, v in props.items():
        s.setPropertyValue(k, v)
    return s


def custom(doc, page, kind, x, y, w, h, **props):
    s = shape(doc, page, "CustomShape", x, y, w, h, **props)
    geometry = list(s.CustomShapeGeometry)
    geometry.append(prop("Type", kind))
    s.CustomShapeGeometry = tuple(geometry)
    return s


def gradient(style, start, end, angle=0):
    g = uno.createUnoStruct("com.sun.star.awt.Gradient")
    g.Style = uno.Enum("com.sun.star.awt.GradientStyle", style)
    g.StartColor, g.EndColor, g.Angle = start, end, angle
    g.StartIntensity = g.EndIntensity = 100
    g.StepCount = 16
    return g


def hatch(style, color, distance, angle):
    h = uno.createUnoStruct("com.sun.star.drawing.Hatch")
    h.Style = uno.Enum("com.sun.star.drawing.HatchStyle", style)
    h.Color, h.Distance, h.Angle = color, distance, angle
    return h


def fill(name):
    return uno.Enum("com.sun.star.drawing.FillStyle", name)


def line(name):
    return uno.Enum("com.sun.star.drawing.LineStyle", name)


def set_text(s, text, height=None, font=None):
    s.String = text
    cursor = s.createTextCursor()
    cursor.gotoStart(False)
    cursor.gotoEnd(True)
    if height:
        cursor.CharHeight = height
    if font:
        cursor.CharFontName = font


def draw_pages(office, out):
    """Drawings of Draw's own shapes, each on a page of its size."""
    doc = office.new("sdraw")
    pages = doc.DrawPages
    page = pages.getByIndex(0)
    page.Width, page.Height = 16000, 12000
    page.BorderLeft = page.BorderTop = page.BorderRight = page.BorderBottom = 0
    # 1: plain shapes with solid, gradient, hatch fills and dashed lines, and text.
    shape(doc, page, "RectangleShape", 500, 500, 5000, 3000, FillStyle=fill("GRADIENT"),
          FillGradient=gradient("LINEAR", 0x2040C0, 0xFFFFFF, 450), LineWidth=50)
    shape(doc, page, "EllipseShape", 6500, 500, 4000, 3000, FillStyle=fill("HATCH"),
          FillHatch=hatch("DOUBLE", 0xC02020, 200, 300), FillBackground=True, FillColor=0xFFF0C0)
    shape(doc, page, "RectangleShape", 11000, 500, 4000, 3000, FillColor=0x20A040, CornerRadius=600,
          LineStyle=line("DASH"), LineWidth=80, LineColor=0x000080)
    shape(doc, page, "EllipseShape", 500, 4500, 4500, 3000, FillColor=0xFFCC00)
    shape(doc, page, "RectangleShape", 5500, 4500, 4500, 3000, FillStyle=fill("GRADIENT"),
          FillGradient=gradient("AXIAL", 0x00C0C0, 0x402080, 900))
    t = shape(doc, page, "TextShape", 10500, 4500, 5000, 3000)
    set_text(t, "Liberation Sans\nTimes New Roman", 18, "Liberation Sans")
    t2 = shape(doc, page, "TextShape", 500, 8000, 15000, 1500)
    set_text(t2, "Draw text, 14 pt: 0123456789 ÄÖÜ äöü ß", 14, "Times New Roman")
    l = shape(doc, page, "LineShape", 500, 10000, 15000, 1500, LineWidth=100, LineColor=0x804000)
    l.LineEndName = "Arrow"
    l.LineStartName = "Circle"
    office.export(page, os.path.join(out, "lo_draw_shapes.emf"))
    office.export(page, os.path.join(out, "lo_draw_shapes.wmf"))
    # 2: custom shapes from Draw's own gallery of basic, symbol, arrow and flowchart shapes.
    pages.insertNewByIndex(0)
    page = pages.getByIndex(1)
    kinds = ["smiley", "heart", "sun", "moon", "star5", "flowchart-decision", "right-arrow", "cube"]
    colors = [0xFFCC00, 0xE03040, 0xFFA000, 0xC0C0FF, 0x40A0E0, 0xE0E0E0, 0x80C080, 0xF0B070]
    for i, kind in enumerate(kinds):
        custom(doc, page, kind, 500 + (i % 4) * 3900, 500 + (i // 4) * 2900, 3400, 2500,
               FillColor=colors[i % len(colors)], LineWidth=30 * (i % 3))
    office.export(page, os.path.join(out, "lo_draw_custom_shapes.emf"))
    office.export(page, os.path.join(out, "lo_draw_custom_shapes.wmf"))
    # 3: a transparent group and polygons, Bezier curves, a measure line and text on shapes.
    pages.insertNewByIndex(1)
    page = pages.getByIndex(2)
    poly = shape(doc, page, "PolyPolygonShape", 0, 0, 1, 1, FillColor=0x3070D0, FillTransparence=50)
    pts = [Point(1000 + int(6000 * ((i * 7) % 10) / 10), 1000 + int(5000 * ((i * 3) % 10) / 10)) for i in range(10)]
    poly.PolyPolygon = (tuple(pts),)
    ellipse = shape(doc, page, "EllipseShape", 6000, 2000, 8000, 6000, FillColor=0xE08020, FillTransparence=30)
    set_text(ellipse, "Text in a shape", 20, "DejaVu Sans")
    m = shape(doc, page, "MeasureShape", 0, 0, 1, 1)
    m.StartPosition = Point(1000, 10000)
    m.EndPosition = Point(14000, 10000)
    bez = shape(doc, page, "OpenBezierShape", 0, 0, 1, 1, LineWidth=60, LineColor=0x008000)
    coords = uno.createUnoStruct("com.sun.star.drawing.PolyPolygonBezierCoords")
    coords.Coordinates = ((Point(1000, 8000), Point(4000, 5000), Point(8000, 11000), Point(11000, 8000)),)
    flags = uno.Enum("com.sun.star.drawing.PolygonFlags", "NORMAL"), uno.Enum("com.sun.star.drawing.PolygonFlags", "CONTROL")
    coords.Flags = ((flags[0], flags[1], flags[1], flags[0]),)
    bez.PolyPolygonBezier = coords
    office.export(page, os.path.join(out, "lo_draw_transparency.emf"))
    office.export(page, os.path.join(out, "lo_draw_transparency.wmf"))
    doc.close(True)
    # Inkscape's example drawings opened in Draw (LibreOffice's SVG import) and written again.
    for svg in ["tref.svg"]:
        d = office.load(os.path.join(INKSCAPE_EXAMPLES, svg))
        if d is None:
            continue
        base = svg[:-4].replace("-", "_")
        office.export(d.DrawPages.getByIndex(0), os.path.join(out, f"lo_draw_svg_{base}.emf"))
        d.close(True)
    d = office.load("/usr/lib/libreoffice/share/template/common/draw/bpmn.otg")
    if d is not None:
        office.export(d.DrawPages.getByIndex(0), os.path.join(out, "lo_draw_bpmn.emf"))
        office.export(d.DrawPages.getByIndex(0), os.path.join(out, "lo_draw_bpmn.wmf"))
        d.close(True)


CHARTS = [
    # name, diagram service, properties of the diagram, export WMF too
    ("column", "BarDiagram", {"Vertical": False}, True),
    ("bar", "BarDiagram", {"Vertical": True}, False),
    ("stacked_column", "BarDiagram", {"Stacked": True}, False),
    ("column_3d", "BarDiagram", {"Dim3D": True}, True),
    ("line", "LineDiagram", {}, True),
    ("line_symbols", "LineDiagram", {"SymbolType": 1}, False),
    ("pie", "PieDiagram", {}, True),
    ("pie_3d", "PieDiagram", {"Dim3D": True}, False),
    ("donut", "DonutDiagram", {}, False),
    ("area", "AreaDiagram", {}, True),
    ("scatter", "XYDiagram", {}, False),
    ("radar", "NetDiagram", {}, True),
    ("stock", "StockDiagram", {}, False),
    ("percent_area", "AreaDiagram", {"Percent": True}, False),
]


def calc_charts(office, out):
    doc = office.new("scalc")
    sheet = doc.Sheets.getByIndex(0)
    rows = [("", "North", "South", "East", "West"),
            ("Q1", 12.5, 8.0, 15.2, 9.1), ("Q2", 14.1, 9.5, 13.0, 11.4), ("Q3", 9.8, 12.2, 16.7, 10.0),
            ("Q4", 16.0, 11.1, 12.4, 13.9), ("Q5", 13.3, 10.4, 14.8, 12.6)]
    for r, row in enumerate(rows):
        for c, v in enumerate(row):
            cell = sheet.getCellByPosition(c, r)
            if isinstance(v, str):
                cell.String = v
            else:
                cell.Value = v
    addr = sheet.getCellRangeByName("A1:E6").RangeAddress
    rect = uno.createUnoStruct("com.sun.star.awt.Rectangle")
    rect.X, rect.Y, rect.Width, rect.Height = 0, 3000, 12000, 8000
    charts = sheet.Charts
    page = sheet.DrawPage
    for name, service, props, wmf in CHARTS:
        charts.addNewByName(name, rect, (addr,), True, True)
        chart = charts.getByName(name).EmbeddedObject
        diagram = chart.createInstance(f"com.sun.star.chart.{service}")
        chart.setDiagram(diagram)
        for k, v in props.items():
            try:
                chart.Diagram.setPropertyValue(k, v)
            except Exception:
                pass
        chart.HasMainTitle = True
        chart.Title.String = name.replace("_", " ").title()
        s = page.getByIndex(page.Count - 1)
        office.export(s, os.path.join(out, f"lo_calc_{name}.emf"))
        if wmf:
            office.export(s, os.path.join(out, f"lo_calc_{name}.wmf"))
        charts.removeByName(name)
    doc.close(True)


FORMULAS = [
    ("quadratic", "x = {-b +- sqrt{b^2 - 4ac}} over {2a}", True),
    ("integral", "int from a to b f(x) dx = F(b) - F(a)", False),
    ("sum", "sum from {k=1} to n k^2 = {n(n+1)(2n+1)} over 6", True),
    ("matrix", "left( matrix{ a # b ## c # d } right) cdot left( stack{ x # y } right)", False),
    ("greek", "%alpha + %beta = %gamma , %SIGMA %phi %Omega", False),
    ("limit", "lim from {x -> infinity} (1 + 1 over x)^x = e", False),
]


def math_formulas(office, out):
    doc = office.new("sdraw")
    page = doc.DrawPages.getByIndex(0)
    for name, formula, wmf in FORMULAS:
        s = doc.createInstance("com.sun.star.drawing.OLE2Shape")
        page.add(s)
        s.CLSID = "078B7ABA-54FC-457F-8551-6147e776a997"
        s.Model.Formula = formula
        s.Model.BaseFontHeight = 14
        s.Position = Point(1000, 1000)
        # The shape takes the size of the formula as laid out (in 1/100 mm).
        s.Size = s.EmbeddedObject.getVisualAreaSize(1)
        office.export(s, os.path.join(out, f"lo_math_{name}.emf"))
        if wmf:
            office.export(s, os.path.join(out, f"lo_math_{name}.wmf"))
        page.remove(s)
    doc.close(True)


def impress_slides(office, out):
    """Slides of a new presentation, laid out by Impress: a title and bullets, a table, shapes
    with shadows and connectors, rotated and outlined text. (A template's first slide exports
    empty: its master page is not part of the exported page.)"""
    doc = office.new("simpress")
    pages = doc.DrawPages
    page = pages.getByIndex(0)
    page.Layout = 1  # title and content
    title, body = None, None
    for i in range(page.Count):
        sh = page.getByIndex(i)
        if "TitleText" in sh.ShapeType:
            title = sh
        elif "Outliner" in sh.ShapeType:
            body = sh
    if title is not None:
        title.String = "Quarterly review"
    if body is not None:
        body.String = "Sales up in every region\nNew office in the north\nThree products launched\nOutlook: steady"
    office.export(page, os.path.join(out, "lo_impress_bullets.emf"))
    office.export(page, os.path.join(out, "lo_impress_bullets.wmf"))
    # A table.
    pages.insertNewByIndex(0)
    page = pages.getByIndex(1)
    table = shape(doc, page, "TableShape", 2000, 2000, 20000, 8000)
    model = table.Model
    model.Rows.insertByIndex(0, 3)
    model.Columns.insertByIndex(0, 2)
    for r in range(model.Rows.Count):
        for c in range(model.Columns.Count):
            model.getCellByPosition(c, r).String = f"R{r + 1}C{c + 1}" if r else f"Head {c + 1}"
    office.export(page, os.path.join(out, "lo_impress_table.emf"))
    # Shapes with shadows, joined by connectors.
    pages.insertNewByIndex(1)
    page = pages.getByIndex(2)
    a = shape(doc, page, "RectangleShape", 2000, 3000, 6000, 3000, FillColor=0x4080C0, Shadow=True,
              ShadowXDistance=300, ShadowYDistance=300, ShadowColor=0x808080)
    b = shape(doc, page, "EllipseShape", 15000, 8000, 6000, 4000, FillColor=0xC06040, Shadow=True,
              ShadowXDistance=300, ShadowYDistance=300)
    set_text(a, "Start", 24)
    set_text(b, "End", 24)
    c = shape(doc, page, "ConnectorShape", 0, 0, 1, 1, LineWidth=50, LineEndName="Arrow")
    c.StartShape, c.EndShape = a, b
    office.export(page, os.path.join(out, "lo_impress_connectors.emf"))
    office.export(page, os.path.join(out, "lo_impress_connectors.wmf"))
    # Rotated text and text with an outline and shadow.
    pages.insertNewByIndex(2)
    page = pages.getByIndex(3)
    t = shape(doc, page, "TextShape", 3000, 3000, 12000, 2000)
    set_text(t, "Rotated by 30 degrees", 28, "Liberation Serif")
    t.RotateAngle = 3000
    u = shape(doc, page, "TextShape", 3000, 11000, 20000, 3000)
    set_text(u, "Outlined heading", 40, "Liberation Sans")
    cursor = u.createTextCursor()
    cursor.gotoStart(False)
    cursor.gotoEnd(True)
    cursor.CharContoured = True
    cursor.CharShadowed = True
    office.export(page, os.path.join(out, "lo_impress_text.emf"))
    try:
        doc.close(True)
    except Exception:  # LibreOffice 7.4 may drop the connection closing a presentation
        pass


def main():
    out = os.path.abspath(sys.argv[1])
    parts = sys.argv[2:] or ["draw_pages", "calc_charts", "math_formulas", "impress_slides"]
    with tempfile.TemporaryDirectory() as profile:
        office = Office(profile)
        try:
            for part in parts:
                print(part, flush=True)
                globals()[part](office, out)
        finally:
            office.close()


if __name__ == "__main__":
    main()
