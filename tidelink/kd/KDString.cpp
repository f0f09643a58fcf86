/*
 * Builds and shares the layer's strings, whose refs field tells three states apart: a positive
 * count, kUnsealed while the characters are still being written, and kWrapper for a header around
 * text the caller owns. kdStringAlloc hands out writable characters, the caller fills them, and
 * kdStringSeal sets the count to 1; until then kdStringRetain refuses the block. A string made
 * with length 0 is a null pointer, so the functions that read a string take null as empty text.
 */
#include "tidelink/kd/kd.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace
{

constexpr KDint32 kWrapper = 0;
constexpr KDint32 kUnsealed = -1;

// refs is a plain integer in a kdMalloc'd block, so atomic access goes through a temporary
// atomic_ref.
std::atomic_ref<KDint32> Count(KDString* string)
{
    return std::atomic_ref<KDint32>(string->refs);
}

// One block: the header, the characters, a zero byte.
KDString* AllocBlock(KDsize length, KDchar** chars)
{
    // The length field holds 32 bits, and the second test keeps header + length + 1 from wrapping
    // round.
    if (length > UINT32_MAX || length > SIZE_MAX - sizeof(KDString) - 1)
        return nullptr;
    auto* string = static_cast<KDString*>(kdMalloc(sizeof(KDString) + length + 1));
    if (!string)
        return nullptr;
    KDchar* text = reinterpret_cast<KDchar*>(string + 1);
    text[length] = '\0';
    string->chars = text;
    string->length = static_cast<KDuint32>(length);
    string->refs = kUnsealed;
    *chars = text;
    return string;
}

} // namespace

KDint kdStringAlloc(KDsize length, KDchar** chars, KDString** string)
{
    if (!chars || !string)
        return KD_EINVAL;
    if (length == 0)
    {
        *chars = nullptr;
        *string = nullptr;
        return 0;
    }
    KDchar* text = nullptr;
    KDString* block = AllocBlock(length, &text);
    if (!block)
        return KD_ENOMEM;
    *chars = text;
    *string = block;
    return 0;
}

KDint kdStringSeal(KDString* string, KDString** out)
{
    if (!out)
        return KD_EINVAL;
    if (string)
        Count(string).store(1);
    *out = string;
    return 0;
}

KDint kdStringCreate(const KDchar* chars, KDsize length, KDString** out)
{
    if (!out || (!chars && length != 0))
        return KD_EINVAL;
    KDchar* text = nullptr;
    KDString* block = nullptr;
    const KDint result = kdStringAlloc(length, &text, &block);
    if (result != 0)
        return result;
    if (length)
        std::memcpy(text, chars, length);
    return kdStringSeal(block, out);
}

// Copies no characters: both they and storage must stay alive as long as the wrapper is used.
KDint kdStringWrap(const KDchar* chars, KDsize length, KDString* storage, KDString** out)
{
    if (!storage || !out || (!chars && length != 0) || length > UINT32_MAX)
        return KD_EINVAL;
    storage->chars = chars;
    storage->length = static_cast<KDuint32>(length);
    storage->refs = kWrapper;
    *out = storage;
    return 0;
}

KDint kdStringRetain(KDString* string, KDString** out)
{
    if (!out)
        return KD_EINVAL;
    if (!string)
    {
        *out = nullptr;
        return 0;
    }
    // A wrapper's text may go away with its caller, so retaining one yields a counted copy
    // instead.
    const KDint32 refs = Count(string).load();
    if (refs == kWrapper)
        return kdStringCreate(string->chars, string->length, out);
    if (refs == kUnsealed)
        return KD_EINVAL;
    Count(string).fetch_add(1);
    *out = string;
    return 0;
}

KDint kdStringRelease(KDString* string)
{
    if (!string || Count(string).load() == kWrapper)
        return 0;
    // fetch_sub answers the old count, so just the one thread that sees 1 frees the block.
    if (Count(string).fetch_sub(1) == 1)
        kdFree(string);
    return 0;
}

void kdStringFree(KDString* string)
{
    // A wrapper's memory is its caller's.
    if (string && string->refs != kWrapper)
        kdFree(string);
}

KDsize kdStringLength(const KDString* string)
{
    return string ? string->length : 0;
}

const KDchar* kdStringChars(const KDString* string, KDsize* length)
{
    if (length)
        *length = string ? string->length : 0;
    return string ? string->chars : nullptr;
}

KDint kdStringIsEmpty(const KDString* string)
{
    return !string || string->length == 0 ? 1 : 0;
}

// The search is bounded by length, so it finds zeros inside the text but not the closing one that
// AllocBlock adds.
KDint kdStringHasZero(const KDString* string, KDint* out)
{
    if (!out)
        return KD_EINVAL;
    *out = string && string->length && std::memchr(string->chars, 0, string->length) ? 1 : 0;
    return 0;
}

KDint kdStringCompare(const KDString* a, const KDString* b, KDint* out)
{
    if (!out)
        return KD_EINVAL;
    // Wrapped characters need not end in a zero byte: the lengths bound the walk.
    const KDsize la = kdStringLength(a);
    const KDsize lb = kdStringLength(b);
    // A position past the end reads as 0, so "ab" against "abc" meets 0 and 'c' at index 2 and
    // gives -1. Bytes compare unsigned, and a zero inside both texts at the same place ends the
    // walk as equal.
    for (KDsize i = 0;; ++i)
    {
        const auto ca = static_cast<unsigned char>(i < la ? a->chars[i] : '\0');
        const auto cb = static_cast<unsigned char>(i < lb ? b->chars[i] : '\0');
        if (ca != cb || ca == 0)
        {
            *out = ca < cb ? -1 : ca > cb ? 1 : 0;
            return 0;
        }
    }
}

KDint kdStringCopyOut(const KDString* string, KDchar* buf, KDsize* buflen)
{
    KDsize length = 0;
    const KDchar* chars = kdStringChars(string, &length);
    return kdCopyOut(buf, buflen, chars ? chars : "", length);
}
