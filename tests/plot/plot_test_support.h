// Shared helpers of the plot engine tests: pixel probes and the page used by
// the rendering tests.
#pragma once

#include <QColor>
#include <QImage>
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

// Folder for the reference images the tests leave behind.
QString artefactPath(const QString& name);

}  // namespace plottest
