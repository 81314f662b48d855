// Builds the text of small PPD fixtures that describe no real printer.
#include "TestPPD.h"

#include <map>
#include <sstream>
#include <vector>

namespace {
// Puts PPD text together from a set of options: fixed header lines, optional single lines, the
// output and page-size menus, the paper dimensions and last the caller's extra lines. Keyword
// lists arrive as one blank-separated string that words() splits, and their order is kept in the
// text. Dimensions are looked up in a table built once, on the first call.
const std::map<std::string, std::string>& knownSizes() {
    static const std::map<std::string, std::string> sizes = {
        {"Letter", "612 792"},        {"Legal", "612 1008"},
        {"A4", "595.28 841.89"},      {"Tabloid", "792 1224"},
        {"QvA3", "842 1191"},         {"A3.ShortGrain", "842 1191"},
        {"A3.Fullbleed", "842 1191"}, {"Tabloid.Fullbleed", "792 1224"},
        {"A2", "1191 1684"},          {"Wide613", "613 792"},
        {"Tall1009", "612 1009"},
    };
    return sizes;
}
std::vector<std::string> words(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> out;
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}
}  // namespace

std::string makeTestPPD(const TestPPDOptions& o) {
    std::ostringstream p;
    p << "*PPD-Adobe: \"4.3\"\n"
      << "*% Test fixture of SendFax: it describes no real printer.\n"
      << "*FormatVersion: \"4.3\"\n*FileVersion: \"1.0\"\n*LanguageVersion: English\n"
      << "*LanguageEncoding: ISOLatin1\n*PCFileName: \"SFTEST.PPD\"\n*Manufacturer: \"SendFax Test\"\n"
      << "*Product: \"(SendFax Test Fixture)\"\n*ModelName: \"SendFax Test Fixture\"\n"
      << "*ShortNickName: \"SendFax Test Fixture\"\n*NickName: \"SendFax Test Fixture\"\n"
      << "*PSVersion: \"(3010.000) 0\"\n";
    if (o.modelNumber) p << "*cupsModelNumber: " << o.modelNumber << "\n";
    if (!o.iconPath.empty()) p << "*APPrinterIconPath: \"" << o.iconPath << "\"\n";
    if (o.secureCode) p << "*QVSecureCode: True\n";
    auto choices = words(o.outputChoices);
    // An empty or all-blank outputChoices leaves out the whole block, and outputDefault is then
    // ignored too.
    if (!choices.empty()) {
        p << "*OpenUI *QVOutput/Output: PickOne\n";
        if (!o.outputDefault.empty()) p << "*DefaultQVOutput: " << o.outputDefault << "\n";
        for (const auto& c : choices) p << "*QVOutput " << c << "/" << c << ": \"\"\n";
        p << "*CloseUI: *QVOutput\n";
    }
    auto sizes = words(o.pageSizes);
    // The default is written as given and not compared with the list, so a caller can name a size
    // the menu lacks.
    p << "*OpenUI *PageSize: PickOne\n*DefaultPageSize: " << o.defaultPageSize << "\n";
    for (const auto& s : sizes) p << "*PageSize " << s << ": \"\"\n";
    p << "*CloseUI: *PageSize\n*DefaultPaperDimension: " << o.defaultPageSize << "\n";
    for (const auto& s : sizes) {
        // "A4" finds "595.28 841.89"; a keyword outside the table gets Letter's 612 by 792.
        auto it = knownSizes().find(s);
        p << "*PaperDimension " << s << ": \"" << (it == knownSizes().end() ? "612 792" : it->second) << "\"\n";
    }
    p << o.extra;
    return p.str();
}

// Options not set here keep their defaults, so the default size is still Letter, which therefore
// has to stay in this list.
std::string makeA3InkPPD() {
    TestPPDOptions o;
    o.iconPath = "/usr/share/sendfax/printers/SendFaxTest/QVInkTest.png";
    o.modelNumber = 11;
    o.pageSizes = "Letter A4 Tabloid QvA3 A3.Fullbleed Tabloid.Fullbleed A2";
    return makeTestPPD(o);
}
