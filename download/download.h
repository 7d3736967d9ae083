#pragma once
// The archive query: dataset identifiers and the path and query of the first request.
#include <QByteArray>
#include <QString>

// Percent-encodes a value: letters, digits and "-._~:/" stay, every other UTF-8 byte is %XX.
QByteArray percentEncodeValue(const QString& value);

// Builds the query for the download tab's choices into *request. Returns 100 when at least one
// ORLIX dataset is asked for, -27 when none is (the query is written all the same), -1 for an
// unknown spacecraft text (*request untouched).
int downloadDataPrep(QString scnStr, QString fileOrlix1, QString fileOrlix2, QString filePotential,
                     QString fileAuxGSE, QString fileMagField, QString timeRange, QString userName,
                     QString passWord, QString* request);
