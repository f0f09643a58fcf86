#pragma once

// TEMPORARY STAND-IN until the main log lands (branch text): one block-wrapped statement with one
// wide-string argument, written to stderr. Switch to base::LogMultiFormat with base::BR after merging.
#include <cstdio>
#include <string>
#define CV_RESOURCE_LOG_BLOCK(fmt, arg) std::fwprintf(stderr, L"%ls: %ls\n", fmt, std::wstring(arg).c_str())
