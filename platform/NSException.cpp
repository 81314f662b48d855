// The platform's exception class.
#include "platform/NSException.h"

// The base class is built first, so what() reads "name: reason" before the parameters are moved
// into the members.
NSException::NSException(std::string name, std::string reason)
    : std::runtime_error(name + ": " + reason), name_(std::move(name)), reason_(std::move(reason)) {}

NSException::~NSException() = default;

void NSException::raise(const std::string& name, const std::string& reason) { throw NSException(name, reason); }
