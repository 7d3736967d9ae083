#pragma once
// The "Integration settings" window: restricted energy and polar integration. Its widgets are
// its state; the main window reads them when a calculation starts.
#include <QWidget>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;

class IntegrationWindow : public QWidget {
    Q_OBJECT

public:
    explicit IntegrationWindow(QWidget* parent = nullptr);

    QPushButton* energyFileButton = nullptr;
    QLineEdit* energyLowEdit = nullptr;
    QLineEdit* energyHighEdit = nullptr;
    QGroupBox* energyIntGroup = nullptr;
    QLineEdit* energyFileEdit = nullptr;
    QComboBox* energyIntSelect = nullptr;
    QCheckBox* energyIntType = nullptr;
    QCheckBox* energyIntSpType = nullptr;
    QLineEdit* polarLowEdit = nullptr;
    QLineEdit* polarHighEdit = nullptr;
    QGroupBox* polarIntGroup = nullptr;
    QPushButton* closeIntegrationButton = nullptr;

private slots:
    void closeIntegrationWindow();
    void slotEnergyIntSelect(int iEnergyIntSelect);
};
