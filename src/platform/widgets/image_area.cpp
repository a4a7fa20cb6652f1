#include "platform/widgets/image_area.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QImage>
#include <QPaintEvent>
#include <QPainter>

#include "platform/graphics/bitmap.h"

namespace {

// Assistive technology sees each image area as a graphic named after its component; the
// widget's accessible name carries that name, QAccessibleWidget reports its screen rectangle.
QAccessibleInterface* ImageAreaAccessible(const QString& className, QObject* object) {
    if (className == QLatin1String("TImageArea") && object && object->isWidgetType())
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Graphic);
    return nullptr;
}

void InstallAccessibleFactoryOnce() {
    static const bool installed = [] {
        QAccessible::installFactory(ImageAreaAccessible);
        return true;
    }();
    (void)installed;
}

}  // namespace

TImageArea::TImageArea(QWidget* parent, std::string name) : QWidget(parent), image_(std::move(name)) {
    InstallAccessibleFactoryOnce();
    const QString qname = QString::fromStdString(image_.Name());
    setObjectName(qname);
    setAccessibleName(qname);
    setFocusPolicy(Qt::NoFocus);
    // Transparent where it paints nothing: the parent's background (or the area beneath)
    // shows through an empty area.
    setAutoFillBackground(false);
    image_.SetView(this);
}

TImageArea::~TImageArea() {
    image_.SetView(nullptr);
}

void TImageArea::ControlInvalidated(TControl& /*control*/) {
    // Every change of the picture comes through here; a rendering made of the old graphic,
    // or the memory of its failure, no longer holds.
    rendering_.Forget();
    update();
}

void TImageArea::ControlRefresh(TControl& /*control*/) {
    if (isVisible()) repaint();
}

void TImageArea::ControlBoundsChanged(TControl& /*control*/) {
    const TRect b = image_.BoundsRect();
    setGeometry(b.Left, b.Top, b.Width(), b.Height());
    if (OnBoundsChanged) OnBoundsChanged();
}

TPoint TImageArea::ScrollPosition() const {
    // The parent is the scrolled content of the window's client area: scrolling moves it up
    // and to the left of the visible part.
    const QPoint origin = parentWidget() ? parentWidget()->pos() : QPoint();
    return {-origin.x(), -origin.y()};
}

void TImageArea::paintEvent(QPaintEvent* event) {
    // Nothing may unwind into Qt's paint machinery: a picture that cannot be drawn paints
    // nothing.
    try {
        QPainter painter(this);
        Paint(painter, event->rect());
    } catch (...) {
    }
}

void TImageArea::Paint(QPainter& painter, const QRect& exposed) {
    const TBitmap* bitmap = rendering_.BitmapOf(image_.Picture().Graphic());
    if (!bitmap) return;
    PaintBitmap(painter, *bitmap, exposed);
}

void PaintBitmap(QPainter& painter, const TBitmap& bitmap, const QRect& exposed) {
    const QRect visible = exposed.intersected(QRect(0, 0, bitmap.Width(), bitmap.Height()));
    if (visible.isEmpty()) return;

    // A view onto the exposed part of the rows, without copying: pf32bit holds B, G, R, 0xFF,
    // which read as a little-endian 32-bit word is 0xFFRRGGBB, Qt's RGB32; pf24bit holds
    // B, G, R, Qt's BGR888 (bytes in that order).
    const bool wide = bitmap.PixelFormat() == pf32bit;
    const int bytesPerPixel = TBitmap::BytesPerPixel(bitmap.PixelFormat());
    const uchar* first = bitmap.ScanLine(visible.top()) + size_t(visible.left()) * size_t(bytesPerPixel);
    const QImage view(first, visible.width(), visible.height(), qsizetype(bitmap.BytesPerLine()),
                      wide ? QImage::Format_RGB32 : QImage::Format_BGR888);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.drawImage(visible.topLeft(), view);
}
