// TEMPORARY weak placeholders so that the tree links while the subsystems are written in parallel; every
// subsystem's strong definition replaces its placeholder. This file is deleted before release.
#include "plugin/SendFaxPDE.h"

// Gives each operation below a do-nothing body or a fixed answer, so that construction, showing
// and the named actions of the panel can run through them without effect. The linker takes a
// strong definition over a weak one without a duplicate-symbol error, provided the signatures
// match exactly.
#define SF_PENDING __attribute__((weak))

SF_PENDING void SendFaxPDE::initializePopup() {}
// -1 lies below every zero-based index, so it cannot be mistaken for the first option, 0.
SF_PENDING std::int32_t SendFaxPDE::indexOfMarkedOption(ppd_option_t*, const char*) { return -1; }
SF_PENDING void SendFaxPDE::setPopupSetting() {}
SF_PENDING void SendFaxPDE::eventfromPopup(std::int32_t) {}
SF_PENDING void SendFaxPDE::textEnable(const std::shared_ptr<NSTextField>&) {}
SF_PENDING void SendFaxPDE::textDeEnable(const std::shared_ptr<NSTextField>&) {}
SF_PENDING void SendFaxPDE::requestNewOutput(const id&) {}
SF_PENDING void SendFaxPDE::updateUI() {}
SF_PENDING void SendFaxPDE::clickDestnation(const id&) {}
SF_PENDING void SendFaxPDE::PPDOptionKeyValueDidChange(const std::optional<std::string>&, const std::string&) {}
SF_PENDING void SendFaxPDE::controlTextDidChange(const std::shared_ptr<NSNotification>&) {}
SF_PENDING bool SendFaxPDE::effectiveNumber(const std::string&) { return false; }
SF_PENDING void SendFaxPDE::controlAddButton() {}
SF_PENDING void SendFaxPDE::pushAddButton(const id&) {}
SF_PENDING void SendFaxPDE::checkFaxNumber(const std::shared_ptr<NSMutableArray>&, const std::string&,
                                           const std::optional<std::string>&) {}
SF_PENDING void SendFaxPDE::getvalue(const std::shared_ptr<NSNotification>&) {}
SF_PENDING void SendFaxPDE::addToDestinaronFromAddressBook(const std::string&, const std::optional<std::string>&) {}
SF_PENDING void SendFaxPDE::setDefaultToDestination() {}
SF_PENDING void SendFaxPDE::setUpdateToDestination() {}
SF_PENDING void SendFaxPDE::clickDialiSrictButton(const id&) {}
SF_PENDING void SendFaxPDE::setToDialStrictButton() {}
SF_PENDING void SendFaxPDE::pushAddressBoookButton(const id&) {}
// Reports success without writing through the error pointer, so a null pointer does no harm here;
// nothing is stored.
SF_PENDING bool SendFaxPDE::saveValuesAndReturnError(std::shared_ptr<NSError>*) { return true; }
SF_PENDING void SendFaxPDE::checkParenthesis() {}
SF_PENDING void SendFaxPDE::checkParenthesisOfFaxArray(const PMPrintSettings&) {}
// Returns a copy of its argument with the parentheses still in it: "(03)12" comes back as
// "(03)12".
SF_PENDING std::string SendFaxPDE::removeParenthesis(const std::string& number) { return number; }
SF_PENDING void SendFaxPDE::setDefaults() {}
SF_PENDING bool SendFaxPDE::restoreValuesAndReturnError(std::shared_ptr<NSError>*) { return true; }
SF_PENDING void SendFaxPDE::setTextField() {}
SF_PENDING void SendFaxPDE::setToDestination() {}
// initWithCallback calls this right after setting paperFlag to 0, then readPageSetup and
// setDefaults; with all three empty the flag stays 0, so the panel answers that the model is not
// A3 and the paper is faxable.
SF_PENDING void SendFaxPDE::getmodelVersion() {}
SF_PENDING void SendFaxPDE::readPageSetup() {}
SF_PENDING void SendFaxPDE::checkPageSizeChange(const std::shared_ptr<NSNotification>&) {}
SF_PENDING bool SendFaxPDE::shouldPrint() { return true; }
SF_PENDING void SendFaxPDE::SecureStatus() {}
// A free function, unlike the members above: a changed parameter list would compile as a new
// overload instead of failing against the class. An absent string also gives true.
SF_PENDING bool maximumLenCheck(const std::optional<std::string>&) { return true; }
SF_PENDING bool sameNumberCheck(const std::shared_ptr<NSMutableArray>&, const std::optional<std::string>&) { return true; }
