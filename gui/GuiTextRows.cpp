// The text-row list model: rows counted, each row's string object made when a view asks for it.
#include "gui/GuiTextRows.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <limits>

Glib::RefPtr<GuiTextRows> GuiTextRows::create(TextOf textOf) {
    return Glib::make_refptr_for_instance<GuiTextRows>(new GuiTextRows(std::move(textOf)));
}

GuiTextRows::GuiTextRows(TextOf textOf)
    : Glib::ObjectBase(typeid(GuiTextRows)), Gio::ListModel(), Glib::Object(), textOf_(std::move(textOf)) {}

void GuiTextRows::reset(std::size_t count) {
    // A list view's positions are 32-bit: rows past that could never be shown.
    const std::size_t most = std::numeric_limits<guint>::max();
    const guint removed = static_cast<guint>(count_);
    count_ = std::min(count, most);
    items_changed(0, removed, static_cast<guint>(count_));
}

GType GuiTextRows::get_item_type_vfunc() { return GTK_TYPE_STRING_OBJECT; }

guint GuiTextRows::get_n_items_vfunc() { return static_cast<guint>(count_); }

gpointer GuiTextRows::get_item_vfunc(guint position) {
    if (position >= count_) return nullptr;
    const std::string text = textOf_ ? textOf_(position) : std::string();
    return gtk_string_object_new(text.c_str());
}
