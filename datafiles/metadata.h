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
