/*
 * Checks the view that reads and writes attributes of TinyXML elements, and the nesting limit
 * applied before a quest document is parsed. A view made from an existing element reads and
 * reports problems through a callback; one made from a tag name writes, and creates its element
 * only on the first write. The read tests record each report in Reports and parse their input with
 * Parsed, while the write tests compare printed text. The last test runs the same writes through
 * the tree writer and the text writer and requires equal output.
 */
#include "Src/Game/quest/QstXmlElement.h"

#include "Src/Game/quest/QstXmlDocument.h"

#include "Src/Game/util/GameUtil.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <climits>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace
{

using Sexy::QstXmlElement;

// Collects what the views report and answers with a chosen value.
struct Reports
{
    // Both lists grow together in OnError(), so messages[i] belongs to elements[i].
    std::vector<std::string> messages;
    std::vector<TiXmlElement*> elements;
    // Handed back to the view for each report; ReportError() returns it to its caller.
    bool answer = false;

    bool OnError(const std::string& message, TiXmlElement* element)
    {
        messages.push_back(message);
        elements.push_back(element);
        return answer;
    }
    // The callback keeps a pointer to this object, so a Reports has to outlive the views that use
    // it; the tests declare it first.
    Sexy::QstXmlErrorCallback Callback()
    {
        return Sexy::QstXmlErrorCallback::Bind<Reports, &Reports::OnError>(this);
    }
};

// One element <E .../> parsed from its attribute text.
struct Parsed
{
    explicit Parsed(const std::string& attributes)
    {
        document.Parse(("<E " + attributes + "/>").c_str());
        EXPECT_FALSE(document.Error()) << attributes;
    }
    // The element belongs to the document, so views on it are valid only while this Parsed lives.
    TiXmlElement* Root() { return document.RootElement(); }
    TiXmlDocument document;
};

std::string Print(TiXmlElement* element)
{
    TiXmlPrinter printer;
    // Stream printing leaves out indents and line breaks, so the expected texts fit on one line.
    printer.SetStreamPrinting();
    element->Accept(&printer);
    return printer.CStr();
}

constexpr const char* kNone = nullptr;

TEST(QstXmlElement, RequiredReads)
{
    // A read fails and reports only when the attribute is missing, and for WString also when it is
    // empty. Text that does not fit still counts as read: "12ab" gives 12, "x" gives 0, and
    // numbers too large stop at the int limits. Hex "80000000" fills the top bit and comes out as
    // -2147483648, while "zz" succeeds but leaves the output alone. "true" is not a true Bool
    // here.
    struct Case
    {
        const char* attributes;
        const char* read; // which read, on attribute "v"
        bool ok;
        std::string value;  // the output as text after the read (starts as "seed")
        const char* report; // what was reported, or null
    } cases[] = {
        {"v=\"abc\"", "String", true, "abc", kNone},
        {"v=\"\"", "String", true, "", kNone},
        {"", "String", false, "seed", "Attribute \"v\" not found"},
        {"v=\"h\xC3\xA9\"", "WString", true, "h\xC3\xA9", kNone},
        {"v=\"\"", "WString", false, "seed", "Attribute \"v\" not found"},
        {"", "WString", false, "seed", "Attribute \"v\" not found"},
        {"v=\"2.5\"", "Float", true, "2.5", kNone},
        {"v=\"abc\"", "Float", true, "0", kNone},
        {"v=\"1e300\"", "Float", true, "inf", kNone},
        {"", "Float", false, "seed", "Attribute \"v\" not found"},
        {"v=\"12ab\"", "Int", true, "12", kNone},
        {"v=\"7.9\"", "Int", true, "7", kNone},
        {"v=\"x\"", "Int", true, "0", kNone},
        {"v=\"99999999999\"", "Int", true, "2147483647", kNone},
        {"v=\"-99999999999\"", "Int", true, "-2147483648", kNone},
        {"", "Int", false, "seed", "Attribute \"v\" not found"},
        {"v=\"1\"", "Bool", true, "1", kNone},
        {"v=\"true\"", "Bool", true, "0", kNone},
        {"v=\"yes\"", "Bool", true, "0", kNone},
        {"v=\"0\"", "Bool", true, "0", kNone},
        {"", "Bool", false, "seed", "Attribute \"v\" not found"},
        {"v=\"FF\"", "Hex", true, "255", kNone},
        {"v=\"80000000\"", "Hex", true, "-2147483648", kNone},
        {"v=\"zz\"", "Hex", true, "seed", kNone},
        {"", "Hex", false, "seed", "Attribute \"v\" not found"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.read) + " of " + c.attributes);
        Parsed parsed(c.attributes);
        Reports reports;
        const QstXmlElement view(parsed.Root(), reports.Callback());
        std::string value = "seed";
        bool ok = false;
        const std::string read = c.read;
        if (read == "String")
            ok = view.ReadString("v", value);
        else if (read == "WString")
        {
            std::wstring w = L"seed";
            ok = view.ReadWString("v", w);
            // The wide result is not converted back; the raw attribute bytes stand in for it, and
            // the real wide text is compared just below.
            value = w == L"seed"
                        ? "seed"
                        : std::string(parsed.Root()->Attribute("v") ? parsed.Root()->Attribute("v") : "");
            if (ok)
            {
                // Fixed to the one table row where a WString read succeeds; another such row with
                // different text would need its own expected value here.
                EXPECT_EQ(w, std::wstring(L"h\u00E9"));
            }
        }
        else if (read == "Float")
        {
            // -1 marks an untouched output, so no row may read -1 itself; the same goes for 424242
            // in the integer branch.
            float f = -1.0f;
            ok = view.ReadFloat("v", f);
            value = f == -1.0f ? "seed" : (std::isinf(f) ? "inf" : Sexy::Format("%g", f));
        }
        else if (read == "Int" || read == "Hex")
        {
            int i = 424242;
            ok = read == "Int" ? view.ReadInt("v", i) : view.ReadHex("v", i);
            value = i == 424242 ? "seed" : std::to_string(i);
        }
        else if (read == "Bool")
        {
            // Starts as true, so the rows expecting "0" show that the read wrote to it.
            bool b = true;
            bool touched = false;
            ok = view.ReadBool("v", b);
            // A bool has no spare value to mark it as untouched, so the return value decides.
            touched = ok;
            value = touched ? (b ? "1" : "0") : "seed";
        }
        EXPECT_EQ(ok, c.ok);
        EXPECT_EQ(value, c.value);
        if (c.report)
        {
            // An ASSERT, since the next two lines index the first entry.
            ASSERT_EQ(reports.messages.size(), 1u);
            EXPECT_EQ(reports.messages[0], c.report);
            EXPECT_EQ(reports.elements[0], parsed.Root());
        }
        else
            EXPECT_TRUE(reports.messages.empty());
    }
}

TEST(QstXmlElement, ColoursReadAndWrite)
{
    Reports reports;
    // Colours are hexadecimal in the order alpha, red, green, blue: in "80FFFFFF" the 80 is alpha,
    // 128 of 255.
    Parsed parsed("white=\"80FFFFFF\" six=\"FF8000\" bad=\"zz\"");
    const QstXmlElement view(parsed.Root(), reports.Callback());

    math::Color c{0.1f, 0.2f, 0.3f, 0.4f};
    EXPECT_TRUE(view.ReadColor("white", c));
    EXPECT_FLOAT_EQ(c.r, 1.0f);
    EXPECT_FLOAT_EQ(c.g, 1.0f);
    EXPECT_FLOAT_EQ(c.b, 1.0f);
    EXPECT_FLOAT_EQ(c.a, 128.0f / 255.0f);
    // Six digits leave the alpha at 0.
    EXPECT_TRUE(view.ReadColor("six", c));
    // "FF8000" reads as 00FF8000: red FF, green 80 (128 of 255) and the missing top byte as alpha
    // 0.
    EXPECT_FLOAT_EQ(c.r, 1.0f);
    EXPECT_FLOAT_EQ(c.g, 128.0f / 255.0f);
    EXPECT_FLOAT_EQ(c.a, 0.0f);
    // Not hexadecimal: the colour stays as it was.
    const math::Color before = c;
    // True means only that the attribute exists; a caller cannot tell from it that the colour was
    // left unchanged.
    EXPECT_TRUE(view.ReadColor("bad", c));
    EXPECT_EQ(c.r, before.r);
    EXPECT_EQ(c.a, before.a);
    EXPECT_FALSE(view.ReadColor("missing", c));
    EXPECT_EQ(reports.messages, std::vector<std::string>{"Attribute \"missing\" not found"});

    // A default goes through one packing: 0.999 snaps to 254/255.
    const math::Color def = view.GetColor("bad", {0.999f, 0.5f, 0.0f, 1.0f});
    // Packing cuts off the fraction: 0.999 * 255 is 254.745 and gives 254, 0.5 * 255 is 127.5 and
    // gives 127.
    EXPECT_FLOAT_EQ(def.r, 254.0f / 255.0f);
    EXPECT_FLOAT_EQ(def.g, 127.0f / 255.0f);
    EXPECT_FLOAT_EQ(def.a, 1.0f);
    EXPECT_FLOAT_EQ(view.GetColor("white", {}).a, 128.0f / 255.0f);
    // Alpha FF comes first, then red FF, green 7F (127) and blue 00.
    EXPECT_EQ(QstXmlElement::PackColor({1.0f, 0.5f, 0.0f, 1.0f}), 0xFFFF7F00u);
    // Values a float-to-int conversion could not hold saturate instead.
    EXPECT_EQ(QstXmlElement::PackColor({NAN, 1e30f, -1e30f, 0.0f}), 0x0000FF00u);
}

TEST(QstXmlElement, ReadsWithDefaults)
{
    Reports reports;
    Parsed parsed(
        "empty=\"\" t=\"true\" one=\"1\" n=\"12ab\" f=\"0.25\" h=\"1F\" hbad=\"q\" w=\"caf\xC3\xA9\"");
    const QstXmlElement view(parsed.Root(), reports.Callback());

    // An empty attribute counts as present for GetString(), which returns the empty text.
    // GetWString() treats it as missing and returns the default, so the two are not
    // interchangeable.
    EXPECT_EQ(view.GetString("empty", std::string("d")), "");
    EXPECT_EQ(view.GetString("missing", std::string("d")), "d");
    // The result is always UTF-8, so a wide default is converted: é becomes the bytes C3 A9.
    EXPECT_EQ(view.GetString("missing", std::wstring(L"caf\u00E9")), "caf\xC3\xA9");
    EXPECT_EQ(view.GetString("missing", "c"), "c");
    EXPECT_EQ(view.GetString("w", "c"), "caf\xC3\xA9");
    EXPECT_EQ(view.GetWString("empty", L"def"), L"def");
    EXPECT_EQ(view.GetWString("missing", L"def"), L"def");
    EXPECT_EQ(view.GetWString("w", L"def"), L"caf\u00E9");
    // The default is true and the result is still false: a present attribute wins over the default
    // even when its text is not a number.
    EXPECT_FALSE(view.GetBool("t", true));
    EXPECT_TRUE(view.GetBool("missing", true));
    EXPECT_TRUE(view.GetBool("one", false));
    EXPECT_EQ(view.GetInt("n", 5), 12);
    EXPECT_EQ(view.GetInt("missing", 5), 5);
    EXPECT_FLOAT_EQ(view.GetFloat("f", 1.0f), 0.25f);
    EXPECT_FLOAT_EQ(view.GetFloat("missing", 1.5f), 1.5f);
    EXPECT_EQ(view.GetHex("h", 7), 0x1F);
    // Unlike GetInt(), which takes 0 or the leading digits, a hex text that cannot be read falls
    // back to the default.
    EXPECT_EQ(view.GetHex("hbad", 7), 7);
    EXPECT_EQ(view.GetHex("missing", 7), 7);
    EXPECT_TRUE(view.HasAttribute("empty"));
    EXPECT_FALSE(view.HasAttribute("missing"));
    // Null, and not an empty text, so a caller has to check before using it.
    EXPECT_EQ(view.GetAttributeText("missing", false), nullptr);
    EXPECT_TRUE(reports.messages.empty());
    // The raw reads report only when asked to.
    EXPECT_EQ(view.GetAttributeWText("empty", true), L"");
    EXPECT_EQ(reports.messages, std::vector<std::string>{"Attribute \"empty\" not found"});
}

TEST(QstXmlElement, ReportAnswersWithTheCallback)
{
    Reports reports;
    // Set to true because false is also what a view without a callback answers, as shown below.
    reports.answer = true;
    Parsed parsed("");
    const QstXmlElement view(parsed.Root(), reports.Callback());
    EXPECT_TRUE(view.ReportError("x"));
    // Without a callback a report answers false and goes nowhere.
    const QstXmlElement silent(parsed.Root(), Sexy::QstXmlErrorCallback{});
    EXPECT_FALSE(silent.ReportError("x"));
    int out = 3;
    EXPECT_FALSE(silent.ReadInt("v", out));
    // A failed read leaves the output alone, so a caller may preset its own default.
    EXPECT_EQ(out, 3);
}

TEST(QstXmlElement, Writes)
{
    struct Case
    {
        // Makes the writes on an empty root named S, the tag every expected text begins with.
        std::function<void(QstXmlElement&)> write;
        // The printed root. A wide text ends at its first NUL, so "ab\0cd" of length 5 gives "ab".
        // Floats keep six significant digits: -1234567 becomes -1.23457e+006.
        std::string expected;
    } cases[] = {
        {[](QstXmlElement& w) { w.SetString("a", std::string("x y")); }, "<S a=\"x y\" />"},
        {[](QstXmlElement& w) { w.SetString("a", "c"); }, "<S a=\"c\" />"},
        {[](QstXmlElement& w) { w.SetWString("a", L"caf\u00E9"); }, "<S a=\"caf\xC3\xA9\" />"},
        {[](QstXmlElement& w) { w.SetWString("a", L"desk_2"); }, "<S a=\"desk_2\" />"},
        // The printer quotes a value holding a double quote with single quotes.
        {[](QstXmlElement& w) { w.SetWString("a", L"a<&\"b"); }, "<S a='a&lt;&amp;&quot;b' />"},
        {[](QstXmlElement& w) { w.SetWString("a", std::wstring(L"ab\0cd", 5)); }, "<S a=\"ab\" />"},
        // Around the length where the wide text stops fitting the short buffer.
        {[](QstXmlElement& w) { w.SetWString("a", std::wstring(127, L'n')); },
         "<S a=\"" + std::string(127, 'n') + "\" />"},
        {[](QstXmlElement& w) { w.SetWString("a", std::wstring(128, L'n')); },
         "<S a=\"" + std::string(128, 'n') + "\" />"},
        {[](QstXmlElement& w) { w.SetWString("a", std::wstring(200, L'n') + L"\u00E9"); },
         "<S a=\"" + std::string(200, 'n') + "\xC3\xA9\" />"},
        {[](QstXmlElement& w) { w.SetFloat("a", 0.5f); }, "<S a=\"0.5\" />"},
        {[](QstXmlElement& w) { w.SetFloat("a", -1234567.0f); }, "<S a=\"-1.23457e+006\" />"},
        {[](QstXmlElement& w) { w.SetFloat("a", 2.0f); }, "<S a=\"2\" />"},
        // The engine formatter writes three exponent digits.
        {[](QstXmlElement& w) { w.SetFloat("a", 0.00001f); }, "<S a=\"1e-005\" />"},
        {[](QstXmlElement& w) { w.SetFloat("a", 0.1f); }, "<S a=\"0.1\" />"},
        {[](QstXmlElement& w) { w.SetInt("a", -42); }, "<S a=\"-42\" />"},
        {[](QstXmlElement& w) { w.SetBool("a", true); }, "<S a=\"1\" />"},
        {[](QstXmlElement& w) { w.SetBool("a", false); }, "<S a=\"0\" />"},
        {[](QstXmlElement& w) {
             // 0.5 * 255 is cut to 127, which is 7F, and alpha is written first.
             w.SetColor("a", {1.0f, 0.5f, 0.0f, 1.0f});
         },
         "<S a=\"FFFF7F00\" />"},
        {[](QstXmlElement& w) { w.SetHex("a", 255); }, "<S a=\"000000FF\" />"},
        {[](QstXmlElement& w) { w.SetHex("a", -1); }, "<S a=\"FFFFFFFF\" />"},
        // A second write replaces the value.
        {[](QstXmlElement& w)
         {
             w.SetInt("a", 1);
             w.SetInt("a", 2);
         },
         "<S a=\"2\" />"},
    };
    for (const Case& c : cases)
    {
        Reports reports;
        QstXmlElement root("S", reports.Callback());
        EXPECT_EQ(root.GetElement(), nullptr);
        c.write(root);
        // An ASSERT, because Print() would otherwise go through a null pointer.
        ASSERT_NE(root.GetElement(), nullptr);
        EXPECT_EQ(Print(root.GetElement()), c.expected);
        // The root was never linked into a document, so nobody else frees it; the view does not
        // own it.
        delete root.GetElement();
    }
}

TEST(QstXmlElement, WriterElementsAppearOnFirstWrite)
{
    Reports reports;
    // Declared outside the block, so the tree is printed after all its writers are gone.
    TiXmlDocument document;
    {
        QstXmlElement root("Scene", reports.Callback());
        QstXmlElement first(&root, "Item");
        QstXmlElement second(&root, "Item");
        QstXmlElement empty(&root, "Field");
        // Only the second writes; its first write makes the root, then itself under it.
        second.SetString("name", "door");
        // Its parent already has an element, so this write adds just one.
        QstXmlElement grandChild(&second, "State");
        grandChild.SetInt("idx", 0);
        EXPECT_EQ(first.GetElement(), nullptr);
        EXPECT_EQ(empty.GetElement(), nullptr);
        ASSERT_NE(root.GetElement(), nullptr);
        // The document takes over the element and frees it with the whole tree, so there is no
        // delete as in the test above.
        document.LinkEndChild(root.GetElement());
    }
    EXPECT_EQ(Print(document.RootElement()), "<Scene><Item name=\"door\"><State idx=\"0\" /></Item></Scene>");

    // Children come in the order of their first write, not of their making.
    QstXmlElement root("R", reports.Callback());
    QstXmlElement a(&root, "A");
    QstXmlElement b(&root, "B");
    // The second child made is the first to write, so B comes before A.
    b.SetBool("x", true);
    a.SetBool("x", false);
    EXPECT_EQ(Print(root.GetElement()), "<R><B x=\"1\" /><A x=\"0\" /></R>");
    // Deleting an element also frees its children, so a and b must not be used afterwards.
    delete root.GetElement();
    EXPECT_TRUE(reports.messages.empty());
}

TEST(QstXmlElement, ChildViewsKeepTheCallback)
{
    Reports reports;
    TiXmlDocument document;
    document.Parse("<R><A n=\"1\"/><B/><A n=\"2\"/></R>");
    const QstXmlElement root(document.RootElement(), reports.Callback());
    std::vector<std::string> seen;
    // With a tag given, NextSibling() jumps over the B between the two; past the last match it
    // returns a null view, which ends the loop.
    for (QstXmlElement a = root.FirstChild("A"); !a.IsNull(); a = a.NextSibling("A"))
        seen.push_back(a.GetString("n", ""));
    EXPECT_EQ(seen, (std::vector<std::string>{"1", "2"}));
    EXPECT_EQ(root.FirstChild().GetTag(), "A");
    EXPECT_EQ(root.FirstChild().NextSibling().GetTag(), "B");
    // Finding no child gives a null view and no report: the single message counted below comes
    // from the missing attribute.
    EXPECT_TRUE(root.FirstChild("C").IsNull());
    std::string unused;
    // The child was never given a callback; it uses its parent's, and the report names B, not the
    // root.
    root.FirstChild("B").ReadString("missing", unused);
    ASSERT_EQ(reports.messages.size(), 1u);
    EXPECT_EQ(reports.elements[0], document.RootElement()->FirstChildElement("B"));
}

TEST(QuestXmlDepth, CountsNestingOutsideCommentsAndQuotes)
{
    const struct
    {
        const char* text;
        // The largest number of elements open at once. An element closed in its own tag adds no
        // level, so <a><b><c/></b></a> gives 2. Signs inside quotes, comments and CDATA do not
        // count.
        int depth;
    } cases[] = {
        {"", 0},
        {"<a/>", 1 - 1},
        {"<a></a>", 1},
        {"<?xml version=\"1.0\"?><a><b><c/></b></a>", 2},
        {"<a><!-- <b><c> --><b x=\"1>2\" y='<z'></b></a>", 2},
        {"<a><![CDATA[<b><c><d>]]></a>", 1},
        {"<!DOCTYPE a><a><b/><b/><b><c></c></b></a>", 3},
        {"<a><b><c>", 3}, // unclosed, as damaged files are
    };
    // The limit of 100 is well above every depth in the table, so it does not affect these
    // results.
    for (const auto& c : cases)
        EXPECT_EQ(Sexy::QuestXmlDepth(c.text, 100), c.depth) << c.text;
}

TEST(QuestXmlDepth, DeepDocumentsAreRefusedBeforeTheParser)
{
    // TinyXML parses nested elements by recursion, so 200000 levels could use up the stack; the
    // depth has to be checked on the text beforehand.
    std::string deep;
    for (int i = 0; i < 200000; ++i)
        deep += "<a>";
    TiXmlDocument document;
    std::string error;
    EXPECT_FALSE(Sexy::ParseQuestXml(document, deep, error));
    EXPECT_EQ(error, "Elements nest deeper than 256 levels");

    // Exactly 256 levels still pass, so the limit itself is allowed.
    std::string fits;
    for (int i = 0; i < 256; ++i)
        fits += "<a>";
    for (int i = 0; i < 256; ++i)
        fits += "</a>";
    EXPECT_TRUE(Sexy::ParseQuestXml(document, fits, error)) << error;
    // A text within the limit gets to the parser, whose own message is passed on with its row and
    // column. Here </a> meets the open <b> at the start of the third line.
    EXPECT_FALSE(Sexy::ParseQuestXml(document, "<a>\n<b x='1'>\n</a>", error));
    EXPECT_EQ(error, "Error reading end tag. (row 3, column 1)");
}

} // namespace

// The text writer must print the bytes TinyXML's printer gives for the same writes.
TEST(QstXmlElement, TextWriterPrintsWhatTinyXmlPrints)
{
    // Quotes of either kind and both, plus whole and broken character references, since these
    // decide how the printer quotes and escapes a value.
    std::vector<std::string> values = {"",        "plain",     "a\"b",      "it's",   "both \" and '",
                                       "<&>",     "&#x41;",    "&#x41",     "x&#x41;y", "&#x",
                                       "&#",      "&",         "&amp;",     "tail&",  "\xC3\xA9t\xC3\xA9",
                                       "tab\there", "line\nbreak", "\x7F\x80\xFF"};
    // Puts each byte from 1 to 255 at both ends of a value, where escaping has no neighbour on one
    // side.
    for (int c = 1; c < 256; ++c)
        values.push_back(std::string(1, char(c)) + "v" + std::string(1, char(c)));

    // Used for both writers, so any difference in the output comes from the writer and not from
    // the calls.
    const auto write = [&values](QstXmlElement& root)
    {
        // Never written to, so it must show up in neither output.
        QstXmlElement unused(&root, "Unused");
        QstXmlElement items(&root, "Items");
        for (size_t i = 0; i < values.size(); ++i)
        {
            QstXmlElement item(&items, "Item");
            item.SetString("value", values[i]);
            item.SetInt("index", int(i));
            // Every seventh item gets a child, so the output has items closed in their own tag as
            // well as items with a separate end tag.
            if (i % 7 == 0)
            {
                QstXmlElement state(&item, "State");
                state.SetFloat("x", 0.1f * float(i));
                state.SetBool("on", i % 2 == 0);
            }
            // Set again after a child: the attribute keeps its place.
            item.SetString("value", values[i] + "!");
        }
        // Gets no attribute of its own; the first write to its child "Layer" brings it into being.
        QstXmlElement empty(&root, "Field");
        QstXmlElement deep(&empty, "Layer");
        deep.SetInt("min", INT_MIN);
        deep.SetHex("color", -1);
        deep.SetWString("wide", L"\u00e9\u4e2d<");
        // The root's opening tag comes before its children in the output, so the text writer
        // cannot fix that tag until all writes are done.
        root.SetString("last", "set after the children");
    };

    QstXmlElement tree("Scene", {});
    write(tree);
    TiXmlDocument document;
    // The document takes ownership of the tree, so nothing is deleted by hand here.
    document.LinkEndChild(tree.GetElement());
    TiXmlPrinter printer;
    // Four spaces and a plain line feed are set to match the layout PrintText() uses.
    printer.SetIndent("    ");
    printer.SetLineBreak("\n");
    document.Accept(&printer);

    QstXmlElement text = QstXmlElement::TextWriter("Scene", {});
    // The text writer builds no TinyXML elements, so GetElement() stays null before and after the
    // writes and cannot tell whether anything was written.
    EXPECT_EQ(text.GetElement(), nullptr);
    EXPECT_EQ(text.PrintText(), "");
    write(text);
    EXPECT_EQ(text.GetElement(), nullptr);
    EXPECT_EQ(text.PrintText(), printer.Str());
    // Attributes already written can be read back from the text writer, although there is no
    // element behind it.
    EXPECT_EQ(text.GetString("last", ""), "set after the children");
    EXPECT_TRUE(text.HasAttribute("last"));
    EXPECT_FALSE(text.HasAttribute("missing"));
}
