/*
 * Builds the integration settings window. A checkable energy group holds a limit-kind selector, a
 * file button and a read-only file edit, lower and upper eV limit edits, and two option
 * checkboxes. A checkable polar group holds lower and upper bin-number edits, and a Close button
 * sits at the bottom. All widgets are public members that other code reads and changes. Close only
 * hides the window, so the values survive between showings. The selector's activated signal drives
 * slotEnergyIntSelect, which decides which energy controls are enabled.
 */
#include "integrationwindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Builds a named label carrying the same tooltip as the edit it sits beside, so both show the same
// hint.
QLabel* makeLabel(const char* name, const QString& text, const QString& toolTip)
{
    auto* label = new QLabel(text);
    label->setObjectName(QString::fromLatin1(name));
    label->setToolTip(toolTip);
    return label;
}

// Builds a limit edit: right-aligned and 60 px wide. No validator is set, so any text can be
// typed.
QLineEdit* makeLimitEdit(const char* name, const QString& toolTip)
{
    auto* edit = new QLineEdit;
    edit->setObjectName(QString::fromLatin1(name));
    edit->setToolTip(toolTip);
    edit->setAlignment(Qt::AlignRight);
    edit->setFixedWidth(60);
    return edit;
}

}  // namespace

IntegrationWindow::IntegrationWindow(QWidget* parent)
    : QWidget(parent)
{
    // When a checkable group box is unchecked, Qt disables every child widget. Starting unchecked
    // leaves restricted energy integration off and its controls greyed out.
    energyIntGroup = new QGroupBox(QStringLiteral("Restricted energy integration"));
    energyIntGroup->setObjectName(QStringLiteral("energyIntGroup"));
    energyIntGroup->setToolTip(QStringLiteral("Restricted energy range on/off"));
    energyIntGroup->setCheckable(true);
    energyIntGroup->setChecked(false);

    energyIntSelect = new QComboBox;
    energyIntSelect->setObjectName(QStringLiteral("energyIntSelect"));
    // The only item, at index 0, so activated can only deliver index 0 here.
    energyIntSelect->addItem(QStringLiteral("Constant"));
    energyIntSelect->setToolTip(QStringLiteral(
        "Select either constant lower and upper limits or an ASCII file for time-varying limits"));
    energyIntSelect->setFixedWidth(90);

    energyFileButton = new QPushButton(QStringLiteral("Select file..."));
    energyFileButton->setObjectName(QStringLiteral("energyFileButton"));
    energyFileButton->setToolTip(QStringLiteral(
        "Select an ASCII file containing time-varying low and high energy cutoffs"));
    // Keeps this button from becoming the auto-default button that Enter would press.
    energyFileButton->setAutoDefault(false);
    // The file button and the file edit start disabled to match the Constant choice;
    // slotEnergyIntSelect disables them again whenever Constant is picked.
    energyFileButton->setEnabled(false);

    const QString energyLowTip = QStringLiteral("Set integration lower limit (eV)");
    const QString energyHighTip = QStringLiteral("Set integration upper limit (eV)");
    QLabel* energyLowLabel = makeLabel("energyLowLabel", QStringLiteral("Lower limit"), energyLowTip);
    QLabel* energyHighLabel =
        makeLabel("energyHighLabel", QStringLiteral("Upper limit"), energyHighTip);
    // Each limit edit gets the same tooltip as its label.
    energyLowEdit = makeLimitEdit("energyLowEdit", energyLowTip);
    energyHighEdit = makeLimitEdit("energyHighEdit", energyHighTip);

    // Only the checked state matters; nothing in this window reacts when it is toggled.
    energyIntSpType = new QCheckBox(QStringLiteral("Spacecraft potential corrected energies"));
    energyIntSpType->setObjectName(QStringLiteral("energyIntSpType"));
    energyIntSpType->setToolTip(QStringLiteral(
        "Click this if the energies are from a spacecraft potential corrected spectrogram"));

    energyIntType = new QCheckBox(QStringLiteral("Use exact energy limits"));
    energyIntType->setObjectName(QStringLiteral("energyIntType"));
    energyIntType->setToolTip(QStringLiteral(
        "Use interpolation so that the energy integration limits are exactly as specified by the "
        "user"));

    energyFileEdit = new QLineEdit;
    energyFileEdit->setObjectName(QStringLiteral("energyFileEdit"));
    energyFileEdit->setAlignment(Qt::AlignRight);
    // Read-only: the path cannot be typed and can only be set from code.
    energyFileEdit->setReadOnly(true);
    energyFileEdit->setEnabled(false);

    // Also starts unchecked. Its limits are bin numbers, not eV as in the energy group.
    polarIntGroup = new QGroupBox(QStringLiteral("Restricted polar integration"));
    polarIntGroup->setObjectName(QStringLiteral("polarIntGroup"));
    polarIntGroup->setToolTip(QStringLiteral("Restricted polar range on/off"));
    polarIntGroup->setCheckable(true);
    polarIntGroup->setChecked(false);

    const QString polarLowTip = QStringLiteral("Set integration lower limit (bin number)");
    const QString polarHighTip = QStringLiteral("Set integration upper limit (bin number)");
    QLabel* polarLowLabel = makeLabel("polarLowLabel", QStringLiteral("Lower limit"), polarLowTip);
    QLabel* polarHighLabel =
        makeLabel("polarHighLabel", QStringLiteral("Upper limit"), polarHighTip);
    polarLowEdit = makeLimitEdit("polarLowEdit", polarLowTip);
    polarHighEdit = makeLimitEdit("polarHighEdit", polarHighTip);

    // The ampersand makes C the mnemonic, so Alt+C presses Close.
    closeIntegrationButton = new QPushButton(QStringLiteral("&Close"));
    closeIntegrationButton->setObjectName(QStringLiteral("closeIntegrationButton"));

    // One row: selector, file button, stretch, lower label and edit, stretch, upper label and
    // edit. The two equal stretches share the spare width between the three parts.
    auto* energyInsideGroup = new QHBoxLayout;
    energyInsideGroup->setObjectName(QStringLiteral("energyInsideGroup"));
    energyInsideGroup->addWidget(energyIntSelect);
    energyInsideGroup->addWidget(energyFileButton);
    energyInsideGroup->addStretch(1);
    energyInsideGroup->addWidget(energyLowLabel);
    energyInsideGroup->addWidget(energyLowEdit);
    energyInsideGroup->addStretch(1);
    energyInsideGroup->addWidget(energyHighLabel);
    energyInsideGroup->addWidget(energyHighEdit);

    auto* energyVerticalBox = new QVBoxLayout;
    energyVerticalBox->setObjectName(QStringLiteral("energyVerticalBox"));
    energyVerticalBox->addLayout(energyInsideGroup);
    energyVerticalBox->addWidget(energyIntSpType);
    energyVerticalBox->addWidget(energyIntType);
    energyVerticalBox->addWidget(energyFileEdit);
    // Setting the layout reparents these widgets into the group, so the group's check state
    // enables or disables all of them together.
    energyIntGroup->setLayout(energyVerticalBox);

    auto* polarInsideGroup = new QHBoxLayout;
    polarInsideGroup->setObjectName(QStringLiteral("polarInsideGroup"));
    // The leading stretch together with right alignment pushes the polar limits to the right edge.
    polarInsideGroup->addStretch(1);
    polarInsideGroup->addWidget(polarLowLabel, 0, Qt::AlignRight);
    polarInsideGroup->addWidget(polarLowEdit, 0, Qt::AlignRight);
    polarInsideGroup->addWidget(polarHighLabel, 0, Qt::AlignRight);
    polarInsideGroup->addWidget(polarHighEdit, 0, Qt::AlignRight);
    polarIntGroup->setLayout(polarInsideGroup);

    auto* bottomLayout = new QHBoxLayout;
    bottomLayout->setObjectName(QStringLiteral("bottomLayout"));
    // The stretch keeps Close at the right.
    bottomLayout->addStretch(1);
    bottomLayout->addWidget(closeIntegrationButton);

    auto* layoutIntegration = new QVBoxLayout;
    layoutIntegration->setObjectName(QStringLiteral("layoutIntegration"));
    layoutIntegration->addWidget(energyIntGroup);
    layoutIntegration->addWidget(polarIntGroup);
    layoutIntegration->addLayout(bottomLayout);
    // Setting the layout on the window reparents both groups and the button row, so the window
    // owns and deletes every widget.
    setLayout(layoutIntegration);

    setWindowTitle(QStringLiteral("Integration settings"));

    // activated is emitted only when the user picks an item, not when code calls setCurrentIndex,
    // so programmatic changes do not run the slot.
    connect(energyIntSelect, &QComboBox::activated, this, &IntegrationWindow::slotEnergyIntSelect);
    connect(closeIntegrationButton, &QPushButton::clicked, this,
            &IntegrationWindow::closeIntegrationWindow);
}

void IntegrationWindow::closeIntegrationWindow()
{
    // Hiding keeps the window and all its widget state for the next show.
    hide();
}

// Constant limits, the only kind offered: the limit edits are in use, the file controls are not.
void IntegrationWindow::slotEnergyIntSelect(int iEnergyIntSelect)
{
    // Any other index leaves enablement as it is.
    if (iEnergyIntSelect != 0)
        return;
    energyFileButton->setEnabled(false);
    energyFileEdit->setEnabled(false);
    energyLowEdit->setEnabled(true);
    energyHighEdit->setEnabled(true);
}
