// Small PPD fixtures built as text; every one says in its first lines that it describes no real printer.
#pragma once

#include <string>

struct TestPPDOptions {
    std::string outputChoices = "Printer FAX";  ///< QVOutput choice keywords, in order; "" for no QVOutput
    std::string outputDefault = "Printer";      ///< *DefaultQVOutput ("" writes none)
    std::string iconPath;                       ///< *APPrinterIconPath value, "" for none
    int modelNumber = 0;                        ///< *cupsModelNumber, 0 for none
    std::string pageSizes = "Letter Legal";     ///< PageSize keywords (known ones get sizes, others 612x792)
    std::string defaultPageSize = "Letter";
    bool secureCode = false;  ///< adds *QVSecureCode
    std::string extra;        ///< further lines, e.g. *UIConstraints
};

/// The text of a PPD with these options.
std::string makeTestPPD(const TestPPDOptions& options = {});
/// An A3 ink model: icon path with "QVInk", model number 11, a "QvA3" page size and full-bleed A3/Tabloid sizes.
std::string makeA3InkPPD();
