#pragma once

#include <cstddef>

// The system's cryptographic random bytes, as Security's call gives them: 0 once all count bytes
// are written, else -1.
inline constexpr void* kSecRandomDefault = nullptr;
int SecRandomCopyBytes(void* generator, size_t count, void* bytes);
