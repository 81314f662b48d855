// The array controller's content, selection and add and remove operations.
#include "platform/NSArrayController.h"

#include <algorithm>

NSArrayController::NSArrayController() : content_(std::make_shared<NSMutableArray>()) {
    registerAction("remove:", [this](const id& sender) { remove(sender); });
}

void NSArrayController::setContent(std::shared_ptr<NSMutableArray> content) {
    content_ = std::move(content);
    selection_.clear();
    didChange();
}

NSMutableArray NSArrayController::arrangedObjects() const { return content_ ? *content_ : NSMutableArray{}; }

void NSArrayController::addObject(const id& object) {
    if (!object) return;
    if (!content_) content_ = std::make_shared<NSMutableArray>();
    content_->push_back(object);
    didChange();
}

void NSArrayController::removeObjectAtArrangedObjectIndex(std::size_t index) {
    if (!content_ || index >= content_->size()) return;
    content_->erase(content_->begin() + static_cast<std::ptrdiff_t>(index));
    std::set<std::size_t> moved;
    for (std::size_t s : selection_) {
        if (s < index)
            moved.insert(s);
        else if (s > index)
            moved.insert(s - 1);
    }
    selection_ = std::move(moved);
    didChange();
}

void NSArrayController::setSelectionIndexes(const std::set<std::size_t>& indexes) {
    selection_.clear();
    std::size_t n = content_ ? content_->size() : 0;
    for (std::size_t i : indexes)
        if (i < n) selection_.insert(i);
    didChange();
}

void NSArrayController::remove(const id&) {
    if (!content_ || selection_.empty()) return;
    for (auto it = selection_.rbegin(); it != selection_.rend(); ++it)
        if (*it < content_->size()) content_->erase(content_->begin() + static_cast<std::ptrdiff_t>(*it));
    selection_.clear();
    didChange();
}
