/*
 * Deriving from this base deletes a class's implicit copies and moves.
 */
#pragma once

namespace base
{

class NoCopy
{
public:
    NoCopy() = default;
    NoCopy(const NoCopy&) = delete;
    NoCopy& operator=(const NoCopy&) = delete;
};

} // namespace base
