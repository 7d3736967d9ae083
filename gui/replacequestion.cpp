/*
 * Asks, in a modal Yes/No box that defaults to No, whether the named existing file may be
 * replaced; true only for Yes.
 */
#include "replacequestion.h"

#include <QMessageBox>

bool askReplaceFile(QWidget* parent, const QString& path)
{
    return QMessageBox::question(parent, QStringLiteral("Replace file"),
                                 QStringLiteral("%1 already exists.\nDo you want to replace it?").arg(path),
                                 QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
        == QMessageBox::Yes;
}
