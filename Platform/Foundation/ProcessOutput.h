#pragma once

#include <string>

// The process's standard output and error as the log writes to them.

// Whether standard output is an open descriptor (a GUI start may leave it closed).
bool StandardOutputIsOpen();

// Write all the bytes, retrying interrupted writes; bytes a closed reader refuses are dropped.
void WriteToStandardOutput(const std::string& bytes);
void WriteToStandardError(const std::string& bytes);

// A reader that goes away must not kill the process through SIGPIPE; a handler someone else
// installed is kept.
void IgnoreBrokenPipes();
