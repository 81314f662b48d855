// Rendering a tree of model views as widgets: one binding per view by its class, frames converted to the
// widgets' top-left origin, accessible names from titles and the labels beside the controls, focus in reading order.
#include "gui/GuiViewTree.h"

#include <algorithm>
#include <cmath>

#include "gui/GuiStyle.h"
#include "platform/ABPeoplePickerView.h"

namespace {
int pixels(double points) { return static_cast<int>(std::lround(points)); }

/// The rectangle of `view` in its parent's widget, whose height is `parentHeight` (origin top left).
Gdk::Rectangle widgetRect(const NSView& view, int parentHeight) {
    NSRect f = view.frame();
    int height = pixels(f.size.height);
    return Gdk::Rectangle(pixels(f.origin.x), parentHeight - pixels(f.origin.y) - height, pixels(f.size.width), height);
}
}  // namespace

GuiViewTree::GuiViewTree(const std::shared_ptr<NSView>& root) {
    if (!root) return;
    build(root, nullptr);
    for (auto& control : controls_) control->sync();
    controls_.front()->widget().add_css_class(kGuiRenderedClass);
    layout();
    building_ = false;
}

GuiViewTree::~GuiViewTree() {
    // Every child leaves its container first, the deepest first; then the bindings and their widgets go.
    for (auto it = placements_.rbegin(); it != placements_.rend(); ++it)
        it->parent->layout().remove(it->child->widget());
    placements_.clear();
    while (!controls_.empty()) controls_.pop_back();
}

Gtk::Widget* GuiViewTree::widget() { return controls_.empty() ? nullptr : &controls_.front()->widget(); }
int GuiViewTree::width() const { return width_; }
int GuiViewTree::height() const { return height_; }

GuiControl* GuiViewTree::build(const std::shared_ptr<NSView>& view, GuiContainer* parent) {
    std::unique_ptr<GuiControl> control;
    if (auto picker = std::dynamic_pointer_cast<ABPeoplePickerView>(view)) {
        control = std::make_unique<GuiPicker>(*this, picker);
    } else if (auto table = std::dynamic_pointer_cast<NSTableView>(view)) {
        control = std::make_unique<GuiTable>(*this, table);
    } else if (auto popup = std::dynamic_pointer_cast<NSPopUpButton>(view)) {
        control = std::make_unique<GuiPopup>(*this, popup);
    } else if (auto button = std::dynamic_pointer_cast<NSButton>(view)) {
        control = std::make_unique<GuiButton>(*this, button);
    } else if (auto field = std::dynamic_pointer_cast<NSTextField>(view)) {
        if (field->isEditable())
            control = std::make_unique<GuiTextEntry>(*this, field);
        else
            control = std::make_unique<GuiLabel>(*this, field);
    } else {
        control = std::make_unique<GuiContainer>(*this, view);
    }
    GuiControl* made = control.get();
    controls_.push_back(std::move(control));
    if (parent) {
        parent->layout().add(made->widget(), widgetRect(*view, flipHeight(*parent)));
        placements_.push_back({parent, made});
    }
    if (auto container = dynamic_cast<GuiContainer*>(made)) {
        NSSize size = view->frame().size;
        container->layout().setSize(pixels(size.width), pixels(size.height));
        resourceHeights_[container] = pixels(size.height);
        for (const auto& sub : view->subviews())
            if (sub) build(sub, container);
    }
    return made;
}

// A container that grows or shrinks keeps its children where the resource put them relative to its top: they
// are placed by their distance to the top of the height the container was loaded with.
int GuiViewTree::flipHeight(const GuiContainer& container) const {
    auto at = resourceHeights_.find(&container);
    return at == resourceHeights_.end() ? const_cast<GuiContainer&>(container).layout().height() : at->second;
}

void GuiViewTree::modelChanged(GuiControl& control, const NSChange& change) {
    control.sync();
    bool geometry = change.kind == NSChangeKind::Property &&
                    (change.property == NSProperty::frame || change.property == NSProperty::hidden);
    if (!building_ && geometry) layout();
}

void GuiViewTree::layout() {
    if (controls_.empty()) return;
    for (auto& control : controls_) {
        auto container = dynamic_cast<GuiContainer*>(control.get());
        auto view = control->model();
        if (container && view)
            container->layout().setSize(pixels(view->frame().size.width), pixels(view->frame().size.height));
    }
    for (const auto& p : placements_) {
        auto view = p.child->model();
        if (view) p.parent->layout().place(p.child->widget(), widgetRect(*view, flipHeight(*p.parent)));
    }
    orderFocus();
    nameControls();
    auto root = controls_.front()->model();
    int width = root ? pixels(root->frame().size.width) : 0;
    int height = root ? pixels(root->frame().size.height) : 0;
    if (width == width_ && height == height_) return;
    width_ = width;
    height_ = height;
    if (!building_ && onResize) onResize();
}

// Tab moves through a container's children in their order: they are kept in reading order, top to bottom,
// then left to right, by the centre of their frames.
void GuiViewTree::orderFocus() {
    for (auto& control : controls_) {
        auto container = dynamic_cast<GuiContainer*>(control.get());
        if (!container) continue;
        std::vector<std::pair<Gdk::Rectangle, GuiControl*>> children;
        for (const auto& p : placements_) {
            auto view = p.child->model();
            if (p.parent == container && view)
                children.emplace_back(widgetRect(*view, flipHeight(*container)), p.child);
        }
        std::stable_sort(children.begin(), children.end(), [](const auto& a, const auto& b) {
            int ay = a.first.get_y() + a.first.get_height() / 2, by = b.first.get_y() + b.first.get_height() / 2;
            // Controls whose centres are within a few pixels share a row.
            if (std::abs(ay - by) > 4) return ay < by;
            return a.first.get_x() < b.first.get_x();
        });
        for (auto& child : children) child.second->widget().insert_at_end(container->layout());
    }
}

// A control without a title of its own is named by the shown label of its row to its left, else by the nearest
// shown label above it that spans its left edge. Hidden controls keep their names until they show again.
void GuiViewTree::nameControls() {
    std::vector<std::pair<NSRect, std::string>> labels;
    for (const auto& control : controls_)
        if (auto label = dynamic_cast<GuiLabel*>(control.get()))
            if (auto view = label->model(); view && !view->isHidden())
                labels.emplace_back(view->frame(), label->text());
    for (const auto& control : controls_) {
        if (dynamic_cast<GuiLabel*>(control.get()) || dynamic_cast<GuiContainer*>(control.get())) continue;
        std::string name = control->ownTitle();
        auto view = control->model();
        if (!view || view->isHidden()) continue;
        if (name.empty()) {
            NSRect f = view->frame();
            double best = INFINITY;
            for (const auto& [rect, text] : labels) {
                double labelMid = rect.origin.y + rect.size.height / 2;
                bool sameRow = labelMid >= f.origin.y && labelMid <= f.origin.y + f.size.height &&
                               rect.origin.x + rect.size.width <= f.origin.x;
                bool above = rect.origin.y >= f.origin.y + f.size.height && rect.origin.x <= f.origin.x + 1 &&
                             rect.origin.x + rect.size.width > f.origin.x;
                double distance = sameRow ? f.origin.x - (rect.origin.x + rect.size.width)
                                  : above ? 1000 + rect.origin.y - (f.origin.y + f.size.height)
                                          : INFINITY;
                if (distance < best) {
                    best = distance;
                    name = text;
                }
            }
        }
        // A label ends with a colon; the name a screen reader says does not.
        while (!name.empty() && (name.back() == ':' || name.back() == ' ')) name.pop_back();
        while (!name.empty() && name.front() == ' ') name.erase(0, 1);
        if (name != control->accessibleName()) control->setAccessibleName(name);
    }
}
