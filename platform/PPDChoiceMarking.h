// How the print dialog marks a PPD choice that a panel asks for: the marking, the conflicts it leaves, and the
// constraint rule by which the dialog refuses it (only a conflict of the asked option itself refuses; the
// earlier marking is then put back, and a choice refused where nothing was marked before is unmarked again).
#pragma once

#include <optional>
#include <string>

struct ppd_file_s;
using ppd_file_t = ppd_file_s;

/// Another option whose marked choice collides with a marking through the PPD's constraints.
struct PPDConflictingChoice {
    std::string option;
    std::string choice;
};

/// The outcome of marking a choice.
struct PPDMarkResult {
    bool known = false;                            ///< the option and the choice exist in the PPD
    int conflicts = 0;                             ///< options in conflict after the marking, the option included
    bool optionConflicted = false;                 ///< the marked option itself takes part in a conflict
    std::optional<PPDConflictingChoice> conflict;  ///< the first other option in conflict, if any
    bool refused = false;                          ///< the constraint rule refused it and the marking was undone
};

/// Marks `choice` of `option` as ppdMarkOption does and reports the conflicts from the options' conflict marks,
/// which stay up to date (an option that no constraint names is marked without testing every constraint again);
/// an absent PPD, an unknown option or an unknown choice marks nothing and comes back with known false. Never
/// refuses.
PPDMarkResult PPDMarkChoice(ppd_file_t* ppd, const std::string& option, const std::string& choice);

/// The print dialog's answer to a panel asking for `choice` of `option`: marks it, and refuses it (refused true,
/// the option's earlier marking put back) when the marking makes `option` itself conflict; a conflict between
/// other options alone never refuses. Unknown option or choice: known false, nothing marked.
PPDMarkResult PPDMarkChoiceUnderConstraints(ppd_file_t* ppd, const std::string& option, const std::string& choice);
