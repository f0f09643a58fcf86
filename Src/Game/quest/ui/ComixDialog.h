#pragma once

#include "Corvane/Core/Widget/Frame.h"
#include "Corvane/Core/Widget/Widget.h"

class GameServices;

// Told when the player has closed the comic page; the listener removes the frame.
class ComixDialogListener
{
public:
    virtual void OnComixDialogClosed() = 0;

protected:
    ~ComixDialogListener() = default;
};

// The comic page of an artefact over the whole screen; a click closes it. It shows the page's
// number until the comic pictures exist.
class ComixDialog : public widget::Frame, public widget::WidgetListener, public widget::WidgetHitTestListener
{
public:
    static constexpr int kFontSlot = 4;

    // Without services, those the game state holds.
    ComixDialog(ComixDialogListener* listener, int page, GameServices* services = nullptr);

    CVResultEnum Init() override;
    CVResultEnum PreDraw(render::Graphics* graphics, layer::Layer* layer) override;
    CVResultEnum OnWidgetMouseDown(const math::Point3& point, input::MouseButton button) override;

    // A listener going away first unhooks itself; the page then closes on its own.
    void SetComixListener(ComixDialogListener* listener) { m_listener = listener; }
    int GetPage() const { return m_page; }

private:
    ComixDialogListener* m_listener;
    GameServices* m_services;
    int m_page;
    bool m_closed = false;
};
