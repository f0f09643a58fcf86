#pragma once

// Widgets, frames and buttons whose notifications all go into one journal, so that a test compares
// the whole sequence of what was told to whom.

#include "Corvane/Core/Layer/RectHitLayer.h"
#include "Corvane/Core/Widget/Button.h"
#include "Corvane/Core/Widget/Frame.h"
#include "Corvane/Core/Widget/FrameManager.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace widget::test
{

struct Journal
{
    std::vector<std::string> lines;
    void Add(std::string line) { lines.push_back(std::move(line)); }
    // The entries so far, joined with " | ", and a fresh start.
    std::string Take()
    {
        std::string out;
        for (const std::string& l : lines)
            out += (out.empty() ? "" : " | ") + l;
        lines.clear();
        return out;
    }
};

inline std::string At(const math::Point3& p)
{
    char s[48];
    std::snprintf(s, sizeof s, "(%g,%g)", p.x, p.y);
    return s;
}

// Notes every widget notification and widget mouse event as "name:slot(args)" and answers the
// slot named in failOn with failWith. The captured release, move and drag keep their default work.
class Recorder : public WidgetListener, public WidgetHitTestListener
{
public:
    Recorder(Journal* journal, std::string name, Widget* owner)
        : WidgetHitTestListener(owner), journal(journal), name(std::move(name))
    {
    }

    CVResultEnum Update(float) override { return Note("update"); }
    CVResultEnum PreDraw(render::Graphics*, layer::Layer*) override { return Note("predraw"); }
    CVResultEnum PostDraw(render::Graphics*, layer::Layer*) override { return Note("postdraw"); }
    CVResultEnum OnAddedToFrame() override { return Note("frame+"); }
    CVResultEnum OnRemovedFromFrame() override { return Note("frame-"); }
    CVResultEnum OnAddedToFrameManager() override { return Note("fm+"); }
    CVResultEnum OnRemovedFromFrameManager() override { return Note("fm-"); }
    CVResultEnum OnSetOver(bool v) override { return Note("over", v); }
    CVResultEnum OnSetChildOver(bool v) override { return Note("childover", v); }
    CVResultEnum OnSetDisabled(bool v) override { return Note("disabled", v); }
    CVResultEnum OnKeyDown(input::KeyboardButton k) override { return Note("keydown", k); }
    CVResultEnum OnKeyUp(input::KeyboardButton k) override { return Note("keyup", k); }
    CVResultEnum OnKeyChar(wchar_t c) override { return Note("char", int(c)); }
    CVResultEnum OnCapturedMouseDown(const CaptureData&, const math::Point3& p, input::MouseButton b) override
    {
        return Note("cdown" + At(p), b);
    }
    CVResultEnum OnCapturedMouseUp(const CaptureData& c, const math::Point3& p, input::MouseButton b) override
    {
        if (const CVResultEnum r = Note("cup" + At(p), b); r != CV_OK)
            return r;
        return WidgetListener::OnCapturedMouseUp(c, p, b);
    }
    CVResultEnum OnCapturedMouseMove(const CaptureData& c, const math::Point3& p) override
    {
        if (const CVResultEnum r = Note("cmove" + At(p)); r != CV_OK)
            return r;
        return WidgetListener::OnCapturedMouseMove(c, p);
    }
    CVResultEnum OnCapturedMouseDrag(const CaptureData& c, const math::Point3& p) override
    {
        if (const CVResultEnum r = Note("cdrag" + At(p)); r != CV_OK)
            return r;
        return WidgetListener::OnCapturedMouseDrag(c, p);
    }
    CVResultEnum OnCapturedMouseWheel(const CaptureData&, const math::Point3& p, int16_t d) override
    {
        return Note("cwheel" + At(p), d);
    }

    CVResultEnum OnWidgetMouseDown(const math::Point3& p, input::MouseButton b) override
    {
        return Note("down" + At(p), b);
    }
    CVResultEnum OnWidgetMouseUp(const math::Point3& p, input::MouseButton b) override { return Note("up" + At(p), b); }
    CVResultEnum OnWidgetMouseDoubleClick(const math::Point3& p, input::MouseButton b) override
    {
        return Note("dbl" + At(p), b);
    }
    CVResultEnum OnWidgetMouseMove(const math::Point3& p) override { return Note("move" + At(p)); }
    CVResultEnum OnWidgetMouseDrag(const math::Point3& p) override { return Note("drag" + At(p)); }
    CVResultEnum OnWidgetMouseWheel(const math::Point3& p, int16_t d) override { return Note("wheel" + At(p), d); }

    Journal* journal;
    std::string name;
    std::string failOn;
    CVResultEnum failWith = CVResultEnum(7);
    // Runs after each note with the bare slot name, for listeners that act while they are told.
    std::function<void(const std::string&)> onNote;

private:
    CVResultEnum Note(const std::string& slot, int arg = -1)
    {
        journal->Add(name + ":" + slot + (arg >= 0 ? "(" + std::to_string(arg) + ")" : ""));
        const std::string bare = slot.substr(0, slot.find('('));
        if (onNote)
            onNote(bare);
        return bare == failOn ? failWith : CV_OK;
    }
};

// A widget shown through a rectangle hit layer of its own, placed at (x, y) in its parent's layer,
// heard by its recorder both as widget listener and as hit-test listener. Capturing ones take the
// mouse on a press.
struct Box
{
    Box(Journal* journal, std::string name, float x = 0, float y = 0, float w = 0, float h = 0)
        : recorder(journal, std::move(name), &widget)
    {
        auto* layer = new layer::RectHitLayer;
        layer->SetRect(0, 0, w, h);
        layer->SetPosition(x, y);
        widget.SetLayer(layer, true, false);
        widget.SetListener(&recorder, false);
        layer->SetHitTestListener(&recorder);
    }
    Widget widget;
    Recorder recorder;
};

// A frame heard by its recorder, noting its activation too; CatchInRect makes it catch what its
// hit rectangle covers, as dialogs and boards do.
class TestFrame : public Frame
{
public:
    TestFrame(Journal* journal, std::string name) : recorder(journal, std::move(name), this)
    {
        SetListener(&recorder, false);
    }
    ~TestFrame() override
    {
        if (deleted)
            ++*deleted;
    }
    CVResultEnum OnSetActive() override { return Note("active"); }
    CVResultEnum OnSetInactive() override { return Note("inactive"); }
    void CatchInRect(float x, float y, float w, float h)
    {
        SetHitRect(x, y, w, h);
        GetLayer()->SetHitTestListener(&recorder);
    }

    Recorder recorder;
    std::string failOn;
    int* deleted = nullptr;

private:
    CVResultEnum Note(const char* what)
    {
        recorder.journal->Add(recorder.name + ":" + what);
        return failOn == what ? CVResultEnum(7) : CV_OK;
    }
};

// A button over a rectangle hit layer, driven by a mediator that notes its state changes and can
// refuse them, with a listener and a callback that note the click.
struct TestButton : ButtonListener
{
    class Mediator : public ButtonMediator
    {
    public:
        CVResultEnum OnChangeButtonState(int state) override
        {
            journal->Add(name + ":state(" + std::to_string(state) + ")");
            return state == refuse ? CV_FAIL : CV_OK;
        }
        Journal* journal = nullptr;
        std::string name;
        int refuse = -1;
    };

    TestButton(Journal* journal, std::string name, float x, float y, float w, float h) : journal(journal), name(name)
    {
        auto* layer = new layer::RectHitLayer;
        layer->SetRect(0, 0, w, h);
        layer->SetPosition(x, y);
        button.SetLayer(layer, true, false);
        mediator.journal = journal;
        mediator.name = name;
        mediator.SetButton(&button, false);
        layer->SetHitTestListener(&mediator);
        button.SetButtonListener(this);
    }
    CVResultEnum OnButtonClick(Button* b) override
    {
        EXPECT_EQ(b, &button);
        journal->Add(name + ":click");
        return clickResult;
    }

    Journal* journal;
    std::string name;
    Button button;
    Mediator mediator;
    CVResultEnum clickResult = CV_OK;
};

} // namespace widget::test
