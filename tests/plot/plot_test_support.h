// Shared helpers of the plot engine tests: pixel probes and the page used by
// the rendering tests.
#pragma once

#include <QColor>
#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QRect>
#include <QString>

#include <functional>

namespace plottest {

inline bool isWhite(QRgb c) { return qRed(c) > 245 && qGreen(c) > 245 && qBlue(c) > 245; }
inline bool isDark(QRgb c) { return qGray(c) < 110; }
inline bool isBlack(QRgb c) { return qRed(c) < 60 && qGreen(c) < 60 && qBlue(c) < 60; }

// Whether any pixel within `tol` pixels of (x, y) satisfies `pred`.
inline bool anyNear(const QImage& img, double x, double y, const std::function<bool(QRgb)>& pred,
                    int tol = 1)
{
    const int cx = static_cast<int>(x);
    const int cy = static_cast<int>(y);
    for (int dy = -tol; dy <= tol; ++dy)
        for (int dx = -tol; dx <= tol; ++dx) {
            const int px = cx + dx, py = cy + dy;
            if (img.valid(px, py) && pred(img.pixel(px, py)))
                return true;
        }
    return false;
}

inline bool allNear(const QImage& img, double x, double y, const std::function<bool(QRgb)>& pred,
                    int tol = 1)
{
    return !anyNear(img, x, y, [&](QRgb c) { return !pred(c); }, tol);
}

inline bool darkNear(const QImage& img, double x, double y, int tol = 1)
{
    return anyNear(img, x, y, isDark, tol);
}

inline bool whiteAround(const QImage& img, double x, double y, int tol = 1)
{
    return allNear(img, x, y, isWhite, tol);
}

// Number of non-white pixels in the rectangle.
inline int inkIn(const QImage& img, const QRect& r)
{
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (img.valid(x, y) && !isWhite(img.pixel(x, y)))
                ++n;
    return n;
}

// Bounding box of the non-white pixels in the rectangle (empty when none).
inline QRect inkBox(const QImage& img, const QRect& r)
{
    QRect box;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (img.valid(x, y) && !isWhite(img.pixel(x, y)))
                box = box.united(QRect(x, y, 1, 1));
    return box;
}

// Writes `text` in black as the plain-text path is meant to write it: its anchor at `anchor` of
// the page, the text turned by `angle` degrees about it; alignment 0 starts the text at the
// anchor, 1 ends it there, 2 centres it; the baseline lies 0.3 text heights below the anchor.
// `antialias` turns text antialiasing on, as the axis labels ask; otherwise the painter keeps
// its own setting.
inline void writeText(QImage* img, const QString& text, const QFont& font, int alignment,
                      QPointF anchor, double angle = 0, bool antialias = false)
{
    const QRect box = QFontMetrics(font, img).boundingRect(text);
    const double tw = box.width();
    const double u = alignment == 0 ? 0.0 : alignment == 1 ? -tw : alignment == 2 ? -tw / 2 : tw;
    QPainter painter(img);
    painter.setPen(Qt::black);
    if (antialias)
        painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.translate(anchor);
    painter.rotate(angle);
    painter.setFont(font);
    painter.drawText(QPointF(u, 0.3 * box.height()), text);
}

// A white image of the size of `page`, for the texts a test expects on it.
inline QImage blankLike(const QImage& page)
{
    QImage img(page.size(), QImage::Format_RGB32);
    img.fill(Qt::white);
    return img;
}

// Where two images differ within `r`: the number of pixels and the box around them.
struct Difference {
    int pixels = 0;
    QRect box;
};
inline Difference difference(const QImage& a, const QImage& b, const QRect& r)
{
    Difference d;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (a.valid(x, y) && b.valid(x, y) && a.pixel(x, y) != b.pixel(x, y)) {
                ++d.pixels;
                d.box = d.box.united(QRect(x, y, 1, 1));
            }
    return d;
}

// Folder for the reference images the tests leave behind.
QString artefactPath(const QString& name);

}  // namespace plottest
