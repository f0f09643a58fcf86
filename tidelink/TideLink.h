#pragma once

namespace tidelink
{

// Starts the library for the game identifier; options may be null.
void Initialize(const char* gameId, const char* const* options);
// Stops it; only after an Initialize.
void Shutdown();
// Started and not yet stopped.
bool IsInitialized();

} // namespace tidelink
