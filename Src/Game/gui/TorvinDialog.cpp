/*
 * Keeps a dialog disabled except between the end of its show effect and Close, and looks up
 * picture places in its set.
 */
#include "Src/Game/gui/TorvinDialog.h"

#include "Corvane/Core/Base/ImageInfo.h"
#include "Corvane/Core/Psd/ImageContainer.h"

#include "Corvane/Core/Widget/FrameManager.h"

TorvinDialog::TorvinDialog()
{
    SetDisabled(true);
}

CVResultEnum TorvinDialog::OnShowFinished()
{
    SetDisabled(false);
    // An error here skips the refresh but leaves the dialog enabled.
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

gui::PictureRect TorvinDialog::PictureRectOf(const std::wstring& name) const
{
    // No open picture set gives the same zero rectangle as an unknown name.
    const base::ImageInfo* info = GetContainer() ? GetContainer()->GetImageInfo(name) : nullptr;
    if (!info)
        return {};
    return {info->x, info->y, info->width, info->height};
}
