#pragma once

#include <string>

// The receiver of a yes/no dialog's answer.
class DialogYesNoListener
{
public:
    virtual ~DialogYesNoListener() = default;
    // The text typed into the dialog's line.
    virtual void OnDialogYes(const std::wstring& text) = 0;
    virtual void OnDialogNo() {}
};
