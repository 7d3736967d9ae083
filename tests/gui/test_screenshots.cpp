// Grabs each window as built to a PNG in the build's artefact folder, for looking at them.
#include "dialogs_test_support.h"
#include "filestab.h"
#include "integrationwindow.h"
#include "outputwindow.h"
#include "plotmoments.h"
#include "plotspectrogram.h"
#include "plotwindow.h"

#include <QGroupBox>
#include <QPixmap>

#include <memory>

namespace {

class ScreenshotTest : public dialogtest::StoreTest {};

// Showing the window before grab lets it lay out at its shown size; the ASSERT on a null pixmap
// returns only from this helper, so the test goes on to the next window, and a failed save is
// reported without stopping the other grabs.
void grabTo(QWidget& window, const char* fileName)
{
    window.show();
    const QPixmap shot = window.grab();
    ASSERT_FALSE(shot.isNull());
    EXPECT_TRUE(shot.save(dialogtest::artefactPath(QString::fromLatin1(fileName))));
}

}  // namespace

TEST_F(ScreenshotTest, GrabEveryWindow)
{
    FilesTab files;
    grabTo(files, "filestab.png");
    IntegrationWindow integration;
    grabTo(integration, "integrationwindow.png");
    // The same window is grabbed a second time with the energy group checked, giving a picture of
    // the settings that the checkbox turns on.
    integration.energyIntGroup->setChecked(true);
    grabTo(integration, "integrationwindow_energy_on.png");
    OutputWindow output;
    grabTo(output, "outputwindow.png");
    PlotWindow plot;
    grabTo(plot, "plotwindow.png");
    plot.plotSettingsMoments->setChecked(false);
    grabTo(plot, "plotwindow_moments_off.png");

    // Both plot widgets get the same plain 300 by 150 picture in their plot field before they are
    // grabbed.
    QPixmap picture(300, 150);
    picture.fill(QColor(40, 90, 160));
    PlotMoments moments(400, 200);
    moments.plot = picture;
    grabTo(moments, "plotmoments.png");
    PlotSpectrogram spectrogram(200, 100);
    spectrogram.plot = picture;
    grabTo(spectrogram, "plotspectrogram.png");
}
