// Stored defaults: the check states of the output and plot settings windows, read once while
// the window is built.
#include <QCheckBox>
#include <QGroupBox>
#include <QSettings>

#include "misc.h"
#include "outputwindow.h"
#include "plotwindow.h"
#include "window.h"

namespace {

// Default given to store.value for each key: a missing key comes back as this number and is
// skipped without a report.
constexpr int kAbsent = 11;

// A stored check state: a boolean, or its text or number form. Anything else is no state.
std::optional<bool> storedState(const QVariant& value) {
    // A real boolean is taken as it is; any other value is compared as trimmed lower-case text, so
    // " TRUE " gives true while "yes" gives no state.
    if (value.typeId() == QMetaType::Bool) return value.toBool();
    const QString text = value.toString().trimmed().toLower();
    if (text == QLatin1String("true") || text == QLatin1String("1")) return true;
    if (text == QLatin1String("false") || text == QLatin1String("0")) return false;
    return std::nullopt;
}

}  // namespace

// Sets the boxes of the output and plot settings windows from the per-user store; it reads them
// through outputWindow and plotWindow, so it must run after makeChildWindows.
void Window::loadSettings() {
    const OutputWindow* o = outputWindow;
    const PlotWindow* p = plotWindow;
    // Store key to box; the one null box stands for the plot window's plotSettingsMoments group,
    // which is not a check box.
    const std::pair<const char*, QCheckBox*> boxes[] = {
        {"out-incl/n", o->inclOutN},         {"out-incl/v", o->inclOutV},
        {"out-incl/vpara", o->inclOutVpara}, {"out-incl/vperp", o->inclOutVperp},
        {"out-incl/q", o->inclOutQ},         {"out-incl/qpara", o->inclOutQpara},
        {"out-incl/qperp", o->inclOutQperp}, {"out-incl/h", o->inclOutH},
        {"out-incl/hpara", o->inclOutHpara}, {"out-incl/hperp", o->inclOutHperp},
        {"out-incl/p", o->inclOutP},         {"out-incl/t", o->inclOutT},
        {"out-incl/tpara", o->inclOutTpara}, {"out-incl/tperp", o->inclOutTperp},
        {"out-incl/j", o->inclOutJ},         {"out-incl/jpara", o->inclOutJpara},
        {"out-incl/jperp", o->inclOutJperp}, {"out-incl/b", o->inclOutB},
        {"out-incl/scp", o->inclOutScP},     {"out-filt/quality", o->filterQUA},
        {"out-filt/whi", o->filterWHI},      {"out-filt/efw", o->filterEFW},
        {"out-filt/counts", o->filterStats}, {"out-filt/datas", o->filterDataStream},
        {"plot-mom/on-off", nullptr},  // the "Moments plot" group
        {"plot-mom/spectro", p->iPlotS},     {"plot-mom/n", p->iPlotN},
        {"plot-mom/v", p->iPlotV},           {"plot-mom/q", p->iPlotQ},
        {"plot-mom/h", p->iPlotH},           {"plot-mom/vpara", p->iPlotVpara},
        {"plot-mom/vperp", p->iPlotVperp},   {"plot-mom/qpara", p->iPlotQpara},
        {"plot-mom/qperp", p->iPlotQperp},   {"plot-mom/hpara", p->iPlotHpara},
        {"plot-mom/hperp", p->iPlotHperp},   {"plot-mom/t", p->iPlotT},
        {"plot-mom/tpara", p->iPlotTpara},   {"plot-mom/tperp", p->iPlotTperp},
        {"plot-mom/j", p->iPlotJ},           {"plot-mom/jpara", p->iPlotJpara},
        {"plot-mom/jperp", p->iPlotJperp},   {"plot-mom/b", p->iPlotB},
        {"plot-mom/scp", p->iPlotScP},
    };

    // Opened with the same format, scope, organisation and application as storeddefaults::write,
    // so both reach the same store.
    QSettings store(QSettings::NativeFormat, QSettings::UserScope, QString::fromLatin1(kSettingsOrganisation),
                    QString::fromLatin1(kSettingsApplication));
    if (store.status() != QSettings::NoError) {
        // Every box keeps its built state; the user learns why the saved choices are missing.
        errorBox({QStringLiteral("Unable to read the stored defaults"),
                  QStringLiteral("%1\nThe output and plot settings keep their built state.").arg(store.fileName())});
        return;
    }
    QStringList notTaken;
    for (const auto& [key, box] : boxes) {
        const QString k = QLatin1String(key);
        const QVariant value = store.value(k, kAbsent);
        if (value.toInt() == kAbsent) continue;
        const std::optional<bool> state = storedState(value);
        if (!state) {
            // A value that is neither a boolean nor one of its text forms is listed with its key,
            // e.g. out-incl/n = "maybe", and its box is left alone.
            notTaken << QStringLiteral("%1 = \"%2\"").arg(k, value.toString());
            continue;
        }
        if (box)
            box->setChecked(*state);
        else
            plotWindow->plotSettingsMoments->setChecked(*state);
    }
    // All unreadable values share one box, shown after every other key has been applied.
    if (!notTaken.isEmpty())
        errorBox({QStringLiteral("Some stored defaults were not taken"),
                  QStringLiteral("Their boxes keep their built state:\n%1").arg(notTaken.join(QLatin1Char('\n')))});
}
