import java.awt.Color;
import java.awt.Dimension;
import java.awt.Paint;
import java.awt.Stroke;
import java.awt.geom.Dimension2D;
import java.io.File;
import java.util.Properties;
import org.apache.batik.anim.dom.SAXSVGDocumentFactory;
import org.apache.batik.bridge.BridgeContext;
import org.apache.batik.bridge.DocumentLoader;
import org.apache.batik.bridge.GVTBuilder;
import org.apache.batik.bridge.UserAgentAdapter;
import org.apache.batik.gvt.GraphicsNode;
import org.apache.batik.util.XMLResourceDescriptor;
import org.freehep.graphicsio.emf.EMFGraphics2D;
import org.w3c.dom.svg.SVGDocument;

/** Draws an SVG drawing (through Batik) onto FreeHEP's EMF writer: SvgToEmf IN.svg OUT.emf.
 * Maintainers only, for the corpus (make_files.py freehep). */
public final class SvgToEmf {
    /** FreeHEP's writer makes its pen from the current colour, which a gradient paint leaves
     * unset; such a stroke is given black for its pen, and the paint is put back. */
    static final class Writer extends EMFGraphics2D {
        Writer(File file, Dimension size) throws java.io.IOException { super(file, size); }
        private Writer(Writer parent) { super(parent, true); }
        @Override
        public java.awt.Graphics create() {
            try {
                writeGraphicsSave();
            } catch (java.io.IOException e) {
                throw new java.io.UncheckedIOException(e);
            }
            return new Writer(this);
        }
        /** A stroke in a gradient paint is filled as the outline of the stroke. */
        @Override
        public void draw(java.awt.Shape shape) {
            if (getColor() != null) super.draw(shape);
            else fill(getStroke().createStrokedShape(shape));
        }

        @Override
        public void setStroke(Stroke stroke) {
            if (getColor() != null) {
                super.setStroke(stroke);
                return;
            }
            Paint paint = getPaint();
            setColor(Color.BLACK);
            super.setStroke(stroke);
            setPaint(paint);
        }
    }

    public static void main(String[] args) throws Exception {
        SAXSVGDocumentFactory factory = new SAXSVGDocumentFactory(XMLResourceDescriptor.getXMLParserClassName());
        SVGDocument doc = factory.createSVGDocument(new File(args[0]).toURI().toString());
        UserAgentAdapter host = new UserAgentAdapter();
        BridgeContext context = new BridgeContext(host, new DocumentLoader(host));
        context.setDynamicState(BridgeContext.STATIC);
        GraphicsNode node = new GVTBuilder().build(context, doc);
        Dimension2D size = context.getDocumentSize();
        Dimension dim = new Dimension((int) Math.ceil(size.getWidth()), (int) Math.ceil(size.getHeight()));
        EMFGraphics2D g = new Writer(new File(args[1]), dim);
        Properties p = new Properties();
        g.setProperties(p);
        g.startExport();
        node.paint(g);
        g.endExport();
    }
}
