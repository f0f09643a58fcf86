#pragma once

#include "Corvane/Core/Base/StringConv.h"

#include <cstdlib>
#include <string>
#include <type_traits>

namespace base
{

// Splits a text at a one-character separator into items trimmed of blanks and tabs:
//
//     base::basic_val_chain<char> chain("12, 7", ',');
//     int a = 0, b = 0;
//     chain >> a >> b;
//
// n separators give n + 1 items; with skipEmpty, items that are empty after trimming are skipped.
template <class Ch> class basic_val_chain
{
public:
    using string_type = std::basic_string<Ch>;

    basic_val_chain(string_type text, Ch separator, bool skipEmpty = false)
        : m_text(std::move(text)), m_separator(separator), m_skipEmpty(skipEmpty)
    {
        trim(m_text);
    }

    // Removes blanks and tabs (only those) from both ends.
    static void trim(string_type& s)
    {
        size_t b = 0;
        size_t e = s.size();
        while (b < e && IsBlank(s[b]))
            ++b;
        while (e > b && IsBlank(s[e - 1]))
            --e;
        if (e < s.size())
            s.erase(e);
        if (b > 0)
            s.erase(0, b);
    }

    // Delivers the next item (into *out when out is not null); false at the end.
    bool get(string_type* out)
    {
        while (m_pos != string_type::npos)
        {
            const size_t sep = m_text.find(m_separator, m_pos);
            const size_t end = sep == string_type::npos ? m_text.size() : sep;
            bool empty;
            if (out)
            {
                out->assign(m_text, m_pos, end - m_pos);
                trim(*out);
                empty = out->empty();
            }
            else
            {
                empty = true;
                for (size_t i = m_pos; i < end && empty; ++i)
                    empty = IsBlank(m_text[i]);
            }
            m_pos = sep == string_type::npos ? string_type::npos : sep + 1;
            if (!m_skipEmpty || !empty)
                return true;
        }
        return false;
    }

private:
    static bool IsBlank(Ch c) { return c == static_cast<Ch>(' ') || c == static_cast<Ch>('\t'); }

    string_type m_text;
    Ch m_separator;
    size_t m_pos = 0; // npos once the last item was delivered
    bool m_skipEmpty;
};

// The next item as atoi reads it; the target is left alone at the end.
template <class Ch> basic_val_chain<Ch>& operator>>(basic_val_chain<Ch>& chain, int& value)
{
    std::basic_string<Ch> item;
    if (chain.get(&item))
    {
        if constexpr (std::is_same_v<Ch, char>)
            value = std::atoi(item.c_str());
        else
            value = std::atoi(WStringToString(item, STRING_MODE_BYTES).c_str());
    }
    return chain;
}

using val_chain = basic_val_chain<char>;
using wval_chain = basic_val_chain<wchar_t>;

} // namespace base
