#pragma once
// The input-files tab: five rows of label, path edit and browse button. The edit texts are the
// tab's whole interface; the tab checks nothing.
#include <QString>
#include <QWidget>

#include <functional>

class QLineEdit;

class FilesTab : public QWidget {
    Q_OBJECT

public:
    explicit FilesTab(QWidget* parent = nullptr);

    QLineEdit* editFileOrlix1 = nullptr;
    QLineEdit* editFileOrlix2 = nullptr;
    QLineEdit* editFilePotential = nullptr;
    QLineEdit* editFileAuxGSE = nullptr;
    QLineEdit* editFileMagField = nullptr;

    // Asks for one existing file with the given filter; the empty text means Cancel. Defaults to
    // the toolkit's modal open-file dialog; tests replace it so no dialog blocks them.
    using FileChooser = std::function<QString(QWidget* parent, const QString& filter)>;
    FileChooser chooseFile;

private slots:
    void slotEditFileOrlix1();
    void slotEditFileOrlix2();
    void slotEditFilePotential();
    void slotEditFileAuxGSE();
    void slotEditFileMagField();

private:
    void browseInto(QLineEdit* edit, const QString& filter);
};
