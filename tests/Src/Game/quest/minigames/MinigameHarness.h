#pragma once

// Builds one puzzle through the real factory from a Field snippet over a small generated picture
// (its layers under the field's mask "mg/"), opens it, and drives frames and the mouse; the sounds
// asked of the sound table and the runs of the win group are recorded.

#include "QuestTest.h"

#include "Src/Game/app/SoundTable.h"
#include "Src/Game/progress/GameControllerCommon.h"
#include "Src/Game/quest/Layer/QstFieldMinigame.h"
#include "Corvane/Core/Render/Graphics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace minigame_test
{

using test::LayerRow;

// The board the close-up lies on: every test press is inside its rectangle.
constexpr int kBoardWidth = 1024;
constexpr int kBoardHeight = 768;

class MinigameTest : public quest_test::QuestTest
{
protected:
    MinigameTest()
    {
        Sexy::GameControllerCommon::Instance()->DeletePictureSets();
        EXPECT_TRUE(test::WriteLayerFolder("data.dat/gui/interface_final",
                                           {{"closeup_frame/frame", 0, 0, 600, 400, 0},
                                            {"closeup_frame/close/in", 2000, 2000, 40, 30, 1},
                                            {"closeup_frame/close/ac", 2000, 2000, 40, 30, 2}}));
        SoundTable::Instance()->onPlay = [this](const std::wstring& name) { sounds.push_back(name); };
    }
    ~MinigameTest() override
    {
        SoundTable::Instance()->onPlay = nullptr;
        if (field)
            field->ReleaseResources();
        scene.reset();
        Sexy::GameControllerCommon::Instance()->DeletePictureSets();
    }

    // The pieces' rows, names relative to the mask; the field's back layer (the whole board) goes
    // under them. Attributes are added to the Field element; onWin false leaves out its OnWin.
    Sexy::QstFieldMinigame* Build(const std::string& type, std::vector<LayerRow> pieces,
                                  const std::string& attributes = "", bool onWin = true)
    {
        if (field)
            field->ReleaseResources();
        field = nullptr;
        scene.reset();
        std::vector<LayerRow> rows = {{"main/bg", 0, 0, kBoardWidth, kBoardHeight, 0},
                                      {"mg/back", 0, 0, kBoardWidth, kBoardHeight, 1, 0xFF202020u}};
        for (LayerRow& piece : pieces)
        {
            piece.name = "mg/" + piece.name;
            piece.ind = int(rows.size());
            rows.push_back(piece);
        }
        WritePicture("room", rows);
        WriteScene("room", "<Scene ambient_sounds=\"x\"><Field name=\"main\" mask=\"main/\"/>"
                           "<Field name=\"mg\" mask=\"mg/\" type=\"" +
                               type + "\" " + attributes + ">" + (onWin ? "<OnWin><Fake/></OnWin>" : "") +
                               "</Field></Scene>");
        scene = std::make_unique<quest_test::RunRecordingScene>(L"room");
        EXPECT_TRUE(scene->Init()) << scene->GetLoadError();
        field = dynamic_cast<Sexy::QstFieldMinigame*>(scene->GetField(L"mg"));
        if (!field)
            return nullptr;
        scene->AddPopupField(L"mg", false, true);
        field->LoadResources();
        field->Show();
        Frames(40); // fully faded in
        sounds.clear();
        return field;
    }
    template <class Puzzle> Puzzle* BuildAs(const std::string& type, std::vector<LayerRow> pieces)
    {
        auto* puzzle = dynamic_cast<Puzzle*>(Build(type, std::move(pieces)));
        EXPECT_NE(puzzle, nullptr) << type;
        return puzzle;
    }

    void Frames(int count, float dt = 1.0f / 60)
    {
        for (int i = 0; i < count; ++i)
            field->Update(dt);
    }
    void Seconds(float seconds) { Frames(int(seconds * 60.0f + 0.5f)); }
    bool Click(int x, int y)
    {
        field->MouseMove(x, y);
        const bool result = field->MouseDown(x, y, 1, 1);
        field->MouseUp(x, y, 1, 1);
        return result;
    }
    void Drag(int fromX, int fromY, int toX, int toY)
    {
        field->MouseMove(fromX, fromY);
        field->MouseDown(fromX, fromY, 1, 1);
        field->MouseDrag((fromX + toX) / 2, (fromY + toY) / 2);
        field->MouseDrag(toX, toY);
        field->MouseUp(toX, toY, 1, 1);
    }

    // Runs of the field's win group so far.
    int Wins() const { return int(std::count(scene->runs.begin(), scene->runs.end(), std::wstring(L"mg_OnWin"))); }
    int Plays(const std::wstring& name) const { return int(std::count(sounds.begin(), sounds.end(), name)); }
    bool Logged(const std::wstring& part) const
    {
        return std::any_of(m_log.entries.begin(), m_log.entries.end(),
                           [&](const std::wstring& line) { return line.find(part) != std::wstring::npos; });
    }
    // The boxes of one drawn frame of the field.
    std::vector<std::vector<int>> Drawn()
    {
        quest_test::Frame([&](render::Graphics& g) { field->Draw(&g); });
        return quest_test::DrawnBoxes();
    }
    static bool Has(const std::vector<std::vector<int>>& boxes, int l, int t, int r, int b)
    {
        return std::find(boxes.begin(), boxes.end(), std::vector<int>{l, t, r, b}) != boxes.end();
    }

    std::unique_ptr<quest_test::RunRecordingScene> scene;
    Sexy::QstFieldMinigame* field = nullptr;
    std::vector<std::wstring> sounds;
};

} // namespace minigame_test
