#pragma once

#include "tidelink/Config.h"
#include "tidelink/PageInterface.h"

namespace tidelink
{

// Starts the library for the game identifier; options may be null.
void Initialize(const char* gameId, const char* const* options);
// Stops it; only after an Initialize.
void Shutdown();
// Started and not yet stopped.
bool IsInitialized();

// Mail links prepared from the main site's texts: the result of opening the link, or negative
// when the library or its texts are missing.
int TellAFriend();
int SignUp();
// The release date of one of the publisher's games from the main site's "config.txt"; 0 none.
TTime GetReleaseDate(const char* gameId);

// The upsell screen over the host's device, from "upsell-<game id>.txt" in directory; the caller
// owns one reference. Null before the library starts or without a device or directory.
IMoreGamesUI* CreateUpsellScreenUI(IGraphicsDevice* device, IEventHandler* handler, const char* directory);

// The more-games page over the host's device and the main site; null before the library starts,
// without a device or without a main site.
IMoreGamesUI* CreateMoreGamesUI(IGraphicsDevice* device);
// A landing page when the landing rules allow one and the site has its pages; a null device draws
// nothing at the main screen's size.
IMoreGamesUI* CreateLandingPageUI(IGraphicsDevice* device);
// What CreateLandingPageUI draws on without a device.
IGraphicsDevice& NullGraphicsDevice();

} // namespace tidelink
