#pragma once

#include "tidelink/Config.h"
#include "tidelink/PageInterface.h"

namespace tidelink
{

class ILeaderBoard;
class IUpdateService;

// Starts the library for the game identifier, on the thread that is to own it. Options (a list
// ended by null, or null) are "NAME=value" settings put into the environment before the platform
// layer starts, or zip archives to mount. False when the call is refused (another thread, already
// started) or an archive does not mount; the library is then not started and every later call is
// refused.
bool Initialize(const char* gameId, const char** options);
// Stops it: the pages' listeners hear it, the worker's transfers end, the archives go.
void Shutdown();
// Started and not yet stopped.
bool IsInitialized();
// The application came to the front again, or went to the back: a report is sent.
void Resume();
void Suspend();

// Mail links prepared from the main site's texts: the result of opening the link, or negative
// when the library or its texts are missing.
int TellAFriend();
int SignUp();
// The release date of one of the publisher's games from the main site's "config.txt"; 0 none.
TTime GetReleaseDate(const char* gameId);

// The upsell screen over the host's device, from "upsell-<game id>.txt" in directory; the caller
// owns one reference. Null before the library starts or without a device or directory.
IMoreGamesUI* CreateUpsellScreenUI(IGraphicsDevice* device, IEventHandler* handler, const char* directory);
// The score client for a game and lobby; the caller owns one reference. Null without either.
ILeaderBoard* CreateLeaderBoard(const char* gameId, const char* lobby);
// The content service of another site, fetched from url; the caller owns one reference.
IUpdateService* CreateUpdateService(const char* name, const char* url);

} // namespace tidelink
