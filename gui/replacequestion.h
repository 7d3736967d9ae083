#pragma once
// The question asked before a file that the user did not name exactly is replaced: a modal
// box with "Yes" and "No", "No" the default. True when the user answers "Yes".
#include <QString>

class QWidget;

bool askReplaceFile(QWidget* parent, const QString& path);
