#pragma once
// A modal message box with the critical icon and no parent: the first text is the main text, the
// second, when present, the informative text. Returns when the box is closed.
#include <QStringList>

void showCriticalBox(const QStringList& texts);
