/*
 * Texts beyond the second are ignored, and an empty list shows a box with no text.
 */
#include "criticalbox.h"

#include <QMessageBox>

void showCriticalBox(const QStringList& texts)
{
    QMessageBox box;
    box.setIcon(QMessageBox::Critical);
    if (!texts.isEmpty())
        box.setText(texts.at(0));
    if (texts.size() > 1)
        box.setInformativeText(texts.at(1));
    box.exec();
}
