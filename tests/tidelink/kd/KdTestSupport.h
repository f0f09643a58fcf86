#pragma once

#include "tidelink/kd/kd.h"

#include <gtest/gtest.h>

#include <cstdlib>

// Starts the layer for one test and stops it after; the screen is SDL's dummy display.
class KdTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { setenv("SDL_VIDEODRIVER", "dummy", 0); }
    void SetUp() override { kdInitialize(); }
    void TearDown() override { kdShutdown(); }
};
