#include "Src/Game/gui/TorvinDialog.h"

#include "Corvane/Core/Widget/FrameManager.h"

TorvinDialog::TorvinDialog()
{
    SetDisabled(true);
}

CVResultEnum TorvinDialog::OnShowFinished()
{
    SetDisabled(false);
    if (const CVResultEnum r = widget::Dialog::OnShowFinished(); r != CV_OK)
        return r;
    if (widget::FrameManager* manager = GetFrameManager())
        manager->RefreshMouseOver();
    return CV_OK;
}

CVResultEnum TorvinDialog::Close(bool deleteOnClose)
{
    SetDisabled(true);
    return widget::Dialog::Close(deleteOnClose);
}
