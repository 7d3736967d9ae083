// Stored defaults in a temporary store: every key written by the two "&Save as defaults"
// buttons comes back into a new window; each key on its own is read into and written from its
// own box; absent keys keep the built state; values that are no check state are named and not
// taken.
#include <QCheckBox>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>

#include "outputwindow.h"
#include "plotwindow.h"
#include "window_test_support.h"

using namespace windowtest;

namespace {

struct Key {
    const char* key;
    const char* box;  // field name of the box (the group for "plot-mom/on-off")
    bool built;
};

const Key kKeys[] = {
    {"out-incl/n", "inclOutN", true},          {"out-incl/v", "inclOutV", true},
    {"out-incl/vpara", "inclOutVpara", false}, {"out-incl/vperp", "inclOutVperp", false},
    {"out-incl/q", "inclOutQ", false},         {"out-incl/qpara", "inclOutQpara", false},
    {"out-incl/qperp", "inclOutQperp", false}, {"out-incl/h", "inclOutH", false},
    {"out-incl/hpara", "inclOutHpara", false}, {"out-incl/hperp", "inclOutHperp", false},
    {"out-incl/p", "inclOutP", false},         {"out-incl/t", "inclOutT", true},
    {"out-incl/tpara", "inclOutTpara", false}, {"out-incl/tperp", "inclOutTperp", false},
    {"out-incl/j", "inclOutJ", false},         {"out-incl/jpara", "inclOutJpara", false},
    {"out-incl/jperp", "inclOutJperp", false}, {"out-incl/b", "inclOutB", false},
    {"out-incl/scp", "inclOutScP", false},     {"out-filt/quality", "filterQUA", false},
    {"out-filt/whi", "filterWHI", false},      {"out-filt/efw", "filterEFW", false},
    {"out-filt/counts", "filterStats", false}, {"out-filt/datas", "filterDataStream", false},
    {"plot-mom/on-off", "plotSettingsMoments", true},
    {"plot-mom/spectro", "iPlotS", false},     {"plot-mom/n", "iPlotN", true},
    {"plot-mom/v", "iPlotV", true},            {"plot-mom/q", "iPlotQ", false},
    {"plot-mom/h", "iPlotH", false},           {"plot-mom/vpara", "iPlotVpara", false},
    {"plot-mom/vperp", "iPlotVperp", false},   {"plot-mom/qpara", "iPlotQpara", false},
    {"plot-mom/qperp", "iPlotQperp", false},   {"plot-mom/hpara", "iPlotHpara", false},
    {"plot-mom/hperp", "iPlotHperp", false},   {"plot-mom/t", "iPlotT", true},
    {"plot-mom/tpara", "iPlotTpara", false},   {"plot-mom/tperp", "iPlotTperp", false},
    {"plot-mom/j", "iPlotJ", false},           {"plot-mom/jpara", "iPlotJpara", false},
    {"plot-mom/jperp", "iPlotJperp", false},   {"plot-mom/b", "iPlotB", false},
    {"plot-mom/scp", "iPlotScP", false},
};

bool checked(const char* name) {
    if (auto* g = find<QGroupBox>(QLatin1String(name))) return g->isChecked();
    auto* b = need<QCheckBox>(name);
    return b && b->isChecked();
}

void setChecked(const char* name, bool on) {
    if (auto* g = find<QGroupBox>(QLatin1String(name)))
        g->setChecked(on);
    else
        need<QCheckBox>(name)->setChecked(on);
}

}  // namespace

TEST_F(WindowTest, DefaultsEmptyStoreKeepsBuiltState) {
    Window w(nullptr);
    for (const Key& k : kKeys) EXPECT_EQ(checked(k.box), k.built) << k.key;
    EXPECT_FALSE(need<QCheckBox>("iPlotS")->isEnabled());
    EXPECT_TRUE(rec_.boxes.isEmpty());
}

// Both save buttons write every key; a new window takes them all.
TEST_F(WindowTest, DefaultsSavedAndReadBack) {
    {
        Window w(nullptr);
        for (const Key& k : kKeys) setChecked(k.box, !k.built);
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* b = top->findChild<QPushButton*>(QStringLiteral("saveAsDefaultsButton"))) b->click();
    }
    QSettings s = store();
    EXPECT_EQ(s.allKeys().size(), 44);
    Window w(nullptr);
    for (const Key& k : kKeys) EXPECT_EQ(checked(k.box), !k.built) << k.key;
    EXPECT_FALSE(need<QCheckBox>("iPlotP")->isChecked());  // has no key
    EXPECT_TRUE(rec_.boxes.isEmpty());
}

// One key at a time, so that two boxes with the same built state cannot trade keys unseen.
// Only key k stored, against its built state: box k changes and no other box does.
TEST_F(WindowTest, DefaultsLoadOneKeyAtATime) {
    Window w(nullptr);
    for (const Key& k : kKeys) {
        SCOPED_TRACE(k.key);
        {
            QSettings s = store();
            s.clear();
            s.setValue(QLatin1String(k.key), !k.built);
        }
        for (const Key& j : kKeys) setChecked(j.box, j.built);
        WindowTestAccess::loadDefaults(w);
        for (const Key& j : kKeys) EXPECT_EQ(checked(j.box), j.built != (&j == &k)) << j.key;
    }
    EXPECT_TRUE(rec_.boxes.isEmpty());
}

// Only box k changed from its built state: its window's save writes key k changed and every
// other key of that window at its built state, and no key of the other window.
TEST_F(WindowTest, DefaultsSaveOneKeyAtATime) {
    Window w(nullptr);
    const auto group = [](const Key& k) { return QByteArray(k.key).startsWith("plot-mom/"); };
    for (const Key& k : kKeys) {
        SCOPED_TRACE(k.key);
        store().clear();
        for (const Key& j : kKeys) setChecked(j.box, j.built);
        setChecked(k.box, !k.built);
        QPushButton* save = group(k) ? need<PlotWindow>("plotWindow")->saveAsDefaultsButton
                                     : need<OutputWindow>("outputWindow")->saveAsDefaultsButton;
        save->click();
        QSettings s = store();
        for (const Key& j : kKeys) {
            const QVariant value = s.value(QLatin1String(j.key));
            if (group(j) != group(k)) {
                EXPECT_FALSE(value.isValid()) << j.key;
                continue;
            }
            ASSERT_TRUE(value.isValid()) << j.key;
            EXPECT_EQ(value.toBool(), j.built != (&j == &k)) << j.key;
        }
    }
    EXPECT_TRUE(rec_.boxes.isEmpty());
}

// Some keys stored: those boxes follow, absent keys and the marker 11 keep the built state, a
// value that is no check state is named and not taken.
TEST_F(WindowTest, DefaultsPartialAndOddValues) {
    {
        QSettings s = store();
        s.setValue(QStringLiteral("out-incl/n"), false);
        s.setValue(QStringLiteral("out-filt/efw"), true);
        s.setValue(QStringLiteral("plot-mom/on-off"), false);
        s.setValue(QStringLiteral("plot-mom/spectro"), true);
        s.setValue(QStringLiteral("out-incl/v"), 11);
        s.setValue(QStringLiteral("out-incl/t"), QStringLiteral("perhaps"));
    }
    Window w(nullptr);
    EXPECT_FALSE(checked("inclOutN"));
    EXPECT_TRUE(checked("filterEFW"));
    EXPECT_FALSE(checked("plotSettingsMoments"));
    EXPECT_FALSE(need<QCheckBox>("iPlotN")->isEnabled());  // inside the unchecked group
    EXPECT_TRUE(checked("iPlotS"));
    EXPECT_TRUE(checked("inclOutV"));
    EXPECT_TRUE(checked("inclOutT"));
    ASSERT_EQ(rec_.boxes.size(), 1);
    EXPECT_EQ(rec_.boxes[0].value(0), QStringLiteral("Some stored defaults were not taken"));
    EXPECT_TRUE(rec_.boxes[0].value(1).contains(QStringLiteral("out-incl/t")));
    EXPECT_FALSE(rec_.boxes[0].value(1).contains(QStringLiteral("out-incl/v")));
}

// A settings file named at start decides the output boxes; the stored plot choices stay.
TEST_F(WindowTest, DefaultsThenSettingsFile) {
    {
        QSettings s = store();
        s.setValue(QStringLiteral("out-incl/n"), true);
        s.setValue(QStringLiteral("plot-mom/q"), true);
    }
    SettingsValues v;
    v.includes[0] = false;  // "n"
    const QString path = work(QStringLiteral("start.xml"));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(settingsFileText(v));
    }
    QByteArray name = QFile::encodeName(path);
    Window w(name.data());
    EXPECT_FALSE(checked("inclOutN"));
    EXPECT_TRUE(checked("iPlotQ"));
    EXPECT_EQ(need<QLineEdit>("outputFileEdit")->text(), QStringLiteral("moments.cef"));
}

// A store that cannot be read leaves every box built and says so.
TEST_F(WindowTest, DefaultsUnreadableStoreIsReported) {
    ASSERT_FALSE(guitest::blockSettingsStore().isEmpty());
    Window w(nullptr);
    for (const Key& k : kKeys) EXPECT_EQ(checked(k.box), k.built) << k.key;
    ASSERT_EQ(rec_.boxes.size(), 1);
    EXPECT_EQ(rec_.boxes[0].value(0), QStringLiteral("Unable to read the stored defaults"));
}
