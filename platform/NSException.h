// The platform's exception class, which the platform raises for programming errors and bad states.
#pragma once

#include <stdexcept>
#include <string>

class NSException : public std::runtime_error {
public:
    NSException(std::string name, std::string reason);
    ~NSException() override;
    const std::string& name() const { return name_; }
    const std::string& reason() const { return reason_; }

    /// Throws an NSException with this name and reason; never returns.
    [[noreturn]] static void raise(const std::string& name, const std::string& reason);

private:
    std::string name_;
    std::string reason_;
};

inline const char* const NSInvalidArgumentException = "NSInvalidArgumentException";
inline const char* const NSRangeException = "NSRangeException";
inline const char* const NSInternalInconsistencyException = "NSInternalInconsistencyException";
