#pragma once
// Text attributes of one variable and of one file, as both readers keep them.
#include <QString>

struct variableMetaData {
    QString NAME;
    QString PARAMETER_TYPE;
    QString PROPERTY;
    QString UNITS;
    QString SCALEMIN;
    QString SCALEMAX;
    QString SCALETYP;
    QString FILLVAL;
    QString SIZES;
    QString LABLAXIS;
    QString LABEL_1;
    QString LABEL_2;
    QString VALUE_TYPE;
    QString DISPLAYTYPE;
    QString DEPEND_0;
    QString DEPEND_1;
    QString DEPEND_2;
    QString DEPEND_3;
    QString REPRESENTATION_1;
    QString DELTA_PLUS;
    QString DELTA_MINUS;
    QString FIELDNAME;   // keyword FIELDNAM
    QString VAR_TYPE;
    QString ENTITY;
};

struct globalMetaData {
    QString OBSERVATORY;
    QString EXPERIMENT;
    QString DATASET_ID;
    QString DATASET_TITLE;
    QString LOGICAL_SOURCE;
};

// Most variables a reader keeps metadata for.
inline constexpr int kMaxVariables = 150;

// The attribute of `m` named by `key` (the archive keyword, compared exactly; FIELDNAM reads
// FIELDNAME). SIZES is answered only when `withSizes` is set; any other key gives an empty text.
inline QString variableAttribute(const variableMetaData& m, const QString& key, bool withSizes)
{
    struct Key {
        const char* name;
        QString variableMetaData::*field;
    };
    static const Key keys[] = {
        {"UNITS", &variableMetaData::UNITS},
        {"PARAMETER_TYPE", &variableMetaData::PARAMETER_TYPE},
        {"LABLAXIS", &variableMetaData::LABLAXIS},
        {"NAME", &variableMetaData::NAME},
        {"PROPERTY", &variableMetaData::PROPERTY},
        {"FILLVAL", &variableMetaData::FILLVAL},
        {"SCALETYP", &variableMetaData::SCALETYP},
        {"SCALEMIN", &variableMetaData::SCALEMIN},
        {"SCALEMAX", &variableMetaData::SCALEMAX},
        {"VALUE_TYPE", &variableMetaData::VALUE_TYPE},
        {"LABEL_1", &variableMetaData::LABEL_1},
        {"LABEL_2", &variableMetaData::LABEL_2},
        {"DISPLAYTYPE", &variableMetaData::DISPLAYTYPE},
        {"DEPEND_0", &variableMetaData::DEPEND_0},
        {"DEPEND_1", &variableMetaData::DEPEND_1},
        {"DEPEND_2", &variableMetaData::DEPEND_2},
        {"DEPEND_3", &variableMetaData::DEPEND_3},
        {"REPRESENTATION_1", &variableMetaData::REPRESENTATION_1},
        {"DELTA_PLUS", &variableMetaData::DELTA_PLUS},
        {"DELTA_MINUS", &variableMetaData::DELTA_MINUS},
        {"FIELDNAM", &variableMetaData::FIELDNAME},
        {"VAR_TYPE", &variableMetaData::VAR_TYPE},
        {"ENTITY", &variableMetaData::ENTITY},
    };
    if (withSizes && key == QLatin1String("SIZES"))
        return m.SIZES;
    for (const Key& k : keys)
        if (key == QLatin1String(k.name))
            return m.*(k.field);
    return QString();
}
