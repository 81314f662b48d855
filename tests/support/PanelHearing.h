// What a panel hears at the default notification centre, found by posting there: the host's paper changes and
// the picks of its own address-book picker.
#pragma once

#include "plugin/SendFaxPDE.h"

/// Whether `panel` hears paper changes: one paper-change notification is posted, and a panel that hears it
/// reads its page setup again, which clears a size bit set here that its kind of model never sets. The panel's
/// paper bits are as they were afterwards.
bool hearsPaperChanges(SendFaxPDE& panel);

/// How many times `panel` takes one pick posted at the default centre by its own picker (one made here, opened
/// for adding, in place of the panel's for the post): each time it shows the "no number" alert, as the pick names
/// no number. The panel's picker and the application's presenter are as they were afterwards.
int picksHeard(SendFaxPDE& panel);
