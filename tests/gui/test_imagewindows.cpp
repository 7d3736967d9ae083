// The two image windows: fixed size, white background, the picture painted unscaled at the
// top-left corner. Both classes run the same cases.
#include "dialogs_test_support.h"
#include "plotmoments.h"
#include "plotspectrogram.h"

#include <QImage>
#include <QPainter>
#include <QPixmap>

namespace {

// What differs between the two windows.
template <typename W>
struct Traits;
template <>
struct Traits<PlotMoments> {
    static constexpr const char* title = "Moments";
    static void setSize(PlotMoments& w, int width, int height)
    {
        w.setMomentsWindowSize(width, height);
    }
};
template <>
struct Traits<PlotSpectrogram> {
    static constexpr const char* title = "Spectrogram";
    static void setSize(PlotSpectrogram& w, int width, int height)
    {
        w.setSpectrogramWindowSize(width, height);
    }
};

template <typename W>
class ImageWindowTest : public ::testing::Test {};
using WindowTypes = ::testing::Types<PlotMoments, PlotSpectrogram>;
TYPED_TEST_SUITE(ImageWindowTest, WindowTypes);

QPixmap filled(int width, int height, QColor colour)
{
    QPixmap pixmap(width, height);
    pixmap.fill(colour);
    return pixmap;
}

void expectFixedAt(const QWidget& w, int width, int height)
{
    EXPECT_EQ(w.minimumSize(), QSize(width, height));
    EXPECT_EQ(w.maximumSize(), QSize(width, height));
    EXPECT_EQ(w.size(), QSize(width, height));
}

QImage painted(QWidget& w)
{
    return w.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

}  // namespace

TYPED_TEST(ImageWindowTest, BuiltHiddenWhiteAndFixed)
{
    TypeParam window(120, 80);
    EXPECT_EQ(window.windowTitle(), QString::fromLatin1(Traits<TypeParam>::title));
    EXPECT_TRUE(window.isWindow());
    EXPECT_FALSE(window.isVisible());
    EXPECT_TRUE(window.plot.isNull());
    EXPECT_EQ(window.plotWidth, 120);
    EXPECT_EQ(window.plotHeight, 80);
    expectFixedAt(window, 120, 80);
    EXPECT_TRUE(window.autoFillBackground());

    // Painted before any picture: white only.
    const QImage image = painted(window);
    ASSERT_EQ(image.size(), QSize(120, 80));
    for (const QPoint p : {QPoint(0, 0), QPoint(60, 40), QPoint(119, 79)})
        EXPECT_EQ(image.pixel(p), qRgb(255, 255, 255));
}

// Size changes as the result slots make them: a new size fixes the window there, the same size
// again changes nothing.
TYPED_TEST(ImageWindowTest, SizeSetter)
{
    TypeParam window(680, 700);
    const QSize steps[] = {{680, 700}, {800, 400}, {800, 400}, {300, 400}, {300, 250}};
    for (const QSize& s : steps) {
        SCOPED_TRACE(testing::Message() << s.width() << "x" << s.height());
        Traits<TypeParam>::setSize(window, s.width(), s.height());
        EXPECT_EQ(window.plotWidth, s.width());
        EXPECT_EQ(window.plotHeight, s.height());
        expectFixedAt(window, s.width(), s.height());
    }
}

// A picture is drawn unscaled at (0, 0): a smaller one leaves white to its right and below it,
// a larger one is cut off at the right and the bottom.
TYPED_TEST(ImageWindowTest, PaintsThePictureUnscaledAtTheCorner)
{
    struct Case {
        QSize window;
        QSize picture;
    };
    const Case cases[] = {{{40, 30}, {25, 10}}, {{40, 30}, {40, 30}}, {{40, 30}, {90, 70}}};
    for (const Case& c : cases) {
        TypeParam window(10, 10);
        Traits<TypeParam>::setSize(window, c.window.width(), c.window.height());
        QPixmap picture = filled(c.picture.width(), c.picture.height(), Qt::red);
        {
            QPainter painter(&picture);  // a mark in the picture's last pixel shows any scaling
            painter.setPen(Qt::blue);
            painter.drawPoint(c.picture.width() - 1, c.picture.height() - 1);
        }
        window.plot = picture;
        window.show();

        const QImage image = painted(window);
        ASSERT_EQ(image.size(), c.window);
        for (int y = 0; y < c.window.height(); ++y)
            for (int x = 0; x < c.window.width(); ++x) {
                const bool inside = x < c.picture.width() && y < c.picture.height();
                const bool mark = x == c.picture.width() - 1 && y == c.picture.height() - 1;
                const QRgb want = !inside ? qRgb(255, 255, 255)
                                          : (mark ? qRgb(0, 0, 255) : qRgb(255, 0, 0));
                ASSERT_EQ(image.pixel(x, y), want) << "at " << x << "," << y;
            }
    }
}

// The two windows differ only in title: the same picture and size paint the same.
TEST(ImageWindows, SamePictureSamePainting)
{
    PlotMoments moments(50, 40);
    PlotSpectrogram spectrogram(50, 40);
    const QPixmap picture = filled(30, 20, QColor(10, 120, 200));
    moments.plot = picture;
    spectrogram.plot = picture;
    EXPECT_EQ(painted(moments), painted(spectrogram));
}
