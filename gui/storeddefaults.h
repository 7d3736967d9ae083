#pragma once
// The stored defaults: check states of the output and plot settings windows kept in the per-user
// native settings store from one run to the next.
#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

namespace storeddefaults {

using Entry = std::pair<QString, bool>;  // key "group/name", checked state

// Writes every entry, in order, and commits the store. Returns the empty list on success, else
// the main text and the informative text of the error to show.
QStringList write(const std::vector<Entry>& entries);

}  // namespace storeddefaults
