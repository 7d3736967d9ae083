// The integration settings window: widgets as built, what the group switches enable, the
// "Constant" choice and "&Close".
#include "dialogs_test_support.h"
#include "integrationwindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using dialogtest::child;

namespace {

// One named widget of the window and what it should show.
struct WidgetCase {
    const char* name;
    const char* text;     // button, label, check box or group title
    const char* toolTip;  // empty: none
    int fixedWidth;       // 0: none
};

// Sixteen widgets; the four limit edits are fixed at 60 wide and the combo box at 90, the rest
// have no fixed width, and energyFileEdit and closeIntegrationButton carry no tool tip.
const WidgetCase kWidgets[] = {
    {"energyIntGroup", "Restricted energy integration", "Restricted energy range on/off", 0},
    {"energyIntSelect", "Constant",
     "Select either constant lower and upper limits or an ASCII file for time-varying limits", 90},
    {"energyFileButton", "Select file...",
     "Select an ASCII file containing time-varying low and high energy cutoffs", 0},
    {"energyLowLabel", "Lower limit", "Set integration lower limit (eV)", 0},
    {"energyHighLabel", "Upper limit", "Set integration upper limit (eV)", 0},
    {"energyLowEdit", "", "Set integration lower limit (eV)", 60},
    {"energyHighEdit", "", "Set integration upper limit (eV)", 60},
    {"energyIntSpType", "Spacecraft potential corrected energies",
     "Click this if the energies are from a spacecraft potential corrected spectrogram", 0},
    {"energyIntType", "Use exact energy limits",
     "Use interpolation so that the energy integration limits are exactly as specified by the user",
     0},
    {"energyFileEdit", "", "", 0},
    {"polarIntGroup", "Restricted polar integration", "Restricted polar range on/off", 0},
    {"polarLowLabel", "Lower limit", "Set integration lower limit (bin number)", 0},
    {"polarHighLabel", "Upper limit", "Set integration upper limit (bin number)", 0},
    {"polarLowEdit", "", "Set integration lower limit (bin number)", 60},
    {"polarHighEdit", "", "Set integration upper limit (bin number)", 60},
    {"closeIntegrationButton", "&Close", "", 0},
};

// Returns the text a user sees for each widget kind; check boxes and push buttons both go through
// QAbstractButton, and a combo box reports its current item. Any other kind gives a text no table
// entry has, so such a widget fails the comparison.
QString shownText(const QWidget* w)
{
    if (auto* g = qobject_cast<const QGroupBox*>(w))
        return g->title();
    if (auto* b = qobject_cast<const QAbstractButton*>(w))
        return b->text();
    if (auto* l = qobject_cast<const QLabel*>(w))
        return l->text();
    if (auto* e = qobject_cast<const QLineEdit*>(w))
        return e->text();
    if (auto* c = qobject_cast<const QComboBox*>(w))
        return c->currentText();
    return QStringLiteral("<unknown kind>");
}

}  // namespace

TEST(IntegrationWindow, WidgetsAsBuilt)
{
    IntegrationWindow window;
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Integration settings"));
    EXPECT_TRUE(window.isWindow());
    EXPECT_FALSE(window.isVisible());
    // Every entry must exist by name and match its text and tool tip; width and line-edit settings
    // are checked only where the entry or widget kind calls for them.
    for (const WidgetCase& c : kWidgets) {
        SCOPED_TRACE(c.name);
        auto* w = child<QWidget>(window, QString::fromLatin1(c.name));
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(shownText(w), QString::fromLatin1(c.text));
        EXPECT_EQ(w->toolTip(), QString::fromLatin1(c.toolTip));
        if (c.fixedWidth > 0) {
            EXPECT_EQ(w->minimumWidth(), c.fixedWidth);
            EXPECT_EQ(w->maximumWidth(), c.fixedWidth);
        }
        if (auto* edit = qobject_cast<QLineEdit*>(w)) {
            EXPECT_TRUE(edit->alignment() & Qt::AlignRight);
            EXPECT_EQ(edit->validator(), nullptr);
        }
    }
    // The public fields are the named widgets.
    EXPECT_EQ(window.energyLowEdit, child<QLineEdit>(window, QStringLiteral("energyLowEdit")));
    EXPECT_EQ(window.polarIntGroup, child<QGroupBox>(window, QStringLiteral("polarIntGroup")));

    // "Constant" is the only item, so index 0 is the only choice the combo box offers.
    EXPECT_EQ(window.energyIntSelect->count(), 1);
    // Both groups are checkable and start unchecked, which is why their insides start disabled in
    // the next test.
    EXPECT_TRUE(window.energyIntGroup->isCheckable());
    EXPECT_FALSE(window.energyIntGroup->isChecked());
    EXPECT_TRUE(window.polarIntGroup->isCheckable());
    EXPECT_FALSE(window.polarIntGroup->isChecked());
    EXPECT_FALSE(window.energyIntType->isChecked());
    EXPECT_FALSE(window.energyIntSpType->isChecked());
    // The file path edit cannot be typed into, unlike the limit edits.
    EXPECT_TRUE(window.energyFileEdit->isReadOnly());
    EXPECT_FALSE(window.energyFileButton->autoDefault());
}

// Unchecked groups grey out their insides; checking enables all but the file controls, which
// were disabled on their own; unchecking again keeps texts and check states.
TEST(IntegrationWindow, GroupSwitchesEnableTheirInsides)
{
    IntegrationWindow window;
    // The widgets the energy group's switch enables; the file button and file edit are left out
    // because they stay disabled while "Constant" is chosen.
    QWidget* const energyInside[] = {window.energyIntSelect, window.energyLowEdit,
                                     window.energyHighEdit, window.energyIntType,
                                     window.energyIntSpType,
                                     child<QLabel>(window, QStringLiteral("energyLowLabel")),
                                     child<QLabel>(window, QStringLiteral("energyHighLabel"))};
    QWidget* const polarInside[] = {window.polarLowEdit, window.polarHighEdit,
                                    child<QLabel>(window, QStringLiteral("polarLowLabel")),
                                    child<QLabel>(window, QStringLiteral("polarHighLabel"))};
    for (QWidget* w : energyInside)
        EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
    for (QWidget* w : polarInside)
        EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();

    // Setting the state from code is enough here, as setChecked emits the same toggle a click
    // does.
    window.energyIntGroup->setChecked(true);
    window.polarIntGroup->setChecked(true);
    for (QWidget* w : energyInside)
        EXPECT_TRUE(w->isEnabled()) << w->objectName().toStdString();
    for (QWidget* w : polarInside)
        EXPECT_TRUE(w->isEnabled()) << w->objectName().toStdString();
    // Still disabled after the group is checked: their state follows the choice in
    // energyIntSelect, not the group.
    EXPECT_FALSE(window.energyFileButton->isEnabled());
    EXPECT_FALSE(window.energyFileEdit->isEnabled());

    // Values entered before unchecking, so the test can show that disabling the groups clears
    // neither texts nor check states.
    window.energyLowEdit->setText(QStringLiteral("35.5"));
    window.polarHighEdit->setText(QStringLiteral("12"));
    window.energyIntType->setChecked(true);
    window.energyIntGroup->setChecked(false);
    window.polarIntGroup->setChecked(false);
    EXPECT_FALSE(window.energyLowEdit->isEnabled());
    EXPECT_EQ(window.energyLowEdit->text(), QStringLiteral("35.5"));
    EXPECT_EQ(window.polarHighEdit->text(), QStringLiteral("12"));
    EXPECT_TRUE(window.energyIntType->isChecked());
}

TEST(IntegrationWindow, ChoosingConstantKeepsLimitEditsInUse)
{
    IntegrationWindow window;
    window.energyIntGroup->setChecked(true);
    // Emitting activated(0) acts like a user choosing "Constant"; with the group checked, the
    // limit edits must stay enabled and the file controls disabled.
    emit window.energyIntSelect->activated(0);
    EXPECT_TRUE(window.energyLowEdit->isEnabled());
    EXPECT_TRUE(window.energyHighEdit->isEnabled());
    EXPECT_FALSE(window.energyFileButton->isEnabled());
    EXPECT_FALSE(window.energyFileEdit->isEnabled());
}

TEST(IntegrationWindow, CloseOnlyHides)
{
    IntegrationWindow window;
    window.show();
    window.energyHighEdit->setText(QStringLiteral("2000"));
    // Shown, edited, closed and shown again: the text survives, so "&Close" hides the same object
    // rather than deleting or rebuilding it.
    window.closeIntegrationButton->click();
    EXPECT_FALSE(window.isVisible());
    window.show();
    EXPECT_EQ(window.energyHighEdit->text(), QStringLiteral("2000"));
}
