#pragma once

#include <string>

// The picture set of the question dialog, which the exit dialog shares.
inline constexpr const wchar_t* kQuestionPictureSet = L"data.dat/gui/dialog_yes_no_final";

// The receiver of a yes/no dialog's answer.
class DialogYesNoListener
{
public:
    virtual ~DialogYesNoListener() = default;
    // The text typed into the dialog's line.
    virtual void OnDialogYes(const std::wstring& text) = 0;
    virtual void OnDialogNo() {}
};
