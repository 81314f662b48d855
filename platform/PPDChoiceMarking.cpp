// Marks PPD choices for the print dialog and applies its constraint rule, over libcups.
#include "platform/PPDChoiceMarking.h"

#include <cups/array.h>
#include <cups/ppd.h>

namespace {
ppd_option_t* findOption(ppd_file_t* ppd, const std::string& option) {
    if (!ppd || option.empty()) return nullptr;
    return ppdFindOption(ppd, option.c_str());
}

/// Marks `previous` of `option` again; without a previous choice (absent or empty) unmarks the option, so that
/// nothing is left changed. An absent PPD or unknown option does nothing.
void restoreMarking(ppd_file_t* ppd, const std::string& option, const std::optional<std::string>& previous) {
    ppd_option_t* o = findOption(ppd, option);
    if (!o) return;
    if (previous && !previous->empty()) {
        ppdMarkOption(ppd, option.c_str(), previous->c_str());
        return;
    }
    // Nothing was marked before: take the new marking back, so that a refused choice leaves no trace.
    for (int i = 0; i < o->num_choices; ++i) {
        ppd_choice_t* c = &o->choices[i];
        if (!c->marked) continue;
        c->marked = 0;
        if (ppd->marked) cupsArrayRemove(ppd->marked, c);
    }
    ppdConflicts(ppd);  // recomputes the conflict marks of every option
}
}  // namespace

PPDMarkResult PPDMarkChoice(ppd_file_t* ppd, const std::string& option, const std::string& choice) {
    PPDMarkResult result;
    ppd_option_t* o = findOption(ppd, option);
    if (!o || !ppdFindChoice(o, choice.c_str())) return result;
    result.known = true;
    result.conflicts = ppdMarkOption(ppd, option.c_str(), choice.c_str());
    result.optionConflicted = o->conflicted != 0;
    if (result.conflicts <= 0) return result;
    for (ppd_option_t* other = ppdFirstOption(ppd); other; other = ppdNextOption(ppd)) {
        if (!other->conflicted || option == other->keyword) continue;
        ppd_choice_t* marked = ppdFindMarkedChoice(ppd, other->keyword);
        result.conflict = PPDConflictingChoice{other->keyword, marked ? marked->choice : ""};
        break;
    }
    return result;
}

PPDMarkResult PPDMarkChoiceUnderConstraints(ppd_file_t* ppd, const std::string& option, const std::string& choice) {
    std::optional<std::string> previous;
    if (ppd && !option.empty()) {
        if (ppd_choice_t* before = ppdFindMarkedChoice(ppd, option.c_str())) previous = std::string(before->choice);
    }
    PPDMarkResult result = PPDMarkChoice(ppd, option, choice);
    if (!result.known || result.conflicts <= 0 || !result.optionConflicted) return result;
    restoreMarking(ppd, option, previous);
    result.refused = true;
    return result;
}
