/*
 * Plays keyframe animations on a dialog's layer and picks them from configuration. Loading fills
 * two maps, effects name to data and dialog name to effects name; CreateDialogEffects follows the
 * second into the first and lets the data object build the task. The task's DoUpdate then advances
 * the time, and at the end of the show or the hide it calls back into the dialog. Creators must be
 * registered before the configuration that uses their tags is loaded.
 */
#include "Corvane/Core/Widget/DialogEffects.h"

#include "Corvane/Core/Animation/AnimController.h"
#include "Corvane/Core/Animation/AnimData.h"
#include "Corvane/Core/Base/Log.h"
#include "Corvane/Core/Base/StringConv.h"
#include "Corvane/Core/Resource/ResourceManager.h"
#include "Corvane/Core/Widget/Dialog.h"

#include <tinyxml2.h>

namespace widget
{

// [SECTION] DialogEffects

DialogEffects::~DialogEffects()
{
    // A dialog that already points at other effects keeps them; just a link to this object is
    // cleared.
    if (m_dialog && m_dialog->m_effects == this)
        m_dialog->m_effects = nullptr;
}

CVResultEnum DialogEffects::OnDialogDeleted()
{
    Shutdown();
    m_dialog = nullptr;
    return CV_OK;
}

// [SECTION] DialogAnimEffects

DialogAnimEffects::DialogAnimEffects() = default;

DialogAnimEffects::~DialogAnimEffects()
{
    StopAnim();
}

CVResultEnum DialogAnimEffects::InitEffects(Dialog* /*dialog*/)
{
    return CV_FAIL;
}

CVResultEnum DialogAnimEffects::SetEffectsData(Dialog* dialog, const DialogAnimEffectsData* data)
{
    // Set before the loads can fail. That does no harm: the dialog does not point at this object
    // yet, so the destructor leaves the dialog's pointer alone.
    m_dialog = dialog;
    if (data->preload)
    {
        m_show = data->show;
        m_hide = data->hide;
    }
    else
    {
        // Without preload the names are resolved for each dialog when its effects are made, so a
        // bad name is found at show time and not while the configuration is read.
        if (const CVResultEnum r = DialogAnimEffectsData::LoadAnimData(data->showAnimName, m_show))
            return r;
        if (const CVResultEnum r = DialogAnimEffectsData::LoadAnimData(data->hideAnimName, m_hide))
            return r;
    }
    // The one object's envelopes are the dialog's; a scene of several has no meaning here.
    const auto single = [](const resource::ResPtr<animation::AnimData>& anim) {
        return anim && anim->GetObjectCount() == 1;
    };
    // A show of one object with a hide of two gives CV_FAIL, and the dialog then appears without
    // effects.
    return single(m_show) && single(m_hide) ? CV_OK : CV_FAIL;
}

void DialogAnimEffects::StopAnim()
{
    // Deleting null does nothing, so this may be called when no animation is playing.
    delete m_anim;
    m_anim = nullptr;
}

CVResultEnum DialogAnimEffects::Start(const resource::ResPtr<animation::AnimData>& data, EState state)
{
    // A new start replaces whatever was playing.
    StopAnim();
    // A refused start leaves no animation playing, but the state keeps its old value.
    if (!m_dialog || !data || data->GetObjectCount() == 0)
        return CV_FAIL;
    m_anim = new animation::LayerAnim(m_dialog->GetLayer(), data->GetObject(0));
    // Playing begins at the data's own start time, not at zero: with a start of 0.5 and an end of
    // 1.5, updates adding up to 1.0 finish it.
    m_time = data->GetStartTime();
    m_endTime = data->GetEndTime();
    m_state = state;
    // The dialog takes the first pose at once, before its first draw.
    return m_anim->Apply(m_time);
}

CVResultEnum DialogAnimEffects::StartShow()
{
    return Start(m_show, STATE_SHOWING);
}

CVResultEnum DialogAnimEffects::StartHide()
{
    // A hide must not cut the show short, so OnShowFinished still runs before the dialog closes. A
    // call while the hide is playing starts the hide again from its beginning.
    if (m_state == STATE_SHOWING)
    {
        m_hideRequested = true;
        return CV_OK;
    }
    return Start(m_hide, STATE_HIDING);
}

CVResultEnum DialogAnimEffects::DoUpdate(float dt)
{
    // Without an animation (nothing started, or the end reached) there is nothing to apply.
    if ((m_state != STATE_SHOWING && m_state != STATE_HIDING) || !m_anim)
        return CV_OK;
    m_time += dt;
    // The time is clamped so that the final pose is exact: at 0.95 with an end of 1.0, a step of
    // 0.1 gives 1.05 and the pose for 1.0 is applied.
    const bool ended = m_time >= m_endTime;
    if (ended)
        m_time = m_endTime;
    if (const CVResultEnum r = m_anim->Apply(m_time))
        return r;
    if (!ended)
        return CV_OK;
    // The finished animation goes before the dialog is called. OnShowFinished may call Close,
    // which starts the hide and sets m_anim again; stopping afterwards would delete that new
    // animation.
    StopAnim();

    if (m_state == STATE_SHOWING)
    {
        // The show has ended even when the dialog's hook fails, so a later Close still hides it.
        m_state = STATE_SHOWN;
        if (const CVResultEnum r = m_dialog ? m_dialog->OnShowFinished() : CV_OK)
            return r;
        if (m_hideRequested)
        {
            m_hideRequested = false;
            return StartHide();
        }
        return CV_OK;
    }
    m_state = STATE_HIDDEN;
    // The result is kept so that the task ends even when the close fails. The base DoClose queues
    // the removal, so the dialog is not deleted inside this call.
    const CVResultEnum r = m_dialog ? m_dialog->DoClose() : CV_OK;
    Shutdown();
    return r;
}

// [SECTION] DialogAnimEffectsData

DialogAnimEffectsData::DialogAnimEffectsData() = default;
DialogAnimEffectsData::~DialogAnimEffectsData() = default;

CVResultEnum DialogAnimEffectsData::Init(const tinyxml2::XMLElement* element)
{
    // Reads one required attribute as UTF-8 into out; a missing one is logged with its line and
    // leaves out untouched.
    const auto read = [element](const char* attribute, std::wstring& out) {
        const char* value = element->Attribute(attribute);
        if (!value)
        {
            CV_LOG_ERROR(L"Dialog effects: line %d: '%s' has no attribute '%s'", element->GetLineNum(),
                         std::string(element->Name()), std::string(attribute));
            return false;
        }
        out = base::StringToWString(value, base::STRING_MODE_UTF8);
        return true;
    };
    // The show name is kept even when the hide name is missing.
    if (!read("show_anim_data", showAnimName) || !read("hide_anim_data", hideAnimName))
        return CV_FAIL;
    // Its presence counts, whatever the value.
    preload = element->Attribute("preload") != nullptr;
    // Without preload the names are not checked here; SetEffectsData loads them when a dialog
    // needs them.
    if (!preload)
        return CV_OK;
    for (auto [name, handle] : {std::pair{&showAnimName, &show}, std::pair{&hideAnimName, &hide}})
    {
        if (const CVResultEnum r = LoadAnimData(*name, *handle))
        {
            CV_LOG_ERROR(L"Dialog effects: the animation '%s' cannot be loaded (code %d)", *name, int(r));
            return r;
        }
    }
    return CV_OK;
}

CVResultEnum DialogAnimEffectsData::CreateEffects(Dialog* dialog, DialogEffects** out)
{
    // Held by a unique_ptr so that a failed setup deletes the effects; out is written on success
    // alone.
    auto effects = std::make_unique<DialogAnimEffects>();
    if (const CVResultEnum r = effects->SetEffectsData(dialog, this))
        return r;
    *out = effects.release();
    return CV_OK;
}

CVResultEnum DialogAnimEffectsData::LoadAnimData(const std::wstring& name, resource::ResPtr<animation::AnimData>& handle)
{
    handle = resource::ResourceManager::Instance()->Get<animation::AnimData>(name);
    if (!handle)
        return CV_FAIL;
    // The renderer must be set before the load that uses it, so SetRender has to be called before
    // a configuration with preloaded entries is read. Data that is already loaded is not loaded
    // again.
    handle->SetRender(DialogEffectsManager::Instance()->GetRender());
    return handle->IsLoaded() ? CV_OK : handle->Load();
}

// [SECTION] DialogEffectsManager

DialogEffectsManager::DialogEffectsManager()
{
    // The tag is compared with the element names under Data, so it must match them exactly, case
    // included.
    RegisterEffectsDataCreator<DialogAnimEffectsData>("Anim");
}

DialogEffectsManager::~DialogEffectsManager() = default;

std::vector<base::SingletoneBase*> DialogEffectsManager::GetDependedList()
{
    return {resource::ResourceManager::Instance()};
}

CVResultEnum DialogEffectsManager::LoadData(const tinyxml2::XMLElement* data)
{
    for (const tinyxml2::XMLElement* e = data->FirstChildElement(); e; e = e->NextSiblingElement())
    {
        const auto creator = m_dataCreators.find(e->Name());
        if (creator == m_dataCreators.end())
        {
            CV_LOG_ERROR(L"Dialog effects: line %d: no kind of effects is called '%s'", e->GetLineNum(),
                         std::string(e->Name()));
            return CV_FAIL;
        }
        const char* name = e->Attribute("name");
        if (!name)
        {
            CV_LOG_ERROR(L"Dialog effects: line %d: '%s' has no attribute 'name'", e->GetLineNum(),
                         std::string(e->Name()));
            return CV_FAIL;
        }
        // Owned from here on, so that the error returns below free it.
        std::unique_ptr<DialogEffectsData> object(creator->second->CreateEffectsData());
        if (const CVResultEnum r = object->Init(e))
        {
            CV_LOG_ERROR(L"Dialog effects: line %d: '%s' named '%s' cannot be read (code %d)", e->GetLineNum(),
                         std::string(e->Name()), std::string(name), int(r));
            return r;
        }
        // The first entry with a name wins; the refused object is destroyed with the call.
        if (AddEffectsData(name, std::move(object)))
        {
            CV_LOG_ERROR(L"Dialog effects: line %d: the effects name '%s' is used twice", e->GetLineNum(),
                         std::string(name));
            return CV_FAIL;
        }
    }
    return CV_OK;
}

// The tag of each child is the dialog's name, as Dialog::GetName returns it. The effects name is
// not looked up here, so one without data shows up as a CV_FAIL when that dialog is shown.
CVResultEnum DialogEffectsManager::LoadDialogs(const tinyxml2::XMLElement* dialogs)
{
    for (const tinyxml2::XMLElement* e = dialogs->FirstChildElement(); e; e = e->NextSiblingElement())
    {
        const char* effects = e->Attribute("effects");
        if (!effects)
        {
            CV_LOG_ERROR(L"Dialog effects: line %d: dialog '%s' has no attribute 'effects'", e->GetLineNum(),
                         std::string(e->Name()));
            return CV_FAIL;
        }
        if (AssignEffects(e->Name(), effects))
        {
            CV_LOG_ERROR(L"Dialog effects: line %d: dialog '%s' is listed twice", e->GetLineNum(),
                         std::string(e->Name()));
            return CV_FAIL;
        }
    }
    return CV_OK;
}

CVResultEnum DialogEffectsManager::LoadFromXml(const tinyxml2::XMLElement* element)
{
    // Both sections are optional, and an error in Data keeps Dialogs from being read.
    if (const tinyxml2::XMLElement* data = element->FirstChildElement("Data"))
        if (const CVResultEnum r = LoadData(data))
            return r;
    if (const tinyxml2::XMLElement* dialogs = element->FirstChildElement("Dialogs"))
        return LoadDialogs(dialogs);
    return CV_OK;
}

CVResultEnum DialogEffectsManager::CreateDialogEffects(Dialog* dialog, DialogEffects** out)
{
    // Being unlisted is normal and gives no effects; being listed under a name that has no data is
    // an error. The caller can tell the two apart by the result alone.
    const auto listed = m_dialogEffects.find(dialog->GetName());
    if (listed == m_dialogEffects.end())
    {
        *out = nullptr;
        return CV_OK;
    }
    const auto data = m_effectsData.find(listed->second);
    if (data == m_effectsData.end())
        return CV_FAIL;
    return data->second->CreateEffects(dialog, out);
}

CVResultEnum DialogEffectsManager::AddEffectsData(const std::string& effectsName,
                                                  std::unique_ptr<DialogEffectsData> data)
{
    return m_effectsData.emplace(effectsName, std::move(data)).second ? CV_OK : CV_FAIL;
}

CVResultEnum DialogEffectsManager::AssignEffects(const std::string& dialogName, const std::string& effectsName)
{
    return m_dialogEffects.emplace(dialogName, effectsName).second ? CV_OK : CV_FAIL;
}

const DialogEffectsData* DialogEffectsManager::FindEffectsData(const std::string& effectsName) const
{
    const auto it = m_effectsData.find(effectsName);
    return it == m_effectsData.end() ? nullptr : it->second.get();
}

} // namespace widget
