// The parts of the address book's module, each in its own file, that its entry puts together.
#pragma once

#include <string>
#include <vector>

#include "platform/ABContactsModule.h"

/// Reads every card of a vCard stream into people (ABContactsModule::readVCards); never throws.
ABVCardReadResult ABReadVCardStream(ABByteSource& source, const ABReadLimits& limits);

/// The number as dialled from `region` (ABContactsModule::dialingForm).
ABDialingForm ABDialingFormFrom(const std::string& number, const std::string& region);

/// The country calling code of `region` (ABContactsModule::countryCallingCode).
int ABCountryCallingCode(const std::string& region);

/// The global tel: URI of `number` dialled in `region` (ABContactsModule::globalTelURI).
std::string ABGlobalTelURI(const std::string& number, const std::string& region);

/// Collation keys of `texts` for `locale` (ABContactsModule::collationKeys).
std::vector<std::string> ABCollationKeys(const std::vector<std::string>& texts, const std::string& locale);

/// The search folding of `text` (ABContactsModule::searchKey).
std::string ABSearchKey(const std::string& text);
