// The image containers over generated layered image files (tools/psd_fixtures.py) and layer
// folders written here, in a temp tree that is the current directory.
#include "Corvane/Core/Base/StringConv.h"
#include "Corvane/Core/File/FileTestSupport.h"
#include "Corvane/Core/Psd/PsdFile.h"
#include "Corvane/Core/Psd/PsdFolder.h"

#include <climits>
#include <filesystem>

namespace
{

using file::ImageContainer;

// The tests work inside the temp tree, so a relative PSD_GENERATED_DIR would be looked up there
// and not where the build put the files.
std::string Generated(const std::string& name)
{
    return std::string(PSD_GENERATED_DIR) + "/" + name;
}

// A copy of a generated file in the temp tree, under the given relative path.
void CopyGenerated(const std::string& name, const std::string& to)
{
    TempTree::Write(to, TempTree::Read(Generated(name)));
}

// Lists names in index order and keeps repeats, which a lookup by name could not show. Each index
// below the count has to give a record, since the pointer is used unchecked.
std::vector<std::wstring> IndexNames(ImageContainer& c)
{
    std::vector<std::wstring> names;
    for (unsigned i = 0; i < c.GetImageCount(); ++i)
        names.push_back(c.GetImageInfoByIndex(i)->name);
    return names;
}

// Lets a test compare position and size in one step; the defaulted == compares all four fields.
struct Rect
{
    int x, y, width, height;
    bool operator==(const Rect&) const = default;
};

// Takes the common base, so it serves both the records of a container and an ImageFileInfo made
// from one.
Rect RectOf(const base::ImageInfo& i)
{
    return {i.x, i.y, i.width, i.height};
}

// Names are full paths through the groups, joined with slashes: "ui/ok" is found and "ok" alone is
// not. The list runs from the top layer down.
TEST(PsdFile, RegistersLayersFromTheTopWithGroupPaths)
{
    TempTree tree;
    CopyGenerated("picture_set.psd", "set.psd");
    file::PsdFile set(L"set.psd", file::FileManager::Instance());
    ASSERT_EQ(set.GetStatus(), 0);
    // The bottom record (base) is never registered; the lower of two "star" layers is dropped.
    const std::vector<std::wstring> expected = {L"marker", L"g|box/inside", L"frame|box", L"hint|center",
                                                L"star",   L"ui/ok",        L"ui/cancel", L"back"};
    EXPECT_EQ(IndexNames(set), expected);
    EXPECT_EQ(set.GetImageCount(), 8u);
    EXPECT_EQ(set.GetImageInfo(L"base"), nullptr);
    EXPECT_EQ(set.GetImageInfo(L"ok"), nullptr);

    struct Case
    {
        const wchar_t* name;
        Rect rect;
        // The index counts from the bottom up, from 1 for "back" to 13 for "marker", against the
        // order of the list. Eight images spread over that range, so records that register no
        // image use up numbers too. It is therefore not a position for GetImageInfoByIndex.
        int opacity, index;
        bool hasImage;
    };
    const Case cases[] = {
        {L"ui/ok", {7, 8, 2, 3}, 128, 4, true},
        {L"ui/cancel", {5, 6, 2, 2}, 255, 3, true},
        {L"back", {1, 2, 3, 2}, 255, 1, true},
        {L"star", {9, 9, 1, 1}, 255, 7, true},
        // Centre point, no size, no image; a box keeps its rectangle; so do layers in a box group.
        {L"hint|center", {25, 40, 0, 0}, 255, 8, false},
        {L"frame|box", {3, 4, 5, 6}, 255, 9, false},
        {L"g|box/inside", {1, 1, 2, 2}, 255, 11, false},
        {L"marker", {0, 0, 0, 0}, 255, 13, true},
    };
    for (const Case& c : cases)
    {
        const base::ImageInfo* image = set.GetImageInfo(c.name);
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(RectOf(*image), c.rect);
        EXPECT_EQ(image->opacity, c.opacity);
        EXPECT_EQ(image->index, c.index);
        EXPECT_EQ(image->hasImage, c.hasImage);
        // Holds for the entries without an image too, so inMemory alone does not say that there
        // are pixels to open; hasImage does.
        EXPECT_TRUE(image->inMemory);
        EXPECT_FALSE(image->inAtlas);
        EXPECT_EQ(image->scale, 1.0f);
    }
    // The path ends in a slash, so a layer name can be appended as if the file were a folder.
    EXPECT_EQ(set.GetAbsolutPath(), L"set.psd/");
}

TEST(PsdFile, OpenServesCopiesOfTheLayerPixels)
{
    TempTree tree;
    CopyGenerated("picture_set.psd", "set.psd");
    file::PsdFile set(L"set.psd", file::FileManager::Instance());
    std::unique_ptr<base::Stream> star(set.Open(L"star"));
    ASSERT_NE(star, nullptr);
    EXPECT_EQ(star->GetSize(), 4u); // the upper star is 1 x 1
    // The cast is unchecked and holds only because this record comes from a PsdFile. It gives
    // access to the decoded pixels, which the stream has to repeat byte for byte: 2 x 3 pixels of
    // 4 bytes are 24.
    const auto* okLayer = static_cast<file::PsdFileLayer*>(set.GetImageInfo(L"ui/ok"));
    EXPECT_EQ(ReadAll(set.Open(L"ui/ok")),
              std::string(reinterpret_cast<const char*>(okLayer->record->pixels.Data()), 24));
    // The bottom layer is in the file but was never registered, so it cannot be opened by name
    // either.
    EXPECT_EQ(set.Open(L"base"), nullptr);
    EXPECT_EQ(set.OpenCreator(L"ui/ok"), nullptr);
    // A layer of no size still opens, as a stream of 0 bytes. Null is kept for names that are
    // unknown.
    std::unique_ptr<base::Stream> marker(set.Open(L"marker"));
    ASSERT_NE(marker, nullptr);
    EXPECT_EQ(marker->GetSize(), 0u);
}

TEST(PsdFile, FileInfoNamesTheLayerAndTheEmptyExtension)
{
    TempTree tree;
    CopyGenerated("picture_set.psd", "set.psd");
    file::PsdFile set(L"set.psd", file::FileManager::Instance());
    const wchar_t* const extensions[] = {L"", L".dds", L".jpg"};
    // No entry of the list has number 99, so a changed value proves that the call wrote the index.
    unsigned found = 99;
    std::unique_ptr<file::FileInfo> info(set.CreateFileInfo(L"ui/ok", extensions, 3, &found));
    ASSERT_NE(info, nullptr);
    // A layer has no file extension, so the match is the empty entry, wherever it stands in the
    // list. The path stays the bare layer name.
    EXPECT_EQ(found, 0u);
    EXPECT_EQ(info->GetName(), L"ok");
    EXPECT_EQ(info->GetPath(), L"ui/ok");
    EXPECT_EQ(info->GetContainer(), &set);
    EXPECT_TRUE(info->IsContainerFile());
    // The result is handed out as a plain FileInfo, but callers can reach the position and opacity
    // of the layer by casting it to ImageFileInfo.
    const auto* image = dynamic_cast<file::ImageFileInfo*>(info.get());
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(RectOf(*image), (Rect{7, 8, 2, 3}));
    EXPECT_EQ(image->opacity, 128);
    std::unique_ptr<base::Stream> stream(info->Open());
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(stream->GetSize(), 24u);

    // Without an empty extension the index stays; unknown names give nothing.
    const wchar_t* const noEmpty[] = {L".png"};
    // Set again because the call above left 0 here, which could not be told from a fresh match.
    found = 99;
    std::unique_ptr<file::FileInfo> again(set.CreateFileInfo(L"back", noEmpty, 1, &found));
    EXPECT_NE(again, nullptr);
    EXPECT_EQ(found, 99u);
    EXPECT_EQ(set.CreateFileInfo(L"nope"), nullptr);
}

// Covers an empty container reached in three ways, which only the status tells apart: 0 for a file
// that decodes but has nothing to register, -5 for one that does not decode and -2 for one that is
// not there.
TEST(PsdFile, NestedGroupsAndFilesWithoutImages)
{
    TempTree tree;
    CopyGenerated("nested_groups.psd", "nested.psd");
    CopyGenerated("one_layer.psd", "one.psd");
    CopyGenerated("rle_run_past_plane.psd", "broken.psd");

    file::PsdFile nested(L"nested.psd", file::FileManager::Instance());
    EXPECT_EQ(IndexNames(nested), (std::vector<std::wstring>{L"a/b/c", L"a/d"}));

    file::PsdFile one(L"one.psd", file::FileManager::Instance());
    EXPECT_EQ(one.GetStatus(), 0);
    // The only layer is also the bottom one, and the bottom record is never registered.
    EXPECT_EQ(one.GetImageCount(), 0u);

    // A file that does not decode is an empty container, with one line in the log.
    LogCapture log;
    file::PsdFile broken(L"broken.psd", file::FileManager::Instance());
    EXPECT_EQ(broken.GetStatus(), -5);
    EXPECT_EQ(broken.GetImageCount(), 0u);
    // A container that failed to load stays usable: lookups on it return null.
    EXPECT_EQ(broken.Open(L"base"), nullptr);
    EXPECT_EQ(broken.CreateFileInfo(L"bad"), nullptr);
    // Stops the test before entries[0] is read from an empty list. The line has to name both the
    // file and the status.
    ASSERT_EQ(log.entries.size(), 1u);
    EXPECT_NE(log.entries[0].find(L"broken.psd"), std::wstring::npos);
    EXPECT_NE(log.entries[0].find(L"-5"), std::wstring::npos);

    file::PsdFile missing(L"missing.psd", file::FileManager::Instance());
    EXPECT_EQ(missing.GetStatus(), -2);
    EXPECT_EQ(missing.GetImageCount(), 0u);
}

TEST(PsdFile, NonAsciiPathsAndNames)
{
    TempTree tree;
    // The helper takes the name as UTF-8 bytes, where U+00E8 is C3 A8, and the container takes it
    // as wide characters; both have to reach the same file. The second hex escape ends at the n
    // only because n is not a hex digit.
    CopyGenerated("picture_set.psd", "sc\xC3\xA8ne.psd");
    file::PsdFile set(L"sc\u00E8ne.psd", file::FileManager::Instance());
    EXPECT_EQ(set.GetStatus(), 0);
    EXPECT_EQ(set.GetImageCount(), 8u);
}

// A layer folder: "layers.xml" and image files below the folder.
void WriteFolder(const std::string& folder, const std::string& layers)
{
    TempTree::Write(folder + "/layers.xml", layers);
}

// Each entry sets up one rule checked below: a full record, an atlas part, numbers with stray
// text, missing attributes, a repeated name, character references and an entry without a name.
// BrokenListsGiveEmptyFolders also cuts this text at a set length, so a change near the top
// affects that test as well.
const char* const kLayers = R"(<?xml version="1.0" encoding="utf-8"?>
<Layers>
  <Layer name="a/x" x="10" y="-3" width="101" height="7" opacity="128" ind="4"/>
  <Layer name="a/y" x="1" y="2" width="3" height="4" atlas="atlas.png" tu1="0.25" tv1="0.5" tu2="0.75" tv2="1.0"/>
  <Layer name="b/z" x="12px" y="abc" width=" 5" height="6"/>
  <Layer name="Button" opacity="200"/>
  <Layer name="c"/>
  <Layer name="a/x" x="99" atlas="other.png"/>
  <Layer name="caf&#233;/&amp;"/>
  <Layer x="1"/>
  <Layer name="after"/>
</Layers>
)";

TEST(PsdFolder, ReadsTheLayerList)
{
    TempTree tree;
    WriteFolder("pic", kLayers);
    file::PsdFolder folder(L"pic", file::FileManager::Instance());
    // The list ends at the first Layer without a name; a repeated name points at the first record.
    EXPECT_EQ(IndexNames(folder),
              (std::vector<std::wstring>{L"a/x", L"a/y", L"b/z", L"Button", L"c", L"a/x", L"caf\u00E9/&"}));
    // Compares pointers: the repeated name takes a place in the list but has no record of its own.
    EXPECT_EQ(folder.GetImageInfoByIndex(0), folder.GetImageInfoByIndex(5));
    EXPECT_EQ(folder.GetImageInfo(L"after"), nullptr);

    const base::ImageInfo* x = folder.GetImageInfo(L"a/x");
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(RectOf(*x), (Rect{10, -3, 101, 7}));
    EXPECT_EQ(x->opacity, 128);
    EXPECT_EQ(x->index, 4);
    EXPECT_TRUE(x->hasImage);
    EXPECT_FALSE(x->inMemory);
    EXPECT_FALSE(x->inAtlas); // the second a/x does not change the first

    const base::ImageInfo* y = folder.GetImageInfo(L"a/y");
    ASSERT_NE(y, nullptr);
    EXPECT_TRUE(y->inAtlas);
    // The atlas name in the list is relative to the layer folder, so the folder's path is put in
    // front.
    EXPECT_EQ(y->atlasPath, L"pic/atlas.png");
    // The width is tu2 - tu1 = 0.75 - 0.25 = 0.5 and the height tv2 - tv1 = 0.5. The list counts v
    // from the opposite edge, so texV is 1 - tv2 = 0 and not tv1.
    EXPECT_FLOAT_EQ(y->texU, 0.25f);
    EXPECT_FLOAT_EQ(y->texV, 0.0f);
    EXPECT_FLOAT_EQ(y->texWidth, 0.5f);
    EXPECT_FLOAT_EQ(y->texHeight, 0.5f);
    // Defaults: opacity 255, index 0, the whole texture.
    EXPECT_EQ(y->opacity, 255);
    EXPECT_EQ(y->index, 0);

    // Leading numbers count; values that do not start with one keep the default.
    const base::ImageInfo* z = folder.GetImageInfo(L"b/z");
    ASSERT_NE(z, nullptr);
    // "12px" gives 12, "abc" keeps the default 0, and the blank in front of " 5" is skipped.
    EXPECT_EQ(RectOf(*z), (Rect{12, 0, 5, 6}));
    EXPECT_FLOAT_EQ(z->texWidth, 1.0f);
    EXPECT_EQ(folder.GetImageInfo(L"Button")->opacity, 200);
    EXPECT_EQ(folder.GetAbsolutPath(), L"pic/");
}

TEST(PsdFolder, CoordinatesTakeTheFileManagerScale)
{
    TempTree tree;
    WriteFolder("pic", kLayers);
    // The file manager is shared by all tests, so the scale is put back right after the folder is
    // built. The values checked below are still scaled, which shows that the scale is applied
    // while the list is read and not on lookup.
    file::FileManager::Instance()->scale = 0.5f;
    file::PsdFolder folder(L"pic", file::FileManager::Instance());
    file::FileManager::Instance()->scale = 1.0f;
    // Halves are cut towards zero: -3 becomes -1.5 and then -1, 101 becomes 50.5 and then 50, 7
    // becomes 3.5 and then 3.
    EXPECT_EQ(RectOf(*folder.GetImageInfo(L"a/x")), (Rect{5, -1, 50, 3}));
}

TEST(PsdFolder, BrokenListsGiveEmptyFolders)
{
    TempTree tree;
    WriteFolder("malformed", "<Layers><Layer name=\"a\"></Layers>");
    WriteFolder("noroot", "<Other><Layer name=\"a\"/></Other>");
    const char nulText[] = "<Layers><Layer name=\"a\"/>\0<Layer name=\"b\"/></Layers>";
    // The length is passed because a string made from the pointer alone would stop at the inner
    // zero byte and never write what follows. The - 1 leaves out only the terminator of the
    // literal.
    WriteFolder("nul", std::string(nulText, sizeof nulText - 1));
    // The first 120 characters end inside the first Layer tag, so neither that tag nor Layers is
    // closed.
    WriteFolder("cut", std::string(kLayers).substr(0, 120));
    TempTree::Folder("nolist");
    // A list that is there but cannot be used names itself once; no list at all is no fault.
    struct Case
    {
        const wchar_t* path;
        const wchar_t* logged; // the start of the one line, or null for none
    };
    const Case cases[] = {
        {L"malformed", L"Layer list 'malformed/layers.xml' does not parse"},
        {L"cut", L"Layer list 'cut/layers.xml' does not parse"},
        {L"noroot", L"Layer list 'noroot/layers.xml' has no Layers element"},
        // The text ends at a zero byte, and a document cut there is malformed.
        {L"nul", L"Layer list 'nul/layers.xml' does not parse"},
        {L"nolist", nullptr},
        {L"absent", nullptr},
    };
    for (const Case& c : cases)
    {
        // Created anew for each case and before the folder, because the list is read in the
        // constructor and the count must cover this folder alone.
        LogCapture log;
        file::PsdFolder folder(c.path, file::FileManager::Instance());
        EXPECT_EQ(folder.GetImageCount(), 0u) << c.path;
        EXPECT_EQ(folder.GetImageInfo(L"a"), nullptr);
        if (!c.logged)
            EXPECT_TRUE(log.entries.empty()) << c.path;
        else
        {
            ASSERT_EQ(log.entries.size(), 1u) << c.path;
            // Only the start is compared, which leaves the rest of the line free to carry details.
            EXPECT_TRUE(log.entries[0].starts_with(c.logged)) << base::WStringToString(log.entries[0], 1);
        }
    }
}

// A drawing index is not a coordinate: it keeps the whole range of an int.
TEST(PsdFolder, IndicesKeepTheirWholeRange)
{
    TempTree tree;
    WriteFolder("ind", R"(<Layers><Layer name="low" ind="-2147483648"/><Layer name="high" ind="2147483647"/>
<Layer name="past" ind="99999999999"/><Layer name="far" x="99999999999" ind="1073741825"/></Layers>)");
    file::PsdFolder folder(L"ind", file::FileManager::Instance());
    EXPECT_EQ(folder.GetImageInfo(L"low")->index, INT_MIN);
    EXPECT_EQ(folder.GetImageInfo(L"high")->index, INT_MAX);
    // 99999999999 does not fit an int and stops at the largest one instead of wrapping round.
    EXPECT_EQ(folder.GetImageInfo(L"past")->index, INT_MAX);
    // This is one more than 1 << 30, the limit at which x stops below, so the index would come out
    // one lower if it shared the clamping of coordinates.
    EXPECT_EQ(folder.GetImageInfo(L"far")->index, 1073741825);
    EXPECT_EQ(folder.GetImageInfo(L"far")->x, 1 << 30) << "coordinates stay clamped";
}

TEST(PsdFolder, ListingsAndLookupsIgnoreCase)
{
    TempTree tree;
    WriteFolder("pic", R"(<Layers><Layer name="a/x"/><Layer name="a/y"/><Layer name="b/z"/><Layer name="c"/>
        <Layer name="A/Big/deep"/><Layer name="button"/><Layer name="Capital"/><Layer name="c"/></Layers>)");
    file::PsdFolder folder(L"pic", file::FileManager::Instance());

    // With relative set the names come back without the folder part, otherwise with the whole path
    // as stored. The folder argument may differ in case, end in a slash or use backslashes:
    // "a\\big" finds "A/Big/deep". Without recursive only direct entries count, and "c", stored
    // twice, is listed once.
    struct FilesCase
    {
        const wchar_t* folder;
        bool recursive, relative;
        std::vector<std::wstring> expected;
    };
    const FilesCase files[] = {
        {L"", false, true, {L"c", L"button", L"Capital"}},
        {L"a", false, true, {L"x", L"y"}},
        {L"A/", true, false, {L"a/x", L"a/y", L"A/Big/deep"}},
        {L"a\\big", false, true, {L"deep"}},
        {L"b", true, true, {L"z"}},
        {L"none", true, true, {}},
    };
    for (const FilesCase& c : files)
    {
        // The entry already in the list shows that DoGetFiles appends and does not clear what the
        // caller passed in.
        std::vector<std::wstring> list{L"kept"};
        EXPECT_EQ(folder.DoGetFiles(c.folder, c.recursive, list, c.relative), 0);
        std::vector<std::wstring> expected{L"kept"};
        expected.insert(expected.end(), c.expected.begin(), c.expected.end());
        EXPECT_EQ(list, expected) << c.folder;
    }

    std::vector<std::wstring> folders;
    EXPECT_EQ(folder.DoGetFolders(L"", folders, true), 0);
    // Lookups ignore case, but the listing keeps "A" and "a" apart as the names spell them, so a
    // caller can get the same folder twice.
    EXPECT_EQ(folders, (std::vector<std::wstring>{L"A", L"a", L"b"}));
    folders.clear();
    folder.DoGetFolders(L"a", folders, false);
    EXPECT_EQ(folders, (std::vector<std::wstring>{L"A/Big"}));

    // A folder counts when it holds a sub-folder.
    EXPECT_TRUE(folder.DoIsFolder(L"a"));
    EXPECT_TRUE(folder.DoIsFolder(L"A"));
    EXPECT_TRUE(folder.DoIsFolder(L""));
    EXPECT_FALSE(folder.DoIsFolder(L"b"));
    EXPECT_FALSE(folder.DoIsFolder(L"c"));

    // Names stored with capitals are found too.
    for (const wchar_t* name : {L"button", L"Button", L"CAPITAL", L"a/X"})
        EXPECT_TRUE(folder.DoHasImage(name)) << name;
    // "a" is only a folder part of image names, and "buttons" merely starts with one; the whole
    // name has to match.
    EXPECT_FALSE(folder.DoHasImage(L"a"));
    EXPECT_FALSE(folder.DoHasImage(L"buttons"));
}

TEST(PsdFolder, ImagesAreFilesOfTheOwner)
{
    TempTree tree;
    WriteFolder("pic", R"(<Layers><Layer name="a/x"/><Layer name="packed" atlas="atlas.png"/></Layers>)");
    TempTree::Write("pic/a/x.png", "PNGDATA");
    file::PsdFolder folder(L"pic", file::FileManager::Instance());

    // The extensions are tried in order against files on disk. There is no "pic/a/x" and no
    // "pic/a/x.dds", so entry 2 with "a/x.png" is the first that exists.
    const wchar_t* const extensions[] = {L"", L".dds", L".png"};
    unsigned found = 99;
    std::unique_ptr<file::FileInfo> info(folder.CreateFileInfo(L"a/x", extensions, 3, &found));
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(found, 2u);
    EXPECT_EQ(info->GetName(), L"x");
    EXPECT_EQ(info->GetPath(), L"a/x.png");
    // Unlike a layer of a PsdFile, this is an ordinary file on disk, so it does not count as part
    // of a container.
    EXPECT_FALSE(info->IsContainerFile());
    EXPECT_EQ(ReadAll(info->Open()), "PNGDATA");

    // An atlas image, or no extension list: the name itself. A missing file: nothing.
    std::unique_ptr<file::FileInfo> packed(folder.CreateFileInfo(L"packed", extensions, 3, &found));
    ASSERT_NE(packed, nullptr);
    EXPECT_EQ(packed->GetPath(), L"packed");
    std::unique_ptr<file::FileInfo> bare(folder.CreateFileInfo(L"a/x"));
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(bare->GetPath(), L"a/x");
    const wchar_t* const jpg[] = {L".jpg"};
    EXPECT_EQ(folder.CreateFileInfo(L"a/x", jpg, 1, &found), nullptr);
    EXPECT_EQ(folder.CreateFileInfo(L"unknown"), nullptr);

    // "a/x" exists without its extension being given, while "packed", which has no file of its
    // own, does not, even though CreateFileInfo above accepts it.
    EXPECT_TRUE(folder.DoExists(L"a/x"));
    EXPECT_FALSE(folder.DoExists(L"packed"));
    // Open is given the name of the real file here, extension included, not the layer name.
    std::unique_ptr<base::Stream> direct(folder.Open(L"a/x.png"));
    EXPECT_NE(direct, nullptr);
}

TEST(ImageContainers, OpenedThroughTheFileManager)
{
    TempTree tree;
    file::RegisterImageContainers();
    WriteFolder("both", R"(<Layers><Layer name="f"/></Layers>)");
    CopyGenerated("picture_set.psd", "both.psd");
    CopyGenerated("picture_set.psd", "scene.psd");
    // Stored without an extension, so it can only be found by the bare path, after "plain.psd" has
    // turned out not to exist.
    CopyGenerated("nested_groups.psd", "plain");
    file::FileManager* files = file::FileManager::Instance();

    // A folder wins over a file of the same name; "<path>.psd" over "<path>".
    std::unique_ptr<ImageContainer> both(files->OpenImageContainer(L"both"));
    // The cast shows which kind of container was chosen. The image "f" is named only in the
    // folder's list, so finding it confirms that the folder won over both.psd.
    ASSERT_NE(dynamic_cast<file::PsdFolder*>(both.get()), nullptr);
    EXPECT_NE(both->GetImageInfo(L"f"), nullptr);
    std::unique_ptr<ImageContainer> scene(files->OpenImageContainer(L"scene"));
    ASSERT_NE(dynamic_cast<file::PsdFile*>(scene.get()), nullptr);
    // The container reports the path of the file that was found, not the shorter one that was
    // asked for.
    EXPECT_EQ(scene->GetPath(), L"scene.psd");
    EXPECT_EQ(scene->GetImageCount(), 8u);
    std::unique_ptr<ImageContainer> plain(files->OpenImageContainer(L"plain"));
    ASSERT_NE(plain, nullptr);
    // The same two images, "a/b/c" and "a/d", that the nested file gives when it is opened
    // directly.
    EXPECT_EQ(plain->GetImageCount(), 2u);
    EXPECT_EQ(files->OpenImageContainer(L"absent"), nullptr);
}

} // namespace
