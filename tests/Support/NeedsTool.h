#pragma once

#include <gtest/gtest.h>

#include <cstdlib>

// For tests that compare with an outside program (ImageMagick, ffmpeg): without it the test is
// skipped on a developer's machine, but CI installs every such program (packages.txt), so there a
// missing one fails the test instead of letting it pass unseen.
#define CORVANE_NEEDS_TOOL(available, what)                                                                   \
    do                                                                                                        \
    {                                                                                                         \
        if (!(available))                                                                                     \
        {                                                                                                     \
            if (std::getenv("CI") != nullptr)                                                                 \
                FAIL() << what << " is missing, and CI installs it";                                          \
            GTEST_SKIP() << what << " is not installed";                                                      \
        }                                                                                                     \
    } while (false)
