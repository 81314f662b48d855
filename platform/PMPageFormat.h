// The printing services' page format and its paper: size in points and the paper's PPD name.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/NSObject.h"
#include "platform/PMPrintSettings.h"

/// Posted by the print dialog (with no object) when the person picks another paper for the job.
inline const char* const kPMPrintDestinationPaperDidChangeNotification = "PMPrintDestinationPaperDidChangeNotification";

class PMPaperObject : public NSObject {
public:
    PMPaperObject(double width, double height, std::optional<std::string> ppdName)
        : width_(width), height_(height), ppdName_(std::move(ppdName)) {}
    std::string className() const override { return "PMPaper"; }
    virtual OSStatus width(double& out) const {
        out = width_;
        return noErr;
    }
    virtual OSStatus height(double& out) const {
        out = height_;
        return noErr;
    }
    /// noErr with the name, or kPMKeyNotFound when the paper has no PPD name.
    virtual OSStatus ppdPaperName(std::string& out) const;

private:
    double width_;
    double height_;
    std::optional<std::string> ppdName_;
};
using PMPaper = std::shared_ptr<PMPaperObject>;

class PMPageFormatObject : public NSObject {
public:
    explicit PMPageFormatObject(PMPaper paper = nullptr) : paper_(std::move(paper)) {}
    std::string className() const override { return "PMPageFormat"; }
    /// noErr and the paper (which may be absent), or a failure status.
    virtual OSStatus paper(PMPaper& out) const {
        out = paper_;
        return noErr;
    }
    void setPaper(PMPaper paper) { paper_ = std::move(paper); }

private:
    PMPaper paper_;
};
using PMPageFormat = std::shared_ptr<PMPageFormatObject>;

/// The page format's paper in `*paper`; absent format or null out-parameter give kPMInvalidParameter (and an
/// absent format leaves `*paper` empty).
OSStatus PMGetPageFormatPaper(const PMPageFormat& format, PMPaper* paper);
/// Width in points; absent paper or a null out-parameter gives kPMInvalidParameter.
OSStatus PMPaperGetWidth(const PMPaper& paper, double* width);
/// Height in points; absent paper or a null out-parameter gives kPMInvalidParameter.
OSStatus PMPaperGetHeight(const PMPaper& paper, double* height);
/// The paper's PPD name; absent paper or a null out-parameter gives kPMInvalidParameter, a paper without one
/// kPMKeyNotFound.
OSStatus PMPaperGetPPDPaperName(const PMPaper& paper, std::string* name);
