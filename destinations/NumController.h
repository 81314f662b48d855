// The destination record: a display name and a fax number, readable by the keys "name" and "fax", archived
// under "UCBKeyNAME" and "UCBKeyFAX".
#pragma once

#include <string>

#include "platform/NSKeyedArchiver.h"
#include "platform/NSObject.h"

class NumController : public NSObject, public NSCoding {
public:
    /// A new record holds the name "TEST DESU" and the number "Unknown" (init).
    NumController();
    ~NumController() override;
    std::string className() const override { return "NumController"; }
    /// Its names: the fields "name" and "fax".
    static const NSClassNames& classNames();
    const NSClassNames& names() const override { return classNames(); }

    void encodeWithCoder(NSCoder& coder) const override;
    /// Reads both keys; a missing key leaves that field as it was and the record is still made.
    bool initWithCoder(const NSCoder& coder) override;
    void setFax(const std::string& fax);
    const std::string& fax() const { return _pstrFax; }
    void setName(const std::string& name);
    const std::string& name() const { return _pstrName; }

    /// Registers the class with the class registry (for unarchiving); safe to call more than once.
    static void registerClass();

private:
    std::string _pstrName;
    std::string _pstrFax;
};
