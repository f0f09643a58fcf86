// DevIL 1.7.8 keeps small internal allocations of failed decodes; they are the library's, not ours.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libIL.so\n";
}
