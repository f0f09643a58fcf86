// libFuzzer target: the input is a scene file, read over a fixed picture the way the game reads
// it; a scene that loads is summarised, its use targets and hints are built, and every state of
// every item is hit-tested, clicked, used on every item, measured, saved and restored; every field
// saves and reloads its state, reads each Field element of the input as a saved state, and takes
// pointer moves and presses; a close-up opens and closes.
#include "Corvane/Core/App/Application.h"
#include "Corvane/Core/Psd/ImageContainer.h"
#include "Src/Game/quest/Layer/QstField.h"
#include "Src/Game/quest/QstItem.h"
#include "Src/Game/quest/QstItemState.h"
#include "Src/Game/quest/QstScene.h"
#include "Src/Game/quest/QstSceneReport.h"
#include "Src/Game/quest/QstXmlElement.h"
#include "fuzz/FuzzSupport.h"

#include <tinyxml.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

app::Application* app::CreateApplication()
{
    return nullptr;
}

namespace
{

// Scenes are found by name below "data.dat/scenes/" of the current directory: the picture lies
// there for the whole run and goes at its end.
const char kPictureFolder[] = "data.dat/scenes/fuzz_scene";

void RemovePicture()
{
    std::error_code ec;
    std::filesystem::remove_all(kPictureFolder, ec);
}

void WritePicture()
{
    static const bool written = []
    {
        std::filesystem::create_directories(kPictureFolder);
        std::ofstream(std::string(kPictureFolder) + "/layers.xml")
            << "<Layers>"
               "<Layer name=\"main/bg\" x=\"0\" y=\"0\" width=\"1024\" height=\"768\" ind=\"0\"/>"
               "<Layer name=\"main/door\" x=\"100\" y=\"200\" width=\"50\" height=\"80\" ind=\"1\"/>"
               "<Layer name=\"main/door\" x=\"600\" y=\"200\" width=\"40\" height=\"60\" ind=\"2\"/>"
               "<Layer name=\"main/door_over01\" x=\"90\" y=\"190\" width=\"70\" height=\"100\" ind=\"3\"/>"
               "<Layer name=\"main/key\" x=\"300\" y=\"400\" width=\"10\" height=\"5\" ind=\"4\"/>"
               "<Layer name=\"main/lamp\" x=\"20\" y=\"30\" width=\"8\" height=\"8\" ind=\"5\"/>"
               "<Layer name=\"main/lamp_light_light_light\" x=\"18\" y=\"28\" width=\"12\" height=\"12\" "
               "ind=\"6\"/>"
               "<Layer name=\"main/_shadow\" x=\"10\" y=\"10\" width=\"30\" height=\"30\" ind=\"7\"/>"
               "<Layer name=\"main/window_fx\" x=\"60\" y=\"80\" width=\"200\" height=\"160\" ind=\"8\"/>"
               "<Layer name=\"main/marker_hide\" x=\"0\" y=\"0\" width=\"16\" height=\"16\" ind=\"9\"/>"
               "<Layer name=\"main/sea\" x=\"0\" y=\"500\" width=\"1024\" height=\"268\" ind=\"10\"/>"
               "<Layer name=\"box/back\" x=\"262\" y=\"134\" width=\"500\" height=\"500\" ind=\"11\"/>"
               "<Layer name=\"box/lid\" x=\"400\" y=\"300\" width=\"200\" height=\"120\" ind=\"12\"/>"
               "</Layers>";
        file::RegisterImageContainers();
        std::atexit(RemovePicture);
        return true;
    }();
    (void)written;
}

// The item's saved state, read back into it.
void SaveAndRestore(Sexy::QstItem& item)
{
    Sexy::QstXmlElement writer("Item", {});
    item.SaveToProfile(writer);
    std::unique_ptr<TiXmlElement> saved(writer.GetElement());
    if (saved)
        item.LoadFromProfile(Sexy::QstXmlElement(saved.get(), {}));
}

// Every field saved and read back, then read from each Field element of the input as if it were a
// saved state; the pointer moved, pressed and released over a few places of it.
void ExerciseFields(Sexy::QstScene& scene, const uint8_t* data, size_t size)
{
    scene.LoadResources();
    TiXmlDocument input;
    input.Parse(std::string(reinterpret_cast<const char*>(data), size).c_str());
    const TiXmlElement* root = input.RootElement();
    for (auto& [name, field] : scene.m_fields)
    {
        Sexy::QstXmlElement writer("Field", {});
        field->SaveToProfile(writer);
        std::unique_ptr<TiXmlElement> saved(writer.GetElement());
        if (saved)
            field->LoadFromProfile(Sexy::QstXmlElement(saved.get(), {}));
        for (const TiXmlElement* e = root ? root->FirstChildElement("Field") : nullptr; e;
             e = e->NextSiblingElement("Field"))
            field->LoadFromProfile(Sexy::QstXmlElement(const_cast<TiXmlElement*>(e), {}));
        for (const auto& [x, y] : {std::pair{0, 0}, {125, 240}, {302, 402}, {500, 300}, {-5, 9999}})
        {
            field->MouseMove(x, y);
            field->MouseDown(x, y, 0, 1);
            field->MouseUp(x, y, 0, 1);
        }
        field->Update(1.0f / 60);
    }
    scene.AddPopupField(L"box", false, true);
    scene.UpdatePopupFields(1.0f / 60);
    scene.RemoveAllPopups();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    WritePicture();
    fuzz::WriteInput("scene.xml", data, size);
    Sexy::QstScene scene(L"fuzz_scene");
    scene.m_filePath = fuzz::WidePath("scene.xml");
    if (!scene.Init())
        return 0;
    Sexy::DescribeScene(scene);
    scene.MarkUseTargets();
    scene.RelocalizeHints();
    std::vector<Sexy::QstItem*> items;
    for (auto& [name, item] : scene.m_items)
        items.push_back(item.get());
    for (Sexy::QstItem* item : items)
    {
        std::vector<std::wstring> states;
        item->GetStateNames(states);
        for (const std::wstring& name : states)
        {
            Sexy::QstItemState* state = item->GetState(name);
            if (!state)
                continue;
            std::wstring text, target;
            bool force = false, third = false;
            state->HitTest(text, &target, &force, &third);
            state->GetBRect();
            std::vector<Sexy::STargetItem> targets;
            state->GetTargetItems(targets);
            for (Sexy::QstItem* other : items)
            {
                state->UseItem(other->GetFullName(), other->GetStateName());
                state->IsHaveUseFor(other->GetFullName(), other->GetStateName());
            }
            state->Click();
            item->SetState(name, false);
        }
        item->GetTargetItems();
        SaveAndRestore(*item);
    }
    ExerciseFields(scene, data, size);
    return 0;
}
