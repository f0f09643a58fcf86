#pragma once

#include "Corvane/Core/Widget/Frame.h"

#include <string>

namespace widget
{

class DialogEffects;

// A frame shown and hidden through the effects its name is configured with. It is its own widget
// listener (with draw hooks) and the hit-test listener of its hit layer, so every press inside its
// hit rectangle stops at the dialog and activates it. The effects are a task of the frame
// manager's tree, not the dialog's; the two unlink each other.
class Dialog : public Frame, public WidgetListener, public WidgetHitTestListener
{
public:
    Dialog();
    ~Dialog() override;

    // Subclasses build their layers and widgets here; called before the dialog joins a frame manager.
    CVResultEnum Init() override { return CV_OK; }
    // When the show effect has ended, or at once without effects.
    virtual CVResultEnum OnShowFinished() { return CV_OK; }
    // Queues the removal from the frame manager, deleting the dialog when Close asked for it.
    virtual CVResultEnum DoClose();
    // The hide effect when there are effects (its end runs DoClose), else DoClose at once.
    virtual CVResultEnum Close(bool deleteOnClose);
    // Looks the effects up by name and starts them; a failed lookup is logged and the dialog shows
    // without effects.
    virtual CVResultEnum Show();
    virtual CVResultEnum ResetEffects();
    // Old effects are told to end; null runs OnShowFinished, new effects join the frame manager's
    // task tree and start showing.
    virtual CVResultEnum SetEffects(DialogEffects* effects);

    CVResultEnum OnRemovedFromFrame() override;
    CVResultEnum OnAddedToFrameManager() override;

    void SetName(const std::string& name) { m_name = name; }
    const std::string& GetName() const { return m_name; }
    DialogEffects* GetEffects() const { return m_effects; }
    bool IsDeleteOnClose() const { return m_deleteOnClose; }

private:
    friend class DialogEffects;

    CVResultEnum DoShow();
    CVResultEnum DropEffects();

    std::string m_name;
    DialogEffects* m_effects = nullptr;
    bool m_deleteOnClose = false;
};

// A full-screen frame with the hooks the game calls when it switches boards. Its own widget
// listener and the hit-test listener of its hit layer, so it catches every press inside its hit
// rectangle that no layer above takes.
class BaseBoard : public Frame, public WidgetListener, public WidgetHitTestListener
{
public:
    BaseBoard();

    CVResultEnum Init() override { return CV_OK; }
    virtual std::string GetName() { return {}; }
    virtual std::string GetMusicId() { return GetName(); }
    virtual std::string GetAmbientSoundsId() { return {}; }
    virtual CVResultEnum OnCompleteStartTransform() { return CV_OK; }
    virtual bool BoardTransformIsWait() { return false; }
    virtual CVResultEnum UnloadRes() { return CV_OK; }
};

} // namespace widget
