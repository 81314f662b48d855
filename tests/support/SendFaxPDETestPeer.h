// The tests' access to the panel's private fields: a reference to each FIELD and OUTLET row of
// SENDFAX_PDE_FIELDS by the field's own name, made from that list (fieldsOf(panel).outputBin).
#pragma once

#include <memory>
#include <utility>

#include "plugin/SendFaxPDE.h"

struct SendFaxPDETestPeer {
    /// References to the fields of one panel; `Panel` is SendFaxPDE, or const SendFaxPDE for reading only.
    /// Lives no longer than the panel it was made from.
    template <class Panel>
    struct Fields {
        explicit Fields(Panel& panel) : panel_(panel) {}
        Panel& panel_;
#define SENDFAX_PDE_PEER_FIELD(type, name) decltype((std::declval<Panel&>().name)) name = panel_.name;
#define SENDFAX_PDE_PEER_OWN_FIELD(type, name)
        SENDFAX_PDE_FIELDS(SENDFAX_PDE_PEER_FIELD, SENDFAX_PDE_PEER_FIELD, SENDFAX_PDE_PEER_OWN_FIELD)
#undef SENDFAX_PDE_PEER_FIELD
#undef SENDFAX_PDE_PEER_OWN_FIELD
    };
};

/// The fields of `panel`, writable.
inline SendFaxPDETestPeer::Fields<SendFaxPDE> fieldsOf(SendFaxPDE& panel) {
    return SendFaxPDETestPeer::Fields<SendFaxPDE>(panel);
}
/// The fields of `panel`, read-only.
inline SendFaxPDETestPeer::Fields<const SendFaxPDE> fieldsOf(const SendFaxPDE& panel) {
    return SendFaxPDETestPeer::Fields<const SendFaxPDE>(panel);
}
/// The fields of the panel `panel` points to, writable; `panel` must not be empty.
inline SendFaxPDETestPeer::Fields<SendFaxPDE> fieldsOf(const std::shared_ptr<SendFaxPDE>& panel) {
    return fieldsOf(*panel);
}
/// The fields of the panel `panel` points to, writable; `panel` must not be null.
inline SendFaxPDETestPeer::Fields<SendFaxPDE> fieldsOf(SendFaxPDE* panel) { return fieldsOf(*panel); }
