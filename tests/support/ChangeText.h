// The tests' one-line reading of a change, the form their expected lists of changes are written in.
#pragma once

#include <string>

#include "platform/NSObservable.h"

/// `change` on one line: the kind, then the indexes and the property where the kind has them ("Property
/// stringValue", "RowsInserted 2+1", "ItemChanged 0 title", "Selection"); "unknown" for a kind or property that
/// has no name.
std::string changeText(const NSChange& change);
