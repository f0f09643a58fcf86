#pragma once

// Nothing is autoreleased here: objects have owners. The pool is kept so that code that drains
// one reads as it does elsewhere.
class NSAutoreleasePool
{
public:
    void drain() {}
};
