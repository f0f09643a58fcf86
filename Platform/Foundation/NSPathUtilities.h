#pragma once

#include <string>
#include <vector>

enum NSSearchPathDirectory
{
    NSCachesDirectory = 13,
    NSApplicationSupportDirectory = 14,
};

enum NSSearchPathDomainMask
{
    NSUserDomainMask = 1,
};

// The user's home folder: $HOME, else the password database; empty when neither knows.
std::string NSHomeDirectory();

// Application Support is $XDG_DATA_HOME or ~/.local/share, Caches is $XDG_CACHE_HOME or ~/.cache
// (a relative XDG value is ignored, as the XDG rules say). Without expandTilde the home part is
// written "~". Empty when the folder cannot be named (no home, other domains or directories).
std::vector<std::string> NSSearchPathForDirectoriesInDomains(NSSearchPathDirectory directory,
                                                             NSSearchPathDomainMask domains,
                                                             bool expandTilde);
