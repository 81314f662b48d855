// The frame container: children at exact rectangles.
#include "gui/GuiFrameLayout.h"

#include <algorithm>

// Keeps child widgets at fixed rectangles and clips whatever reaches past the container's edge.
// Adding, moving or removing a child updates the list and queues a layout pass; GTK then calls the
// measure and allocate overrides, which read that list and the stored size.
GuiFrameLayout::GuiFrameLayout() { set_overflow(Gtk::Overflow::HIDDEN); }

GuiFrameLayout::~GuiFrameLayout() {
    // GTK expects children to be unparented before their parent is finalized; the list holds plain
    // pointers, so each child must still be alive here.
    for (auto& child : children_) child.widget->unparent();
}

void GuiFrameLayout::add(Gtk::Widget& child, const Gdk::Rectangle& rect) {
    child.set_parent(*this);
    children_.push_back({&child, rect});
    queue_resize();
}

void GuiFrameLayout::place(Gtk::Widget& child, const Gdk::Rectangle& rect) {
    for (auto& c : children_) {
        if (c.widget != &child) continue;
        if (c.rect.get_x() == rect.get_x() && c.rect.get_y() == rect.get_y() &&
            c.rect.get_width() == rect.get_width() && c.rect.get_height() == rect.get_height())
            return;
        c.rect = rect;
        // The requested size does not depend on the rectangles, so a new allocation is enough,
        // without a resize.
        queue_allocate();
        return;
    }
}

void GuiFrameLayout::remove(Gtk::Widget& child) {
    auto it = std::find_if(children_.begin(), children_.end(), [&](const Child& c) { return c.widget == &child; });
    if (it == children_.end()) return;
    it->widget->unparent();
    children_.erase(it);
    queue_resize();
}

void GuiFrameLayout::setSize(int width, int height) {
    if (width == width_ && height == height_) return;
    // Negative sizes become 0: setSize(-5, 40) asks for 0 by 40.
    width_ = std::max(0, width);
    height_ = std::max(0, height);
    queue_resize();
}

Gtk::SizeRequestMode GuiFrameLayout::get_request_mode_vfunc() const { return Gtk::SizeRequestMode::CONSTANT_SIZE; }

void GuiFrameLayout::measure_vfunc(Gtk::Orientation orientation, int, int& minimum, int& natural, int& minimum_baseline,
                                   int& natural_baseline) const {
    // Children are measured too, as GTK expects of a container before it allocates them; their sizes do not
    // change the container's.
    for (const auto& c : children_) {
        if (!c.widget->get_visible()) continue;
        int min = 0, nat = 0, minBase = -1, natBase = -1;
        c.widget->measure(orientation, -1, min, nat, minBase, natBase);
    }
    minimum = natural = orientation == Gtk::Orientation::HORIZONTAL ? width_ : height_;
    minimum_baseline = natural_baseline = -1;
}

void GuiFrameLayout::size_allocate_vfunc(int, int, int) {
    for (auto& c : children_) {
        if (!c.widget->get_visible()) continue;
        // The rectangle is passed on unchanged, even where it exceeds the container; -1 means no
        // baseline.
        c.widget->size_allocate(c.rect, -1);
    }
}
