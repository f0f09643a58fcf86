#include "tidelink/kd/KDFormatError.h"
// Stand-in until the runtime core lands.
static int g_error = 0;
int kdGetError() { return g_error; }
void kdSetError(int code) { g_error = code; }
const char* kdStrerror(int code) { return code == 24 ? "No such file or directory" : code == 34 ? nullptr : ""; }
