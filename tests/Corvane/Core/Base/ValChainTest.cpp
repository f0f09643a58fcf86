/*
 * Splits short texts at a separator and checks the items that come out, one get() call at a time.
 * The table cases run through Items, which drains a chain into a vector and then asks twice more
 * to see that the end holds. The other tests count items without a target, trim in place, extract
 * ints with >> and repeat the basics with wide characters.
 */
#include "Corvane/Core/Base/ValChain.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

std::vector<std::string> Items(const std::string& text, char sep, bool skipEmpty)
{
    base::val_chain chain(text, sep, skipEmpty);
    std::vector<std::string> items;
    std::string item;
    while (chain.get(&item))
        items.push_back(item);
    // The end is sticky, with or without a target.
    EXPECT_FALSE(chain.get(&item));
    EXPECT_FALSE(chain.get(nullptr));
    return items;
}

using List = std::vector<std::string>;

TEST(ValChain, Items)
{
    // Without skipEmpty, n separators give n + 1 items, so "" yields one empty item and "," yields
    // two. With it, items that are empty after trimming are dropped.
    struct Case
    {
        const char* text;
        char sep;
        bool skipEmpty;
        List items;
    } cases[] = {
        {"  x , y  ", ',', false, {"x", "y"}},
        {"whole text", ',', false, {"whole text"}},
        {"a,,b", ',', false, {"a", "", "b"}},
        {"", ',', false, {""}},
        {"a,", ',', false, {"a", ""}},
        {",", ',', false, {"", ""}},
        {"1;2;3", ';', false, {"1", "2", "3"}},
        {"a  b", ' ', true, {"a", "b"}},
        {"1  2 ", ' ', true, {"1", "2"}},
        {"", ' ', true, {}},
        {" , ,", ',', true, {}},
        {"a, ,b,", ',', true, {"a", "b"}},
        {"a\tb ,\tc\t", ',', false, {"a\tb", "c"}},
        {"\ra ,b\n", ',', false, {"\ra", "b\n"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Items(c.text, c.sep, c.skipEmpty), c.items) << "text '" << c.text << "'";
}

TEST(ValChain, GetWithoutTargetCountsItems)
{
    base::val_chain all("a,,b", ',');
    int n = 0;
    while (all.get(nullptr))
        ++n;
    EXPECT_EQ(n, 3);

    base::val_chain skipping("a, ,b", ',', true);
    n = 0;
    while (skipping.get(nullptr))
        ++n;
    EXPECT_EQ(n, 2);
}

TEST(ValChain, Trim)
{
    struct Case
    {
        std::string in, out;
    } cases[] = {{" \t a b \t ", "a b"}, {" \t ", ""}, {"", ""}, {"\na\n", "\na\n"}, {"x", "x"}};
    // Taken by value because trim changes its argument in place.
    for (Case c : cases)
    {
        base::val_chain::trim(c.in);
        EXPECT_EQ(c.in, c.out);
    }
}

TEST(ValChain, ExtractsInts)
{
    base::val_chain chain("12, 7", ',');
    int a = -1, b = -1, c = -1;
    chain >> a >> b >> c;
    EXPECT_EQ(a, 12);
    EXPECT_EQ(b, 7);
    EXPECT_EQ(c, -1) << "left unchanged at the end";

    base::val_chain text("abc, -3x", ',');
    // An item that is present is converted whatever it holds: "abc" has no leading number and
    // overwrites the 12 with 0.
    text >> a >> b;
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, -3);
}

TEST(ValChain, Wide)
{
    base::wval_chain chain(L" 5 ;\u00E9; 8x ", L';');
    std::wstring item;
    ASSERT_TRUE(chain.get(&item));
    EXPECT_EQ(item, L"5");
    ASSERT_TRUE(chain.get(&item));
    EXPECT_EQ(item, L"\u00E9");
    int v = 0;
    // get() and >> share one position, so this takes the third item.
    chain >> v;
    EXPECT_EQ(v, 8);
    EXPECT_FALSE(chain.get(&item));
}

} // namespace
