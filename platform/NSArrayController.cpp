// The array controller's content, selection and add and remove operations, and what they tell observers.
#include "platform/NSArrayController.h"

#include <algorithm>

// Keeps an ordered array of objects and a set of selected row numbers in step, and tells observers
// after each change. Additions go to the end, so selected numbers stay right without adjustment.
// Removals share one private step that erases a run of rows, renumbers the selection and tells
// RowsRemoved; its callers then tell Selection.
NSArrayController::NSArrayController() : NSObservable(this), content_(std::make_shared<NSMutableArray>()) {}

const NSClassNames& NSArrayController::classNames() {
    static const NSClassNames names =
        NSClassNamesOf<NSArrayController>(NSObject::classNames()).action("remove:", &NSArrayController::remove);
    return names;
}

const NSMutableArray& NSArrayController::arrangedObjects() const {
    // A static empty array lets the method return a reference that outlives the call.
    static const NSMutableArray none;
    return content_ ? *content_ : none;
}

void NSArrayController::addObject(const id& object) {
    if (!object) return;
    if (!content_) content_ = std::make_shared<NSMutableArray>();
    content_->push_back(object);
    notify({.kind = NSChangeKind::RowsInserted, .first = content_->size() - 1, .count = 1});
}

void NSArrayController::eraseRows(std::size_t first, std::size_t count) {
    const auto begin = content_->begin() + static_cast<std::ptrdiff_t>(first);
    content_->erase(begin, begin + static_cast<std::ptrdiff_t>(count));
    // With rows 1, 3 and 5 selected, erasing two rows from 3 keeps 1, drops 3 and turns 5 into 3.
    std::set<std::size_t> moved;
    for (std::size_t s : selection_) {
        if (s < first)
            moved.insert(s);
        else if (s >= first + count)
            moved.insert(s - count);
    }
    selection_ = std::move(moved);
    notify({.kind = NSChangeKind::RowsRemoved, .first = first, .count = count});
}

void NSArrayController::removeObjectAtArrangedObjectIndex(std::size_t index) {
    if (!content_ || index >= content_->size()) return;
    // Copied because eraseRows rewrites the selection; removing a row below all selected ones
    // leaves it equal, and Selection is not told.
    const std::set<std::size_t> before = selection_;
    eraseRows(index, 1);
    if (selection_ != before) notify({.kind = NSChangeKind::Selection});
}

void NSArrayController::setSelectionIndexes(const std::set<std::size_t>& indexes) {
    std::set<std::size_t> selection;
    const std::size_t n = content_ ? content_->size() : 0;
    for (std::size_t i : indexes)
        if (i < n) selection.insert(i);
    selection_ = std::move(selection);
    notify({.kind = NSChangeKind::Selection});
}

void NSArrayController::remove(const id&) {
    if (!content_ || selection_.empty()) return;
    // Runs of selected rows go from the last one up, so each RowsRemoved names rows as they are at that moment.
    while (!selection_.empty()) {
        const std::size_t last = *selection_.rbegin();
        if (last >= content_->size()) {  // cannot happen while every change goes through the controller
            selection_.erase(last);
            continue;
        }
        // Widens the run downwards: with 1, 2 and 4 selected, row 4 goes first, then rows 1 to 2
        // together, and Selection is told once at the end.
        std::size_t first = last;
        while (first > 0 && selection_.count(first - 1)) --first;
        eraseRows(first, last - first + 1);
    }
    notify({.kind = NSChangeKind::Selection});
}
