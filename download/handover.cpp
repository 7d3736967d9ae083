// Hand-over of the extracted data files to the input-files tab.
#include "handover.h"

#include <QDir>
#include <QFileInfo>
#include <QLineEdit>

#include "misc.h"

namespace {

// The file's kind from its dataset folder and its name only, so that folders further up (the
// output directory, the data folder) do not change it.
int fileKind(const QString& path)
{
    const QFileInfo info(path);
    return checkForFileType(info.dir().dirName() + QLatin1Char('/') + info.fileName());
}

}  // namespace

HandOver planHandOver(const QStringList& files)
{
    HandOver result;
    bool taken[5] = {false, false, false, false, false};
    auto place = [&](InputKind kind, const QString& path) {
        const auto i = static_cast<int>(kind);
        if (taken[i])
            return false;
        taken[i] = true;
        result.placed.append({kind, path});
        return true;
    };
    for (const QString& path : files) {
        bool placed = false;
        switch (fileKind(path)) {
        case 0:
        case 1:
        case 20:
            placed = place(InputKind::Orlix1, path) || place(InputKind::Orlix2, path);
            break;
        case 100:
        case 101:
            placed = place(InputKind::Potential, path);
            break;
        case 102:
        case 103:
            placed = place(InputKind::MagField, path);
            break;
        case 104:
            placed = place(InputKind::AuxGSE, path);
            break;
        default:
            break;
        }
        if (!placed)
            result.notPlaced.append(path);
    }
    return result;
}

void applyHandOver(const HandOver& handOver, QLineEdit* orlix1, QLineEdit* orlix2,
                   QLineEdit* potential, QLineEdit* auxGSE, QLineEdit* magField)
{
    QLineEdit* const edits[5] = {orlix1, orlix2, potential, auxGSE, magField};
    for (const auto& [kind, path] : handOver.placed)
        if (QLineEdit* edit = edits[static_cast<int>(kind)])
            edit->setText(path);
}
