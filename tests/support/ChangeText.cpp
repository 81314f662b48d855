// The tests' one-line reading of a change: the kind's name, its indexes and the property's getter name.
#include "ChangeText.h"

#include <string>

namespace {

// The getter name of `property` ("stringValue"); "none" for NSProperty::none.
const char* propertyName(NSProperty property) {
    // Returns string literals, which live for the whole program, so the caller may keep the
    // pointer and never frees it. The switch has no default, which lets a compiler that checks
    // enum switches warn when an enumerator has no case here.
    switch (property) {
        case NSProperty::none:
            return "none";
        case NSProperty::identifier:
            return "identifier";
        case NSProperty::frame:
            return "frame";
        case NSProperty::hidden:
            return "hidden";
        case NSProperty::needsDisplay:
            return "needsDisplay";
        case NSProperty::subviews:
            return "subviews";
        case NSProperty::enabled:
            return "enabled";
        case NSProperty::stringValue:
            return "stringValue";
        case NSProperty::textColor:
            return "textColor";
        case NSProperty::editable:
            return "editable";
        case NSProperty::title:
            return "title";
        case NSProperty::state:
            return "state";
        case NSProperty::buttonType:
            return "buttonType";
        case NSProperty::representedObject:
            return "representedObject";
        case NSProperty::headerTitle:
            return "headerTitle";
        case NSProperty::valueKey:
            return "valueKey";
        case NSProperty::contentView:
            return "contentView";
        case NSProperty::window:
            return "window";
        case NSProperty::editedField:
            return "editedField";
        case NSProperty::properties:
            return "properties";
        case NSProperty::valueSelectionBehavior:
            return "valueSelectionBehavior";
        case NSProperty::searchString:
            return "searchString";
    }
    // Reached only by a value that no case matches, such as an enumerator added without a name
    // here. Without this return, control would run off the end of a non-void function, which is
    // undefined behavior.
    return "unknown";
}

// The name of `kind` ("RowsInserted").
const char* kindName(NSChangeKind kind) {
    // Built like propertyName: literals only and no default, so a new kind needs its own case or
    // it reads as "unknown".
    switch (kind) {
        case NSChangeKind::Property:
            return "Property";
        case NSChangeKind::ItemsInserted:
            return "ItemsInserted";
        case NSChangeKind::ItemsRemoved:
            return "ItemsRemoved";
        case NSChangeKind::ItemChanged:
            return "ItemChanged";
        case NSChangeKind::RowsInserted:
            return "RowsInserted";
        case NSChangeKind::RowsRemoved:
            return "RowsRemoved";
        case NSChangeKind::RowsChanged:
            return "RowsChanged";
        case NSChangeKind::RowsReset:
            return "RowsReset";
        case NSChangeKind::ColumnsInserted:
            return "ColumnsInserted";
        case NSChangeKind::ColumnChanged:
            return "ColumnChanged";
        case NSChangeKind::Selection:
            return "Selection";
        case NSChangeKind::WindowOpened:
            return "WindowOpened";
        case NSChangeKind::WindowClosed:
            return "WindowClosed";
        case NSChangeKind::ModalRunStarted:
            return "ModalRunStarted";
        case NSChangeKind::ModalRunEnded:
            return "ModalRunEnded";
    }
    return "unknown";
}

}  // namespace

// The kind alone decides which other fields are read, so a field that the kind does not use never
// shows in the text, even when it is set.
std::string changeText(const NSChange& change) {
    // Held as a std::string because the + chains below need one: two plain C strings cannot be
    // joined with +.
    const std::string out = kindName(change.kind);
    switch (change.kind) {
        case NSChangeKind::Property:
            return out + " " + propertyName(change.property);
        case NSChangeKind::ItemChanged:
        case NSChangeKind::ColumnChanged:
            // One index and no count: ItemChanged with first 2 and property title gives
            // "ItemChanged 2 title".
            return out + " " + std::to_string(change.first) + " " + propertyName(change.property);
        case NSChangeKind::ItemsInserted:
        case NSChangeKind::ItemsRemoved:
        case NSChangeKind::RowsInserted:
        case NSChangeKind::RowsRemoved:
        case NSChangeKind::RowsChanged:
        case NSChangeKind::ColumnsInserted:
            // The plus sign is text, not a sum: RowsInserted with first 3 and count 2 gives
            // "RowsInserted 3+2". RowsChanged belongs here with the ranges, while ItemChanged and
            // ColumnChanged name a single index and a property.
            return out + " " + std::to_string(change.first) + "+" + std::to_string(change.count);
        // RowsReset, Selection and the window and modal run kinds give their bare name. A new kind
        // also lands here, with its indexes and property left out, until it joins a group above.
        default:
            return out;
    }
}
