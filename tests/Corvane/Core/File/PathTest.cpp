/*
 * Checks the path string functions against tables of literal inputs and expected results. One
 * table runs the functions that turn one wide string into another through a function pointer, and
 * further tests cover the separator search, the four-way split and the refusal of data names.
 * Inputs mix '/' and '\\' because both count as separators. Expectations are non-fatal, so a
 * failing row does not hide the rows after it.
 */
#include "Corvane/Core/File/Path.h"

#include "Corvane/Core/Base/StringConv.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

using file::SplitPath;

struct OneCase
{
    // Takes plain functions of exactly this signature; FindLastSeparator returns a position and
    // SplitPath writes through pointers, so they have their own tests.
    std::wstring (*function)(const std::wstring&);
    // Repeats the function's name for the failure message, since a function pointer prints as
    // nothing readable.
    const char* name;
    std::wstring in;
    std::wstring out;
};

TEST(PathStrings, Table)
{
    // A folder keeps its trailing separator, so "a/b\\" plus "c.png" gives the input back. A
    // leading dot counts twice: ".cfg" is both the name without extension and the extension.
    // MakeFolderPath ends in a single '/', but input made of separators alone gives an empty
    // string and not "/".
    const OneCase cases[] = {
        {file::GetFileName, "GetFileName", L"a/b\\c.png", L"c.png"},
        {file::GetFileName, "GetFileName", L"c.png", L"c.png"},
        {file::GetFileName, "GetFileName", L"a/", L""},
        {file::GetFileNameWithoutExtension, "GetFileNameWithoutExtension", L"a.b.c", L"a.b"},
        {file::GetFileNameWithoutExtension, "GetFileNameWithoutExtension", L"dir/.cfg", L".cfg"},
        {file::GetFileNameWithoutExtension, "GetFileNameWithoutExtension", L"dir.d\\name", L"name"},
        {file::GetFileNameWithoutExtension, "GetFileNameWithoutExtension", L"x/a.png", L"a"},
        {file::GetExtension, "GetExtension", L"dir.d/name", L""},
        {file::GetExtension, "GetExtension", L"dir.d\\name", L""},
        {file::GetExtension, "GetExtension", L"a/b.tar.gz", L".gz"},
        {file::GetExtension, "GetExtension", L".cfg", L".cfg"},
        {file::GetExtension, "GetExtension", L"name", L""},
        {file::GetDrive, "GetDrive", L"c:/x/y", L"c:"},
        {file::GetDrive, "GetDrive", L"x/y", L""},
        {file::GetFolder, "GetFolder", L"a/b\\c.png", L"a/b\\"},
        {file::GetFolder, "GetFolder", L"c.png", L""},
        {file::GetFolderWithoutDrive, "GetFolderWithoutDrive", L"c:/x/y.png", L"/x/"},
        {file::GetFolderWithoutDrive, "GetFolderWithoutDrive", L"x/y.png", L"x/"},
        {file::GetFolderWithoutDrive, "GetFolderWithoutDrive", L"c:x/y.png", L""},
        {file::GetFolderWithoutDrive, "GetFolderWithoutDrive", L"y.png", L""},
        {file::RemoveTrailingSeparators, "RemoveTrailingSeparators", L"a/b/\\/", L"a/b"},
        {file::RemoveTrailingSeparators, "RemoveTrailingSeparators", L"//\\", L""},
        {file::ToForwardSlashes, "ToForwardSlashes", L"a\\b\\c", L"a/b/c"},
        {file::MakeFolderPath, "MakeFolderPath", L"a\\b//", L"a/b/"},
        {file::MakeFolderPath, "MakeFolderPath", L"a", L"a/"},
        {file::MakeFolderPath, "MakeFolderPath", L"", L""},
        {file::MakeFolderPath, "MakeFolderPath", L"\\/", L""},
    };
    for (const OneCase& c : cases)
        EXPECT_EQ(c.function(c.in), c.out)
            << c.name << " of '" << std::string(c.in.begin(), c.in.end()) << "'";
}

TEST(PathStrings, FindLastSeparatorTakesEitherKind)
{
    // The separators stand at 1 and 3, so a search that stopped at one kind would return 1 for one
    // of the two orders.
    EXPECT_EQ(file::FindLastSeparator(L"a/b\\c"), 3u);
    EXPECT_EQ(file::FindLastSeparator(L"a\\b/c"), 3u);
    EXPECT_EQ(file::FindLastSeparator(L"abc"), std::wstring::npos);
}

TEST(PathStrings, SplitPath)
{
    struct Case
    {
        std::wstring in, drive, folder, name, extension;
    };
    // In these rows the four parts joined together give the input again. Hence "dir/.cfg" has an
    // empty name here, unlike GetFileNameWithoutExtension, which keeps ".cfg".
    const Case cases[] = {
        {L"c:/games/x/pic.psd", L"c:", L"/games/x/", L"pic", L".psd"},
        {L"games\\pic.tar.gz", L"", L"games\\", L"pic.tar", L".gz"},
        {L"pic.psd", L"", L"", L"pic", L".psd"},
        {L"noext", L"", L"", L"noext", L""},
        {L"dir.d/name", L"", L"dir.d/", L"name", L""},
        {L"dir/.cfg", L"", L"dir/", L"", L".cfg"},
    };
    for (const Case& c : cases)
    {
        // No row expects "?", so an output that SplitPath leaves unwritten fails even where the
        // expected part is empty.
        std::wstring drive = L"?", folder = L"?", name = L"?", extension = L"?";
        SplitPath(c.in, &drive, &folder, &name, &extension);
        const std::string label(c.in.begin(), c.in.end());
        EXPECT_EQ(drive, c.drive) << label;
        EXPECT_EQ(folder, c.folder) << label;
        EXPECT_EQ(name, c.name) << label;
        EXPECT_EQ(extension, c.extension) << label;
    }
    std::wstring name;
    SplitPath(L"a/b.c", nullptr, nullptr, &name, nullptr); // every output is optional
    EXPECT_EQ(name, L"b");
}

} // namespace

// Names read from data files: anything that could reach outside the game's data is refused.
TEST(PathStrings, DataNamesStayInsideTheData)
{
    // A component is refused when it is exactly "..", so "..hidden" and "a/..." pass while "a/.."
    // does not. "C:evil" shows that a drive is refused without a separator too.
    const struct
    {
        const wchar_t* name;
        bool inside;
    } cases[] = {
        {L"clip.ogv", true},       {L"a/b/c.png", true},       {L"", true},
        {L"clip..v2.ogv", true},   {L"..hidden", true},        {L"a/...", true},
        {L"../evil.png", false},   {L"a/../../b", false},      {L"a\\..\\b", false},
        {L"..", false},            {L"a/..", false},           {L"/etc/passwd", false},
        {L"\\share\\x", false}, {L"C:evil", false},         {L"C:/evil", false},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(file::IsInsideData(c.name), c.inside) << base::WStringToString(c.name, 1);
        // An empty result is the sign of refusal, so an accepted name, even the empty one, must
        // give a non-empty path.
        EXPECT_EQ(file::JoinDataName(L"logo/", c.name, L"logo/logo.ini").empty(), !c.inside)
            << base::WStringToString(c.name, 1);
    }
    EXPECT_EQ(file::JoinDataName(L"logo/", L"a.png", L"logo/logo.ini"), L"logo/a.png");
}
