#pragma once
// Hand-over of the extracted data files to the input-files tab: which edit gets which file.
#include <QList>
#include <QString>
#include <QStringList>
#include <utility>

class QLineEdit;

enum class InputKind { Orlix1, Orlix2, Potential, AuxGSE, MagField };

struct HandOver {
    QList<std::pair<InputKind, QString>> placed;  // one file per edit, in listing order
    QStringList notPlaced;                        // files that found no edit, in listing order
};

// Classifies each path by its dataset folder and file name (not by the folders above them): the
// first two instrument files go to sensor 1 and 2, the first file of each other kind to its edit;
// later files of a full row and files of no known kind are not placed.
HandOver planHandOver(const QStringList& files);

// Writes the placed paths into the five path edits; edits without a file keep their text.
void applyHandOver(const HandOver& handOver, QLineEdit* orlix1, QLineEdit* orlix2,
                   QLineEdit* potential, QLineEdit* auxGSE, QLineEdit* magField);
