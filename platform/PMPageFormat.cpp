// The page format's paper as the printing services hand it out: the format's paper, its size and PPD name.
#include "platform/PMPageFormat.h"

// Hands out a format's paper and the paper's measures through free functions that check their
// arguments, then forward to the objects' virtual methods and return their status unchanged.
OSStatus PMPaperObject::ppdPaperName(std::string& out) const {
    if (!ppdName_) return kPMKeyNotFound;
    out = *ppdName_;
    return noErr;
}

OSStatus PMGetPageFormatPaper(const PMPageFormat& format, PMPaper* paper) {
    if (!paper) return kPMInvalidParameter;
    if (!format) {
        paper->reset();
        return kPMInvalidParameter;
    }
    PMPaper found;
    // The paper is read into a local first, so whatever a failing format stored there never
    // reaches the caller: any status but noErr leaves *paper empty.
    OSStatus status = format->paper(found);
    *paper = status == noErr ? std::move(found) : nullptr;
    return status;
}

OSStatus PMPaperGetWidth(const PMPaper& paper, double* width) {
    if (!paper || !width) return kPMInvalidParameter;
    return paper->width(*width);
}

OSStatus PMPaperGetHeight(const PMPaper& paper, double* height) {
    if (!paper || !height) return kPMInvalidParameter;
    return paper->height(*height);
}

OSStatus PMPaperGetPPDPaperName(const PMPaper& paper, std::string* name) {
    if (!paper || !name) return kPMInvalidParameter;
    return paper->ppdPaperName(*name);
}
