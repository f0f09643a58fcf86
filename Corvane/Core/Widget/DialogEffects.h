#pragma once

#include "Corvane/Core/Base/Result.h"
#include "Corvane/Core/Base/Singletone.h"
#include "Corvane/Core/Base/Task.h"
#include "Corvane/Core/Resource/ResPtr.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace tinyxml2
{
class XMLElement;
}

namespace animation
{
class AnimData;
class LayerAnim;
} // namespace animation

namespace render
{
class Render;
}

namespace widget
{

class Dialog;
class DialogAnimEffectsData;

// The show and hide animation of one dialog: a task that the dialog hands to its frame manager's
// task tree, which owns and deletes it. Dialog and effects unlink each other: the dialog tells the
// effects when it goes (OnDialogDeleted ends the task), the effects' destructor clears the
// dialog's pointer to them.
class DialogEffects : public base::Task
{
public:
    DialogEffects() : base::Task(true, false, true, false) {}
    ~DialogEffects() override;

    virtual CVResultEnum InitEffects(Dialog* dialog)
    {
        m_dialog = dialog;
        return CV_OK;
    }
    virtual CVResultEnum StartShow() = 0;
    // The end of the hide animation closes the dialog (Dialog::DoClose).
    virtual CVResultEnum StartHide() = 0;
    // Ends the task; the dialog is not called again.
    virtual CVResultEnum OnDialogDeleted();

    Dialog* GetDialog() const { return m_dialog; }

protected:
    Dialog* m_dialog = nullptr;
};

// The effects of one dialog as a keyframe animation of its widget layer: the one object of the
// show data plays when the dialog joins the frame manager, the one object of the hide data when it
// closes; the end of the hide closes the dialog.
class DialogAnimEffects : public DialogEffects
{
public:
    enum EState : int
    {
        STATE_NONE = 0,
        STATE_SHOWING = 1,
        STATE_SHOWN = 2,
        STATE_HIDING = 3,
        STATE_HIDDEN = 4,
    };

    DialogAnimEffects();
    ~DialogAnimEffects() override;

    // Set up only through SetEffectsData.
    CVResultEnum InitEffects(Dialog* dialog) override;
    // 1 unless both animations hold exactly one object.
    virtual CVResultEnum SetEffectsData(Dialog* dialog, const DialogAnimEffectsData* data);
    CVResultEnum StartShow() override;
    // During the show the hide is only remembered; it starts when the show has ended.
    CVResultEnum StartHide() override;

    int GetState() const { return m_state; }
    bool IsHideRequested() const { return m_hideRequested; }
    bool IsPlaying() const { return m_anim != nullptr; }
    float GetTime() const { return m_time; }
    const resource::ResPtr<animation::AnimData>& GetShowData() const { return m_show; }
    const resource::ResPtr<animation::AnimData>& GetHideData() const { return m_hide; }

protected:
    CVResultEnum DoUpdate(float dt) override;

private:
    CVResultEnum Start(const resource::ResPtr<animation::AnimData>& data, EState state);
    void StopAnim();

    resource::ResPtr<animation::AnimData> m_show;
    resource::ResPtr<animation::AnimData> m_hide;
    int m_state = STATE_NONE;
    animation::LayerAnim* m_anim = nullptr;
    float m_time = 0.0f;
    float m_endTime = 0.0f;
    bool m_hideRequested = false;
};

// One configured kind of effects, which makes the effects of a dialog.
class DialogEffectsData
{
public:
    virtual ~DialogEffectsData() = default;
    virtual CVResultEnum Init(const tinyxml2::XMLElement* element) = 0;
    virtual CVResultEnum CreateEffects(Dialog* dialog, DialogEffects** out) = 0;
};

// The "Anim" element: the resource names of the show and hide animations, loaded at once and
// shared by every dialog when preload is present.
class DialogAnimEffectsData : public DialogEffectsData
{
public:
    DialogAnimEffectsData();
    ~DialogAnimEffectsData() override;

    // 1 when show_anim_data or hide_anim_data is missing; with preload the loads' first error.
    CVResultEnum Init(const tinyxml2::XMLElement* element) override;
    CVResultEnum CreateEffects(Dialog* dialog, DialogEffects** out) override;

    // The named animation data into the handle, loaded with the effects manager's renderer; 1 when
    // the resource cannot be had, else the load's result.
    static CVResultEnum LoadAnimData(const std::wstring& name, resource::ResPtr<animation::AnimData>& handle);

    std::wstring showAnimName;
    std::wstring hideAnimName;
    resource::ResPtr<animation::AnimData> show;
    resource::ResPtr<animation::AnimData> hide;
    bool preload = false;
};

class DialogEffectsDataCreatorBase
{
public:
    virtual ~DialogEffectsDataCreatorBase() = default;
    // A new data object, owned by the caller.
    virtual DialogEffectsData* CreateEffectsData() = 0;
};

template <class T> class DialogEffectsDataCreator : public DialogEffectsDataCreatorBase
{
public:
    DialogEffectsData* CreateEffectsData() override { return new T; }
};

// Which dialog shows with which effects, read from the game configuration's DialogEffects
// element. The tags of its Data children name registered creators; "Anim" is registered.
// The dialogs and the game's configuration loading call it, on the main thread only.
class DialogEffectsManager : public base::Singletone<DialogEffectsManager>
{
public:
    DialogEffectsManager();
    ~DialogEffectsManager() override;

    // Preloaded animations are resources: released before the resource manager goes.
    std::vector<base::SingletoneBase*> GetDependedList() override;

    // 0 when inserted, 1 when the tag is taken.
    template <class T> CVResultEnum RegisterEffectsDataCreator(const std::string& tag)
    {
        return m_dataCreators.emplace(tag, std::make_unique<DialogEffectsDataCreator<T>>()).second ? CV_OK
                                                                                                    : CV_FAIL;
    }

    // Stops at the first bad entry, which is logged and returned; the entries before it stay.
    CVResultEnum LoadFromXml(const tinyxml2::XMLElement* element);
    // Effects made for the dialog, or null (and 0) when its name lists none; 1 when its effects
    // name has no data.
    CVResultEnum CreateDialogEffects(Dialog* dialog, DialogEffects** out);

    // Entries as the configuration makes them; a name already there is refused with 1.
    CVResultEnum AddEffectsData(const std::string& effectsName, std::unique_ptr<DialogEffectsData> data);
    CVResultEnum AssignEffects(const std::string& dialogName, const std::string& effectsName);
    const DialogEffectsData* FindEffectsData(const std::string& effectsName) const;
    const std::map<std::string, std::string>& GetDialogEffects() const { return m_dialogEffects; }

    // The renderer the animation data loads its mesh textures with (the application's).
    void SetRender(render::Render* render) { m_render = render; }
    render::Render* GetRender() const { return m_render; }

private:
    CVResultEnum LoadData(const tinyxml2::XMLElement* data);
    CVResultEnum LoadDialogs(const tinyxml2::XMLElement* dialogs);

    std::map<std::string, std::unique_ptr<DialogEffectsDataCreatorBase>> m_dataCreators;
    std::map<std::string, std::unique_ptr<DialogEffectsData>> m_effectsData;
    std::map<std::string, std::string> m_dialogEffects;
    render::Render* m_render = nullptr;
};

} // namespace widget
