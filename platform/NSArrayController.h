// The array controller: a mutable ordered content of objects, arranged in content order, with a selection
// that tables share and the add and remove operations that tables and buttons use.
#pragma once

#include <memory>
#include <set>
#include <vector>

#include "platform/NSObject.h"
#include "platform/NSObservable.h"

using NSMutableArray = std::vector<id>;

/// Tells RowsInserted, RowsRemoved and Selection (NSObservable.h).
class NSArrayController : public NSObject, public NSObservable {
public:
    NSArrayController();
    std::string className() const override { return "NSArrayController"; }
    /// Its names: the action "remove:" (a delete button's).
    static const NSClassNames& classNames();
    const NSClassNames& names() const override { return classNames(); }

    /// The content array, which the controller makes at its construction. Read it; change it through the
    /// controller's operations, which tell the observers (an edit made through this pointer is told to no one).
    std::shared_ptr<NSMutableArray> content() const { return content_; }
    /// The objects as shown: the content in its own order (no sorting), read in place; empty without content.
    /// The reference is good until the content is replaced.
    const NSMutableArray& arrangedObjects() const;

    /// Appends `object` to the content (making a content array when there is none); absent objects are ignored.
    void addObject(const id& object);
    /// Removes the object at arranged position `index`; an index outside the arranged objects does nothing.
    void removeObjectAtArrangedObjectIndex(std::size_t index);

    const std::set<std::size_t>& selectionIndexes() const { return selection_; }
    /// Selects these arranged positions; positions outside the arranged objects are dropped.
    void setSelectionIndexes(const std::set<std::size_t>& indexes);
    /// Removes every selected object (the action of a delete button); no selection does nothing.
    void remove(const id& sender);

private:
    /// Removes rows [first, first + count) from the content and the selection (moving later selected rows up)
    /// and tells RowsRemoved; the caller tells Selection afterwards.
    void eraseRows(std::size_t first, std::size_t count);

    std::shared_ptr<NSMutableArray> content_;
    std::set<std::size_t> selection_;
};
