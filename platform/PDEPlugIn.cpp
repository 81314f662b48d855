// The key functions of the classes a print-dialog host and a loaded bundle share: defined here, once, so that
// their vtables and type information live in the platform library and casts across the bundle boundary meet.
#include "platform/PDEPlugIn.h"

PDEPluginCallback::~PDEPluginCallback() = default;
PDEPanel::~PDEPanel() = default;
PDEPlugIn::~PDEPlugIn() = default;
