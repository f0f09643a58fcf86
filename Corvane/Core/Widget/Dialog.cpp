/*
 * Starts and ends a dialog's effects as it joins, closes or leaves its frame manager. Joining
 * looks the effects up and hands them to the manager as a task; Close either starts their hide or
 * asks for the removal directly. A dialog without effects takes the same path with a null pointer,
 * so OnShowFinished runs at once.
 */
#include "Corvane/Core/Widget/Dialog.h"

#include "Corvane/Core/Base/Log.h"
#include "Corvane/Core/Layer/RectHitLayer.h"
#include "Corvane/Core/Widget/DialogEffects.h"
#include "Corvane/Core/Widget/FrameManager.h"

namespace widget
{

Dialog::Dialog() : WidgetHitTestListener(this)
{
    SetListener(this, true);
    if (layer::RectHitLayer* hit = GetHitLayer())
        hit->SetHitTestListener(this);
}

Dialog::~Dialog()
{
    // The effects may still be in the manager's task tree after the dialog is gone, so they are
    // unlinked here.
    if (m_effects)
        m_effects->OnDialogDeleted();
    m_effects = nullptr;
}

CVResultEnum Dialog::DoClose()
{
    FrameManager* manager = GetFrameManager();
    return manager ? manager->RemoveFrame(this, m_deleteOnClose, true) : CV_FAIL;
}

CVResultEnum Dialog::Close(bool deleteOnClose)
{
    // Stored first, because DoClose reads it, perhaps much later when the hide ends.
    m_deleteOnClose = deleteOnClose;
    return m_effects ? m_effects->StartHide() : DoClose();
}

CVResultEnum Dialog::DoShow()
{
    DialogEffects* effects = nullptr;
    if (!m_name.empty())
    {
        if (const CVResultEnum r = DialogEffectsManager::Instance()->CreateDialogEffects(this, &effects); r != CV_OK)
        {
            // Left without effects and without OnShowFinished, a dialog that disables its widgets
            // while an effect runs would stay disabled for ever: it shows at once instead.
            CV_LOG_ERROR(L"Dialog '%s': its effects could not be made (code %d); shown without them\n", m_name,
                         int(r));
            effects = nullptr;
        }
    }
    return SetEffects(effects);
}

CVResultEnum Dialog::Show()
{
    return DoShow();
}

CVResultEnum Dialog::DropEffects()
{
    DialogEffects* effects = m_effects;
    m_effects = nullptr;
    return effects ? effects->OnDialogDeleted() : CV_OK;
}

CVResultEnum Dialog::ResetEffects()
{
    return DropEffects();
}

CVResultEnum Dialog::SetEffects(DialogEffects* effects)
{
    if (const CVResultEnum r = DropEffects(); r != CV_OK)
        return r;
    m_effects = effects;
    if (!effects)
        return OnShowFinished();
    FrameManager* manager = GetFrameManager();
    // DropEffects unlinks both sides before the delete.
    if (!manager)
    {
        // Nobody would run or delete the task.
        DropEffects();
        delete effects;
        return OnShowFinished();
    }
    // The task is handed over before it starts, so the tree owns it even when StartShow fails.
    manager->AddTask(effects);
    return effects->StartShow();
}

CVResultEnum Dialog::OnRemovedFromFrame()
{
    return DropEffects();
}

CVResultEnum Dialog::OnAddedToFrameManager()
{
    return DoShow();
}

BaseBoard::BaseBoard() : WidgetHitTestListener(this)
{
    SetListener(this, true);
    if (layer::RectHitLayer* hit = GetHitLayer())
        hit->SetHitTestListener(this);
}

} // namespace widget
