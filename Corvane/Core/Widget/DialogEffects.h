#pragma once

#include "Corvane/Core/Base/Result.h"
#include "Corvane/Core/Base/Singletone.h"
#include "Corvane/Core/Base/Task.h"

#include <map>
#include <memory>
#include <string>

namespace tinyxml2
{
class XMLElement;
}

namespace widget
{

class Dialog;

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

// One configured kind of effects, which makes the effects of a dialog.
class DialogEffectsData
{
public:
    virtual ~DialogEffectsData() = default;
    virtual CVResultEnum Init(const tinyxml2::XMLElement* element) = 0;
    virtual CVResultEnum CreateEffects(Dialog* dialog, DialogEffects** out) = 0;
};

// Which dialog shows with which effects, read from the game configuration. Until the effects are
// read from it, no dialog is listed and every lookup answers "none".
class DialogEffectsManager : public base::Singletone<DialogEffectsManager>
{
public:
    DialogEffectsManager() = default;
    ~DialogEffectsManager() override = default;

    // The DialogEffects element of the configuration.
    CVResultEnum LoadFromXml(const tinyxml2::XMLElement* element);
    // Effects made for the dialog, or null (and 0) when its name lists none; 1 when its effects
    // name has no data.
    CVResultEnum CreateDialogEffects(Dialog* dialog, DialogEffects** out);

    // Entries as the configuration makes them; a name already there is refused with 1.
    CVResultEnum AddEffectsData(const std::string& effectsName, std::unique_ptr<DialogEffectsData> data);
    CVResultEnum AssignEffects(const std::string& dialogName, const std::string& effectsName);

private:
    std::map<std::string, std::unique_ptr<DialogEffectsData>> m_effectsData;
    std::map<std::string, std::string> m_dialogEffects;
};

} // namespace widget
