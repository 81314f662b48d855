// Marks PPD choices for the print dialog and applies its constraint rule, over libcups.
#include "platform/PPDChoiceMarking.h"

#include <strings.h>

#include <cstring>

#include <cups/array.h>
#include <cups/ppd.h>

namespace {
ppd_option_t* findOption(ppd_file_t* ppd, const std::string& option) {
    if (!ppd || option.empty()) return nullptr;
    return ppdFindOption(ppd, option.c_str());
}

/// `name` without the '*' a PPD keyword may be written with.
const char* bareKeyword(const char* name) { return name[0] == '*' ? name + 1 : name; }

/// ASCII lower case of `c`, as strcasecmp compares in the C locale.
char asciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

/// Whether PPD keywords `a` and `b` are the same, ignoring case; the first letters are compared before the call,
/// since a large PPD holds thousands of constraints that almost never begin like the option looked for.
bool sameKeyword(const char* a, const char* b) { return asciiLower(*a) == asciiLower(*b) && strcasecmp(a, b) == 0; }

/// Whether any constraint of the PPD may name option `keyword`: its *UIConstraints and *NonUIConstraints (read
/// into ppd->consts) and its *cupsUIConstraints, whose text is searched for "*keyword" (a false "yes" only costs
/// the full check). When none does, marking the option can neither make nor clear a conflict.
bool mayBeConstrained(ppd_file_t* ppd, const char* keyword) {
    for (int i = 0; i < ppd->num_consts; ++i) {
        const ppd_const_t& constraint = ppd->consts[i];
        if (sameKeyword(bareKeyword(constraint.option1), keyword) ||
            sameKeyword(bareKeyword(constraint.option2), keyword))
            return true;
    }
    const std::string starred = std::string("*") + keyword;
    for (ppd_attr_t* a = ppdFindAttr(ppd, "cupsUIConstraints", nullptr); a;
         a = ppdFindNextAttr(ppd, "cupsUIConstraints", nullptr)) {
        if (a->value && strcasestr(a->value, starred.c_str())) return true;
    }
    return false;
}

/// Whether choice `c` of option `o` is marked by setting its mark alone, as ppdMarkOption marks it: libcups ties
/// some options to others (a page size marks the page region too, an input slot takes manual feed back, ...), and
/// custom choices and options of several choices have rules of their own.
bool marksOnItsOwn(const ppd_option_t* o, const ppd_choice_t* c) {
    if (o->ui != PPD_UI_PICKONE && o->ui != PPD_UI_BOOLEAN) return false;
    for (const char* tied : {"PageSize", "PageRegion", "InputSlot", "ManualFeed", "AP_D_InputSlot"})
        if (strcasecmp(o->keyword, tied) == 0) return false;
    return strcasecmp(c->choice, "Custom") != 0;
}

/// Marks choice `c` of option `o` and answers whether it did so without ppdMarkOption. An option that no
/// constraint names and that marks on its own is marked here: ppdMarkOption would mark it the same way and then
/// test every constraint of the PPD again (on a large PPD most of the cost of a pick) to find that nothing changed.
/// Everything else goes through ppdMarkOption.
void mark(ppd_file_t* ppd, ppd_option_t* o, ppd_choice_t* c) {
    if (!ppd->marked || !marksOnItsOwn(o, c) || mayBeConstrained(ppd, o->keyword)) {
        ppdMarkOption(ppd, o->keyword, c->choice);
        return;
    }
    for (int i = 0; i < o->num_choices; ++i) {
        ppd_choice_t* other = &o->choices[i];
        if (other == c || !other->marked) continue;
        other->marked = 0;
        cupsArrayRemove(ppd->marked, other);
    }
    if (!c->marked) {
        c->marked = 1;
        cupsArrayAdd(ppd->marked, c);
    }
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
    ppd_choice_t* c = o ? ppdFindChoice(o, choice.c_str()) : nullptr;
    if (!c) return result;
    result.known = true;
    mark(ppd, o, c);
    // The options' conflict marks are up to date: ppdMarkOption tested every constraint again, and a marking
    // made here changed none of them.
    result.optionConflicted = o->conflicted != 0;
    for (ppd_option_t* other = ppdFirstOption(ppd); other; other = ppdNextOption(ppd)) {
        if (!other->conflicted) continue;
        ++result.conflicts;
        if (result.conflict || option == other->keyword) continue;
        ppd_choice_t* marked = ppdFindMarkedChoice(ppd, other->keyword);
        result.conflict = PPDConflictingChoice{other->keyword, marked ? marked->choice : ""};
    }
    return result;
}

PPDMarkResult PPDMarkChoiceUnderConstraints(ppd_file_t* ppd, const std::string& option, const std::string& choice) {
    std::optional<std::string> previous;
    if (ppd && !option.empty()) {
        if (ppd_choice_t* before = ppdFindMarkedChoice(ppd, option.c_str())) previous = std::string(before->choice);
    }
    PPDMarkResult result = PPDMarkChoice(ppd, option, choice);
    if (!result.known || !result.optionConflicted) return result;
    restoreMarking(ppd, option, previous);
    result.refused = true;
    return result;
}
