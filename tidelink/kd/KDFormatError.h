#pragma once
// The layer's last error, as the formatter's "%m" reads it.
int kdGetError();
const char* kdStrerror(int code);
