#pragma once
// Shared pieces of the main-window tests: a QApplication, a fresh settings store per test in a
// temporary folder, prompts that record instead of blocking, lookup of widgets by their field
// names, and the bundled example data.
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QSettings>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>

#include "settings_store_support.h"
#include "threadmoments.h"
#include "threadspectro.h"
#include "window.h"

// Reaches the window's private fields that are no widgets (records, workers, file strings).
struct WindowTestAccess {
    static calculateMomentsThread* calc(Window& w) { return w.calculationThread; }
    static generateSpectrogramThread* spectro(Window& w) { return w.spectrogramThread; }
    static momCalcParams& params(Window& w) { return *w.myParams; }
    static sPML& pml(Window& w) { return *w.myPML; }
    static void load(Window& w, const QString& name) { w.loadCPMonly(name); }
    static void loadDefaults(Window& w) { w.loadSettings(); }
    static SettingsValues settings(const Window& w) { return w.currentSettings(); }
};

namespace windowtest {

// What the window asked or showed instead of its dialogs.
struct Recorder {
    QList<QStringList> boxes;
    QString saveName;            // answer of the save dialog
    QString openName;            // answer of the open dialog
    bool replace = false;        // answer to "replace the file?"
    QStringList replaceAsked;    // paths it asked about
};

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(store_.install());
        ASSERT_TRUE(workDir_.isValid());
        rec_ = Recorder{};
        WindowPrompts& p = Window::defaultPrompts();
        p.errorBox = [this](const QStringList& t) { rec_.boxes << t; };
        p.saveSettingsFile = [this](QWidget*) { return rec_.saveName; };
        p.openSettingsFile = [this](QWidget*) { return rec_.openName; };
        p.confirmReplace = [this](QWidget*, const QString& path) {
            rec_.replaceAsked << path;
            return rec_.replace;
        };
    }

    static QSettings store() {
        return QSettings(QSettings::NativeFormat, QSettings::UserScope, guitest::kStoreOrganisation,
                         guitest::kStoreApplication);
    }
    QString work(const QString& name = QString()) const {
        return name.isEmpty() ? workDir_.path() : workDir_.filePath(name);
    }

    Recorder rec_;

private:
    guitest::TempSettingsStore store_;
    QTemporaryDir workDir_;
};

// A widget of the window or of one of its top-level windows, by its field name.
template <typename T>
T* find(const QString& name) {
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top->objectName() == name)
            if (auto* w = qobject_cast<T*>(top)) return w;
        if (auto* w = top->findChild<T*>(name)) return w;
    }
    return nullptr;
}

template <typename T>
T* need(const char* name) {
    T* w = find<T>(QLatin1String(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
}

// Serves events until `done` holds or the time is up; true when it holds.
inline bool waitFor(const std::function<bool()>& done, int ms = 60000) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QTest::qSleep(2);
    }
    return true;
}

// The bundled example data (two ORLIX sensors, potential, field and spin axis, two minutes).
struct Examples {
    QString orlix1, orlix2, potential, aux, fgm;
};
inline Examples examples() {
    const QDir d(QStringLiteral(VZ_EXAMPLES_DIR));
    const auto one = [&d](const char* pattern) {
        const QStringList l = d.entryList({QLatin1String(pattern)}, QDir::Files);
        return l.isEmpty() ? QString() : d.filePath(l.first());
    };
    return {one("C1_CP_ORX_CP3DRL_PSD__*.cef"), one("C1_CP_ORX_CP3DRH_PSD__*.cef"), one("C1_CP_EFW_L3_P__*.cef"),
            one("CL_SP_AUX__*.cef"), one("C1_CP_FGM_SPIN__*.cef")};
}

}  // namespace windowtest
// Shared with the download tests' support header: whichever comes first defines it.
#ifndef VZ_TEST_PRINT_QSTRING
#define VZ_TEST_PRINT_QSTRING
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
#endif
